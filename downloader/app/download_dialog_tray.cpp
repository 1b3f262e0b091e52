// The download dialog's side of the notification area: hiding into it and
// coming back, the icon's clicks and menu, tooltip and balloons.
#include "app/download_dialog.h"

#include "app/download_texts.h"

namespace downloader {

void CDownloaderDlg::HideToTray() {
  if (!hidden_) services_.view->SendSysCommand(SysCommand::kMinimize);
}

void CDownloaderDlg::OnSysCommand(SysCommand command) {
  if (ended_) return;
  if (command == SysCommand::kMinimize) {
    hidden_ = true;
    // Without a notification area the window stays minimised on the
    // taskbar, still counted as hidden until it is restored.
    if (Create()) {
      Add();
      services_.view->HideWindow();
      ShowStateBalloon();
    }
    return;
  }
  hidden_ = false;
  UpdateProgress();
  services_.view->ShowWindow();
  services_.view->BringToForeground();
}

void CDownloaderDlg::ShowFromTray() {
  CTrayIcon::Delete();
  services_.view->SendSysCommand(SysCommand::kRestore);
}

int CDownloaderDlg::OnTrayNotify(TrayEvent event) {
  if (ended_) return 0;
  switch (event) {
    case TrayEvent::kMouseMove: UpdateTooltip(); break;
    case TrayEvent::kLeftButtonUp: ShowFromTray(); break;
    case TrayEvent::kRightButtonUp: ShowTrayMenu(); break;
    case TrayEvent::kBalloonClick:
      if (state_ == Complete) ShowFromTray();
      break;
  }
  return 0;
}

void CDownloaderDlg::ShowTrayMenu() {
  services_.view->BringToForeground();
  services_.view->ShowTrayMenu(TrayMenuFor(state_));
}

void CDownloaderDlg::UpdateTooltip() {
  if (hidden_) SetTooltip(TooltipFor(state_, percent_));
}

void CDownloaderDlg::ShowStateBalloon() {
  if (!hidden_) return;
  const BalloonText balloon = BalloonFor(state_);
  ShowBalloon(balloon.title, balloon.text, balloon.timeout_ms);
}

int CDownloaderDlg::OnTaskbarCreated() {
  if (hidden_ && record().has_icon) Add();
  return 0;
}

}  // namespace downloader
