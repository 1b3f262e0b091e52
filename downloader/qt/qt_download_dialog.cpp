// The download dialog's Qt widgets and their wiring to the controller.
#include "qt/qt_download_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <thread>
#include <utility>

#include "app/string_table.h"
#include "qt/app_icon.h"
#include "qt/qt_cancel_question.h"

namespace downloader::qt {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Pixels of a width and height in the dialog units of a font: a horizontal
// unit is a quarter of its average letter width, a vertical one an eighth
// of its height.
QSize DialogUnits(const QFont& font, int width, int height) {
  const QFontMetricsF metrics(font);
  const qreal letter =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  return QSize(qRound(width * letter / 4), qRound(height * metrics.height() / 8));
}

}  // namespace

QtDownloadDialog::QtDownloadDialog() {
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  banner_ = new QLabel(this);
  banner_->setFixedHeight(40);
  label_ = new QLabel(this);
  size_ = new QLabel(this);
  size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setEnabled(false);
  status_ = new QLabel(this);
  status_->setMinimumWidth(260);
  hide_or_open_ = new QPushButton(this);
  action_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  // The buttons keep their size in every state (64 by 16 dialog units, or
  // what a longer caption needs), also when the hidden status line leaves
  // the row to them in "Complete".
  for (QPushButton* button : {hide_or_open_, action_, cancel_}) {
    button->setMinimumSize(DialogUnits(font(), kButtonWidthUnits, kButtonHeightUnits));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  connect(hide_or_open_, &QPushButton::clicked, this, [this] {
    if (controller_ != nullptr) controller_->OnCommand(kHideOrOpenButton);
  });
  connect(action_, &QPushButton::clicked, this, [this] {
    if (controller_ != nullptr) controller_->OnCommand(kActionButton);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (controller_ != nullptr) controller_->OnCommand(kCancelButton);
  });

  auto* texts = new QHBoxLayout;
  texts->addWidget(label_, 1);
  texts->addWidget(size_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addStretch(0);  // takes the status line's room while it is hidden
  bottom->addWidget(hide_or_open_);
  bottom->addWidget(action_);
  bottom->addWidget(cancel_);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 6, 12, 10);
  body->addLayout(texts);
  body->addWidget(progress_);
  body->addLayout(bottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner_);
  layout->addLayout(body);
  setMinimumWidth(620);
  clock_.start();
}

QtDownloadDialog::~QtDownloadDialog() {
  for (auto& [id, timer] : timers_) timer->stop();
}

void QtDownloadDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (initialised_ || controller_ == nullptr) return;
  initialised_ = true;
  // A dialog of one size, as its resource has it (the size it first shows
  // with): the window manager then draws no resize handle along its bottom
  // edge and offers no resizing.
  setFixedSize(size());
  banner_->setPixmap(BannerPixmap(width(), Q(LoadResourceString(kStrProductTitle))));
  // The controller starts the transfer once the window is up.
  QTimer::singleShot(0, this, [this] {
    if (controller_ != nullptr && !ended_) controller_->OnInitDialog();
  });
}

QWidget* QtDownloadDialog::Control(int id) const {
  switch (id) {
    case kProgressBar: return progress_;
    case kLabel: return label_;
    case kSizeText: return size_;
    case kStatusLine: return status_;
    case kHideOrOpenButton: return hide_or_open_;
    case kActionButton: return action_;
    case kCancelButton: return cancel_;
    default: return nullptr;
  }
}

void QtDownloadDialog::SetControlText(int control, const std::string& text) {
  QWidget* widget = Control(control);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(Q(text));
    label->show();
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(Q(text));
    button->show();
  }
}

void QtDownloadDialog::HideControl(int control) {
  if (QWidget* widget = Control(control)) widget->setVisible(false);
}

void QtDownloadDialog::FocusControl(int control) {
  if (QWidget* widget = Control(control)) widget->setFocus();
}

void QtDownloadDialog::SetWindowTitle(const std::string& title) { setWindowTitle(Q(title)); }

void QtDownloadDialog::SetProgressPosition(int position) { progress_->setValue(qBound(0, position, 100)); }

void QtDownloadDialog::StepProgress() {
  int next = progress_->value() + kProgressStep;
  if (next > progress_->maximum()) next = progress_->minimum();
  progress_->setValue(next);
}

void QtDownloadDialog::FlashTaskbar(int) { QApplication::alert(this, 0); }

int QtDownloadDialog::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                                  MessageButtons buttons) {
  QMessageBox box(this);
  box.setWindowTitle(Q(caption));
  box.setText(Q(text));
  box.setIcon(icon == MessageIcon::kError ? QMessageBox::Critical
              : icon == MessageIcon::kWarning ? QMessageBox::Warning
                                              : QMessageBox::NoIcon);
  std::map<QAbstractButton*, int> results;
  if (buttons == MessageButtons::kYesNo) {
    QPushButton* yes = box.addButton(Q(LoadResourceString(kStrButtonYes)), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Q(LoadResourceString(kStrButtonNo)), QMessageBox::NoRole);
    results[yes] = kResultYes;
    results[no] = kResultNo;
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
  } else {
    QPushButton* ok = box.addButton(Q(LoadResourceString(kStrButtonOk)), QMessageBox::AcceptRole);
    results[ok] = kResultOk;
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  modals_.push_back(&box);
  box.exec();
  modals_.pop_back();
  if (ended_) return kResultCancel;
  auto it = results.find(box.clickedButton());
  return it == results.end() ? (buttons == MessageButtons::kYesNo ? kResultNo : kResultOk) : it->second;
}

int QtDownloadDialog::RunQuestion(const CancelMessageBox& question) {
  QtCancelQuestion dialog(question, this);
  modals_.push_back(&dialog);
  const int result = dialog.exec();
  modals_.pop_back();
  if (ended_) return kResultCancel;
  return result == CancelMessageBox::kKeep || result == CancelMessageBox::kDelete ? result : CancelMessageBox::kResume;
}

void QtDownloadDialog::SendSysCommand(SysCommand command) {
  if (command == SysCommand::kMinimize) {
    // The controller hides the window into the notification area; only
    // without one does the window go down to the taskbar. Minimising
    // first would have the window manager's "minimised" come back late,
    // after a restore.
    if (controller_ != nullptr) controller_->OnSysCommand(command);
    if (isVisible() && !isMinimized()) {
      applying_command_ = true;
      showMinimized();
      applying_command_ = false;
    }
    return;
  }
  applying_command_ = true;
  showNormal();
  applying_command_ = false;
  if (controller_ != nullptr) controller_->OnSysCommand(command);
}

void QtDownloadDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || applying_command_ || controller_ == nullptr || ended_) return;
  // The window manager's minimise and restore arrive here; a window hidden
  // in the notification area has none, whatever state changes it reports.
  if (!isVisible()) return;
  if (isMinimized()) {
    if (!controller_->hidden()) controller_->OnSysCommand(SysCommand::kMinimize);
  } else if (controller_->hidden()) {
    controller_->OnSysCommand(SysCommand::kRestore);
  }
}

void QtDownloadDialog::HideWindow() {
  if (isVisible()) hidden_at_ = pos();
  hide();
}

void QtDownloadDialog::ShowWindow() {
  if (isMinimized()) showNormal();
  show();
  // A window shown again is placed by the window manager from what Qt
  // kept, which on X leaves out the frame: it would come back lower and to
  // the right by the frame's size each time.
  if (hidden_at_) move(*std::exchange(hidden_at_, std::nullopt));
}

void QtDownloadDialog::BringToForeground() {
  raise();
  activateWindow();
}

void QtDownloadDialog::ShowTrayMenu(const std::vector<int>& commands) {
  auto* menu = new QMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (int command : commands) {
    if (command == kMenuSeparator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(Q(LoadResourceString(command)));
    connect(action, &QAction::triggered, this, [this, command] {
      if (controller_ != nullptr && !ended_) controller_->OnCommand(command);
    });
  }
  menu->popup(QCursor::pos());
}

void QtDownloadDialog::EndDialog(int code) {
  ended_ = true;
  for (auto& [id, timer] : timers_) timer->stop();
  // Innermost first: each nested loop returns into the one below it.
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
    if (*it) (*it)->done(kResultCancel);
  }
  done(code);
}

void QtDownloadDialog::reject() {
  if (controller_ != nullptr && !ended_) controller_->OnCommand(CDownloaderDlg::kIdCancel);
}

void QtDownloadDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (controller_ != nullptr && !ended_) controller_->OnClose();
}

void QtDownloadDialog::SetTimer(int id, int period_ms) {
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] {
      if (controller_ != nullptr && !ended_) controller_->OnTimer(id);
    });
  }
  timer->start(period_ms);
}

void QtDownloadDialog::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

uint32_t QtDownloadDialog::TickCount() { return static_cast<uint32_t>(clock_.elapsed()); }

void QtDownloadDialog::Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace downloader::qt
