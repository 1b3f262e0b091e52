// QSystemTrayIcon behind the notification-area icon record.
#include "qt/qt_tray_shell.h"

#include "qt/app_icon.h"

namespace downloader::qt {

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
    const int timeout = record.timeout_ms == 0 ? 10000 : static_cast<int>(record.timeout_ms);
    icon_.showMessage(QString::fromStdString(record.info_title), QString::fromStdString(record.info),
                      QSystemTrayIcon::NoIcon, timeout);
  }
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
  icon_.hide();
}

}  // namespace downloader::qt
