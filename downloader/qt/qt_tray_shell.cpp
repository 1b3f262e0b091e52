// QSystemTrayIcon behind the notification-area icon record.
#include "qt/qt_tray_shell.h"

#include "qt/app_icon.h"

namespace downloader::qt {
namespace {

// How often, and how many times, a balloon looks for its icon's place
// before it shows anyway (about two seconds).
constexpr int kPlacementCheckMs = 50;
constexpr int kPlacementChecks = 40;

}  // namespace

QtTrayShell::QtTrayShell(std::function<void(TrayEvent)> notify) : notify_(std::move(notify)) {
  hover_.setInterval(1000);
  connect(&hover_, &QTimer::timeout, this, [this] { notify_(TrayEvent::kMouseMove); });
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
      notify_(TrayEvent::kLeftButtonUp);
    } else if (reason == QSystemTrayIcon::Context) {
      notify_(TrayEvent::kRightButtonUp);
    }
  });
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] { notify_(TrayEvent::kBalloonClick); });
  placement_.setSingleShot(true);
  placement_.setInterval(kPlacementCheckMs);
  connect(&placement_, &QTimer::timeout, this, [this] { ShowPendingBalloon(); });
}

bool QtTrayShell::LoadIcon() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  const QIcon icon = ProgramIcon();
  if (icon.isNull()) return false;
  icon_.setIcon(icon);
  return true;
}

void QtTrayShell::Apply(const NotifyIconRecord& record, bool show_balloon) {
  icon_.setToolTip(QString::fromStdString(record.tip));
  if (show_balloon && (record.flags & NotifyIconRecord::kInfo) != 0 && !record.info.empty()) {
    // A time-out of 0 asks for the desktop's shortest time.
    pending_.timeout_ms = record.timeout_ms == 0 ? 10000 : static_cast<int>(record.timeout_ms);
    pending_.title = QString::fromStdString(record.info_title);
    pending_.text = QString::fromStdString(record.info);
    balloon_pending_ = true;
    placement_checks_ = 0;
    ShowPendingBalloon();
  }
}

// A notification service of the desktop gives no place and puts the
// message where it likes; an icon of an X tray sits at the screen's origin
// until the tray has embedded it.
bool QtTrayShell::IconPlaced() const {
  const QRect place = icon_.geometry();
  return place.isNull() || place.topLeft() != QPoint(0, 0);
}

void QtTrayShell::ShowPendingBalloon() {
  if (!balloon_pending_ || !icon_.isVisible()) return;
  if (!IconPlaced() && placement_checks_ < kPlacementChecks) {
    ++placement_checks_;
    placement_.start();
    return;
  }
  balloon_pending_ = false;
  icon_.showMessage(pending_.title, pending_.text, QSystemTrayIcon::NoIcon, pending_.timeout_ms);
}

void QtTrayShell::Add(const NotifyIconRecord& record) {
  if (!record.has_icon) return;
  icon_.show();
  hover_.start();
  Apply(record, false);
}

void QtTrayShell::Modify(const NotifyIconRecord& record) {
  if (icon_.isVisible()) Apply(record, true);
}

void QtTrayShell::Delete(const NotifyIconRecord&) {
  hover_.stop();
  placement_.stop();
  balloon_pending_ = false;
  icon_.hide();
}

}  // namespace downloader::qt
