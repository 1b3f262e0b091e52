// What the download dialog's controller needs from the world around it:
// the window (controls, title, message boxes, system commands), timers and
// a clock, and the desktop (signature check, opening files and folders).
// The Qt view implements them in the program; tests implement them with
// recording fakes and a virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dialog_ids.h"

namespace downloader {

class CancelMessageBox;

class DownloadDialogView {
 public:
  virtual ~DownloadDialogView() = default;
  // Sets a control's text and repaints it (shows it if it was hidden).
  virtual void SetControlText(int control, const std::string& text) = 0;
  virtual void HideControl(int control) = 0;
  virtual void FocusControl(int control) = 0;
  virtual void SetWindowTitle(const std::string& title) = 0;
  // The progress bar: range 0 to 100.
  virtual void SetProgressPosition(int position) = 0;
  // One marquee step: position + 9, wrapping to the start past 100.
  virtual void StepProgress() = 0;
  // Flashes the taskbar entry count times (not the caption).
  virtual void FlashTaskbar(int count) = 0;
  // A modal message box owned by the window; returns a MessageResult.
  // Timers keep firing while it is open.
  virtual int ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                          MessageButtons buttons) = 0;
  // Runs the keep, delete or resume question modally; returns its result
  // (7 keep, 6 delete, 2 resume).
  virtual int RunQuestion(const CancelMessageBox& question) = 0;
  // Sends the window a system command: the view applies it (minimises or
  // restores the window) and then calls CDownloaderDlg::OnSysCommand.
  virtual void SendSysCommand(SysCommand command) = 0;
  virtual void HideWindow() = 0;
  virtual void ShowWindow() = 0;
  virtual void BringToForeground() = 0;
  // Pops up the notification-area menu at the cursor with these commands in
  // order (0 a separator); a choice comes back through OnCommand.
  virtual void ShowTrayMenu(const std::vector<int>& commands) = 0;
  // Ends the modal dialog with the code; closes a message box or question
  // that is still open, which then returns kResultCancel.
  virtual void EndDialog(int code) = 0;
};

class TimerPort {
 public:
  virtual ~TimerPort() = default;
  // Arms (or re-arms) the timer id with the period; ticks go to OnTimer.
  virtual void SetTimer(int id, int period_ms) = 0;
  virtual void KillTimer(int id) = 0;
  // Milliseconds of a monotonic clock (wraps like a tick count).
  virtual uint32_t TickCount() = 0;
  // Blocks the calling thread; no timer fires meanwhile.
  virtual void Sleep(int ms) = 0;
};

class DesktopPort {
 public:
  virtual ~DesktopPort() = default;
  // True only when the file's code signature is verified and trusted.
  virtual bool VerifySignature(const std::string& path) = 0;
  // Opens the file with its default application.
  virtual bool OpenFile(const std::string& path) = 0;
  // Shows the file selected in the file manager.
  virtual void ShowInFolder(const std::string& path) = 0;
};

}  // namespace downloader
