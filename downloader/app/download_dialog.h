// CDownloaderDlg: the controller of the download dialog. It owns the
// dialog's state (Downloading, Paused, Retrying, Complete), its three timers,
// the retry back-off, every text it shows, the notification-area icon and
// its menu and balloons, and the end code the application acts on. It runs
// on the interface thread only and reaches the transfer through the request
// handle functions; the window, timers and desktop are ports, so tests run
// it in virtual time.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialog_ids.h"
#include "app/dialog_view.h"
#include "app/http_port.h"
#include "app/report_port.h"
#include "app/tray_icon.h"

namespace downloader {

class CDownloaderDlg : public CTrayIcon {
 public:
  // What the dialog works through; none is owned, all outlive the dialog.
  struct Services {
    HttpPort* http = nullptr;
    DownloadDialogView* view = nullptr;
    TimerPort* timers = nullptr;
    DesktopPort* desktop = nullptr;
    TrayShell* tray_shell = nullptr;
  };

  // Identifier of the Escape key's command.
  static constexpr int kIdCancel = 2;
  // Checks while waiting for a cancelled transfer to go idle (100 ms apart).
  static constexpr int kIdleWaitChecks = 50;

  CDownloaderDlg(const Services& services, RequestHandle handle, std::string target_path, ReportPort* report);
  ~CDownloaderDlg() override;

  // Messages from the view.
  void OnInitDialog();
  void OnTimer(int id);
  // Buttons 1004 to 1006, the Escape command and the notification-area menu.
  void OnCommand(int command);
  // The close box.
  void OnClose();
  void OnSysCommand(SysCommand command);
  int OnTrayNotify(TrayEvent event);
  int OnTaskbarCreated();
  void OnEndSession(bool ending);

  // Operations of the dialog.
  void StartDownload();
  void SetState(DownloadState state);
  void UpdateProgress();
  void PollDownload();
  void ScheduleRetry();
  void RetryNow();
  void RetryDownload();
  void PauseDownload();
  void ResumeDownload();
  void CancelDownload();
  void FailDownload();
  void FinishDownload();
  void OpenDownloadedFile();
  void OpenDownloadFolder();
  void HideToTray();
  void ShowFromTray();
  void ShowTrayMenu();
  void UpdateTooltip();
  void ShowStateBalloon();
  void StartMarquee();
  void StopMarquee();

  // The back-off: the count grows to at most 4; delays 10, 20, 30, 60 s.
  static void NextRetryDelay(int* retry_count, int* seconds);

  DownloadState state() const { return state_; }
  bool hidden() const { return hidden_; }
  bool marquee_on() const { return marquee_on_; }
  bool data_seen() const { return data_seen_; }
  int percent() const { return percent_; }
  int retry_count() const { return retry_count_; }
  int retry_seconds() const { return retry_seconds_; }
  int end_code() const { return end_code_; }
  bool ended() const { return ended_; }
  const std::string& target_path() const { return target_path_; }

 private:
  void HandleError(int32_t error);
  void OnActionButton();
  void OnHideOrOpen();
  void CountDown();
  void WaitUntilIdle();
  void EndWith(int code);
  void SetText(int control, const std::string& text);

  Services services_;
  RequestHandle handle_;
  DownloadState state_ = Downloading;
  std::string target_path_;
  ReportPort* report_;
  uint32_t last_tick_ = 0;
  int end_code_ = kEndKept;
  bool data_seen_ = false;
  bool hidden_ = false;
  bool marquee_on_ = false;
  bool disconnect_counted_ = false;
  int percent_ = 0;
  int retry_count_ = 0;
  int retry_seconds_ = 0;
  int update_count_ = 0;
  // The error a failed submit returned, 0 when it succeeded; the next poll
  // that finds the request idle in Downloading takes it as the transfer's
  // end (the submit's own wait saw it).
  int32_t submit_error_ = 0;
  // Set when a poll took the end of the transfer (its success or failure)
  // from the request; a request idle after that is not a new end. Cleared
  // by every start.
  bool end_taken_ = false;
  // Set once the dialog has ended; later timer ticks and commands are
  // ignored (a message box may still be unwinding).
  bool ended_ = false;
};

}  // namespace downloader
