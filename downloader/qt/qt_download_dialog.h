// The Qt view of the download dialog: the banner, label, size text,
// progress bar, status line and three buttons, the message boxes and the
// question it runs modally, its timers and the notification-area menu. It
// keeps no state of its own: every event goes to the CDownloaderDlg
// controller, which tells it what to show.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <optional>
#include <map>
#include <vector>

#include "app/dialog_view.h"
#include "app/download_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace downloader::qt {

class QtDownloadDialog : public QDialog, public DownloadDialogView, public TimerPort {
 public:
  // The size of the three buttons in dialog units.
  static constexpr int kButtonWidthUnits = 64;
  static constexpr int kButtonHeightUnits = 16;

  QtDownloadDialog();
  ~QtDownloadDialog() override;

  // The controller that receives the events; set before exec().
  void SetController(CDownloaderDlg* controller) { controller_ = controller; }

  // DownloadDialogView.
  void SetControlText(int control, const std::string& text) override;
  void HideControl(int control) override;
  void FocusControl(int control) override;
  void SetWindowTitle(const std::string& title) override;
  void SetProgressPosition(int position) override;
  void StepProgress() override;
  void FlashTaskbar(int count) override;
  int ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                  MessageButtons buttons) override;
  int RunQuestion(const CancelMessageBox& question) override;
  void SendSysCommand(SysCommand command) override;
  void HideWindow() override;
  void ShowWindow() override;
  void BringToForeground() override;
  void ShowTrayMenu(const std::vector<int>& commands) override;
  void EndDialog(int code) override;

  // TimerPort.
  void SetTimer(int id, int period_ms) override;
  void KillTimer(int id) override;
  uint32_t TickCount() override;
  void Sleep(int ms) override;

  // Escape: the cancel command.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* Control(int id) const;

  CDownloaderDlg* controller_ = nullptr;
  QLabel* banner_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* size_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* hide_or_open_ = nullptr;
  QPushButton* action_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::map<int, QTimer*> timers_;
  QElapsedTimer clock_;
  // The message boxes and questions open now, innermost last (the
  // notification-area menu can open one over another); EndDialog closes
  // them all.
  std::vector<QPointer<QDialog>> modals_;
  bool initialised_ = false;
  // Where the window stood (its frame's top-left corner) when it was
  // hidden into the notification area; shown again there.
  std::optional<QPoint> hidden_at_;
  bool applying_command_ = false;
  bool ended_ = false;
};

}  // namespace downloader::qt
