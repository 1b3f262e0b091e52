// The download dialog's states, polling, retry policy and end: everything
// but the notification area, which download_dialog_tray.cpp holds.
#include "app/download_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cancel_message_box.h"
#include "app/download_texts.h"
#include "app/string_table.h"
#include "app/text_format.h"
#include "platform/file_access.h"
#include "wshttp/ws_status.h"

namespace downloader {
namespace {

// Deletes the target when it exists and is empty, so a failure never
// removes data a later run could resume from.
void RemoveIfEmpty(const std::string& path) {
  // Opened without waiting: only an empty regular file is removed.
  const int fd = dl::platform::open_regular_file(path, O_RDONLY);
  // A target that is missing or that open_regular_file refuses is left alone.
  if (fd < 0) return;
  struct stat opened;
  const bool empty = ::fstat(fd, &opened) == 0 && opened.st_size == 0;
  ::close(fd);
  if (empty) ::unlink(path.c_str());
}

}  // namespace

// report may be null; each use of it below checks first.
CDownloaderDlg::CDownloaderDlg(const Services& services, RequestHandle handle, std::string target_path,
                               ReportPort* report)
    : CTrayIcon(services.tray_shell),
      services_(services),
      handle_(handle),
      target_path_(std::move(target_path)),
      report_(report) {}

CDownloaderDlg::~CDownloaderDlg() = default;

void CDownloaderDlg::SetText(int control, const std::string& text) { services_.view->SetControlText(control, text); }

// The bar starts at 0 before the first submit; focus moves only after StartDownload has set the
// button texts.
void CDownloaderDlg::OnInitDialog() {
  services_.view->SetProgressPosition(0);
  StartDownload();
  services_.view->FocusControl(kActionButton);
}

void CDownloaderDlg::OnTimer(int id) {
  // Once ended_ is set, a tick does nothing, whichever timer fired.
  if (ended_) return;
  switch (id) {
    case kPollTimer: PollDownload(); break;
    case kMarqueeTimer: services_.view->StepProgress(); break;
    case kCountdownTimer: CountDown(); break;
    default: break;
  }
}

void CDownloaderDlg::OnCommand(int command) {
  // kIdCancel, the Cancel button and the menu's Cancel and Close all go through CancelDownload,
  // which asks before ending.
  if (ended_) return;
  switch (command) {
    case kHideOrOpenButton: OnHideOrOpen(); break;
    case kActionButton: OnActionButton(); break;
    case kIdCancel:
    case kCancelButton:
    case kMenuCancel:
    case kMenuClose: CancelDownload(); break;
    case kMenuShow: ShowFromTray(); break;
    case kMenuPause: PauseDownload(); break;
    case kMenuResume: ResumeDownload(); break;
    case kMenuRetry: RetryDownload(); break;
    case kMenuOpen: OpenDownloadedFile(); break;
    case kMenuOpenFolder: OpenDownloadFolder(); break;
    default: break;
  }
}

void CDownloaderDlg::OnClose() {
  if (!ended_) CancelDownload();
}

void CDownloaderDlg::StartDownload() {
  SetText(kStatusLine, LoadResourceString(kStrConnecting));
  // A failed submit ends nothing here: its code waits in submit_error_ until PollDownload sees the
  // request idle.
  submit_error_ = 0;
  end_taken_ = false;
  // Without a valid handle nothing is submitted, yet the state still becomes Downloading.
  if (handle_ > 0) {
    const int32_t result = services_.http->Submit(handle_, 0);
    if (WsIsError(result)) submit_error_ = result;
  }
  last_tick_ = services_.timers->TickCount();
  update_count_ = 0;
  SetState(Downloading);
}

void CDownloaderDlg::SetState(DownloadState state) {
  state_ = state;
  const ButtonTexts buttons = ButtonsFor(state);
  SetText(kHideOrOpenButton, buttons.hide_or_open);
  SetText(kActionButton, buttons.action);
  SetText(kCancelButton, buttons.cancel);
  switch (state) {
    case Downloading:
      UpdateProgress();
      services_.timers->SetTimer(kPollTimer, kPollPeriodMs);
      break;
    case Paused:
      SetText(kStatusLine, LoadResourceString(kStrPausedStatus));
      UpdateProgress();
      break;
    case Retrying:
      // Each entry to Retrying lengthens the wait: 10, 20, 30 s, then 60 s for every later retry
      // until RetryDownload resets the count.
      NextRetryDelay(&retry_count_, &retry_seconds_);
      SetText(kStatusLine, FormatResource(kStrRetryingInFmt, {retry_seconds_}));
      services_.timers->SetTimer(kCountdownTimer, kCountdownPeriodMs);
      break;
    case Complete:
      StopMarquee();
      services_.view->HideControl(kStatusLine);
      services_.view->FocusControl(kHideOrOpenButton);
      services_.view->SetProgressPosition(100);
      // A dialog hidden in the tray announces the end by a balloon instead of flashing the
      // taskbar.
      if (hidden_) {
        ShowStateBalloon();
      } else {
        services_.view->FlashTaskbar(4);
      }
      break;
  }
  SetText(kLabel, LabelFor(state));
  services_.view->SetWindowTitle(WindowTitleFor(state));
}

void CDownloaderDlg::UpdateProgress() {
  if (handle_ <= 0) return;
  int32_t status = 0;
  uint64_t received = 0;
  uint64_t total = 0;
  uint32_t elapsed = 0;
  uint32_t remaining = 0;
  services_.http->GetDownloadProgress(handle_, &status, &received, &total, &elapsed, &remaining);
  // Data flowing again clears disconnect_counted_, so the next failure counts as a new disconnect;
  // data_seen_ stays set.
  if (status == WsStatusReceiving) {
    data_seen_ = true;
    disconnect_counted_ = false;
  }
  percent_ = PercentOf(received, total);
  if (report_ != nullptr) {
    report_->SetFileSize(total);
    report_->SetDataReceived(received);
  }
  if (!hidden_) {
    SetText(kSizeText, SizeText(received, total));
    // A known total moves the bar to the percentage; with no total the marquee runs, but only once
    // data arrives.
    if (total != 0) {
      services_.view->SetProgressPosition(percent_);
    } else if (status == WsStatusReceiving) {
      StartMarquee();
    }
  }
  if (state_ == Downloading) {
    // update_count_ stops at 5; its values 0 to 4 give false, so the first five updates after each
    // start pass false.
    SetText(kStatusLine, DownloadingStatusText(status, total, update_count_ > 4, remaining));
  }
  if (update_count_ <= 4) ++update_count_;
}

void CDownloaderDlg::PollDownload() {
  // Killed first and re-armed only while the request runs, so a message box opened below never
  // gets a second poll under it.
  services_.timers->KillTimer(kPollTimer);
  if (handle_ <= 0) return;
  UpdateProgress();
  int32_t result = services_.http->Check(handle_, 50);
  if (result == WsStatusRequestIdle && state_ == Downloading && !end_taken_) {
    // Idle while downloading: the submit's own wait already saw the end of
    // the transfer. A failed start is handled like a failed transfer, so the
    // dialog retries instead of showing "Connecting..." for good; a transfer
    // that ended at once with success (a file already whole) completes.
    result = submit_error_;
  }
  // Any result other than running is the transfer's end; end_taken_ keeps a later idle from
  // replaying submit_error_.
  if (result != WsStatusRequestRunning) {
    submit_error_ = 0;
    end_taken_ = true;
    // The last bytes may have arrived during the check's wait: take the
    // figures again so the report and the size text show the end state.
    UpdateProgress();
  }
  if (WsIsError(result)) {
    HandleError(result);
  } else if (result == 0 || result == WsStatusComplete) {
    SetState(Complete);
  } else if (result == WsStatusRequestRunning) {
    const uint32_t now = services_.timers->TickCount();
    // Unsigned subtraction keeps the interval right across a tick-count wrap: from 4294967291 to 5
    // it gives 10.
    if (report_ != nullptr) report_->AddDuration(now - last_tick_);
    last_tick_ = now;
    services_.timers->SetTimer(kPollTimer, kPollPeriodMs);
  }
}

void CDownloaderDlg::HandleError(int32_t error) {
  if (report_ != nullptr) report_->SetLastError(error);
  const std::string caption = LoadResourceString(kStrProductTitle);
  switch (error) {
    case WsErrorContentType:
    case WsErrorOpenSession:
    case WsErrorSendFailed:
    case WsErrorProxyAuthentication: {  // a proxy that refused: the question names connection and firewall
      // Once data has arrived, these connection failures retry on their own; before any data the
      // user is asked whether to retry.
      if (data_seen_) {
        ScheduleRetry();
        return;
      }
      const std::string text = FormatResource(kStrConnectFailedFmt, {LoadResourceString(kStrInfoCode)});
      const int answer = services_.view->ShowMessage(caption, text, MessageIcon::kWarning, MessageButtons::kYesNo);
      // An end of session can end the dialog while the box is open; ended_ keeps the box's answer
      // from acting.
      if (ended_) return;
      if (answer == kResultYes) {
        RetryNow();
      } else {
        FailDownload();
      }
      return;
    }
    case WsErrorNotFound:
    case WsErrorRequiresIe7:
    case WsErrorRequiresIe8: {
      const std::string text =
          error == WsErrorNotFound ? FormatResource(kStrNotFoundFmt, {LoadResourceString(kStrTargetTitle)})
          : error == WsErrorRequiresIe7 ? LoadResourceString(kStrRequiresIe7)
                                        : LoadResourceString(kStrRequiresIe8);
      services_.view->ShowMessage(caption, text, MessageIcon::kError, MessageButtons::kOk);
      // These three errors never retry: after the message the download fails.
      if (!ended_) FailDownload();
      return;
    }
    default:
      // Every other error waits and retries.
      ScheduleRetry();
      return;
  }
}

void CDownloaderDlg::ScheduleRetry() {
  // One disconnect per outage: the flag holds until UpdateProgress sees data again.
  if (report_ != nullptr && !disconnect_counted_) {
    report_->AddDisconnect();
    disconnect_counted_ = true;
  }
  SetState(Retrying);
}

void CDownloaderDlg::NextRetryDelay(int* retry_count, int* seconds) {
  static const int kDelays[] = {10, 20, 30, 60};
  // The count stops at 4. From 0: 1 gives 10 s, 2 gives 20, 3 gives 30, 4 gives 60, where it
  // stays.
  if (*retry_count <= 3) ++*retry_count;
  const int index = *retry_count < 1 ? 0 : *retry_count - 1;
  *seconds = kDelays[index > 3 ? 3 : index];
}

void CDownloaderDlg::CountDown() {
  // The status line counts down to 0 and the next tick retries, so a 10 s wait takes eleven ticks.
  if (retry_seconds_ > 0) {
    --retry_seconds_;
    SetText(kStatusLine, FormatResource(kStrRetryingInFmt, {retry_seconds_}));
  } else {
    RetryNow();
  }
}

void CDownloaderDlg::RetryNow() {
  // The request is cancelled before a fresh submit; without a handle the countdown simply stops.
  services_.timers->KillTimer(kCountdownTimer);
  if (handle_ > 0) {
    services_.http->Cancel(handle_);
    ResumeDownload();
  }
}

void CDownloaderDlg::RetryDownload() {
  retry_count_ = 0;
  RetryNow();
}

void CDownloaderDlg::PauseDownload() {
  services_.timers->KillTimer(kCountdownTimer);
  if (handle_ > 0) {
    services_.http->Cancel(handle_);
    SetState(Paused);
  }
}

void CDownloaderDlg::ResumeDownload() { StartDownload(); }

void CDownloaderDlg::OnActionButton() {
  // The poll and marquee stop before any action, so Pause does not leave a poll running against a
  // cancelled request.
  services_.timers->KillTimer(kPollTimer);
  StopMarquee();
  switch (state_) {
    case Downloading: PauseDownload(); break;
    case Paused: ResumeDownload(); break;
    case Retrying: RetryDownload(); break;
    case Complete: OpenDownloadFolder(); break;
  }
}

void CDownloaderDlg::OnHideOrOpen() {
  if (state_ == Complete) {
    OpenDownloadedFile();
  } else {
    HideToTray();
  }
}

void CDownloaderDlg::CancelDownload() {
  if (state_ == Complete) {
    FinishDownload();
    return;
  }
  // PauseDownload turns the state into Paused, so the state before is kept to decide whether
  // Resume restarts the transfer.
  const DownloadState before = state_;
  PauseDownload();
  const CancelMessageBox question;
  const int answer = services_.view->RunQuestion(question);
  if (ended_) return;
  // Keep and Delete both wait for the request to go idle and end, with kEndKept or kEndDeleted.
  if (answer == CancelMessageBox::kKeep || answer == CancelMessageBox::kDelete) {
    WaitUntilIdle();
    end_code_ = answer == CancelMessageBox::kDelete ? kEndDeleted : kEndKept;
    FinishDownload();
    return;
  }
  // Resume (also Escape or the close box) restarts only a transfer that was running or waiting to
  // retry; a paused one stays paused.
  if (before == Downloading || before == Retrying) ResumeDownload();
}

void CDownloaderDlg::WaitUntilIdle() {
  if (handle_ <= 0 || services_.http->Check(handle_, 50) != WsStatusRequestRunning) return;
  services_.http->Cancel(handle_);
  // Bounded: a request that never reports idle (a closed handle reports an
  // error for good) must not hold the dialog forever.
  for (int i = 0; i < kIdleWaitChecks; ++i) {
    const int32_t result = services_.http->Check(handle_, 50);
    if (result == WsStatusRequestIdle || result == WsErrorInvalidHandle) return;
    // The timers' Sleep blocks without timer ticks, so nothing else runs on this thread between
    // checks.
    services_.timers->Sleep(100);
  }
}

void CDownloaderDlg::FailDownload() {
  RemoveIfEmpty(target_path_);
  end_code_ = kEndFailed;
  FinishDownload();
}

void CDownloaderDlg::FinishDownload() {
  // A second call after the end does nothing, so paths that finish twice end the dialog once.
  if (ended_) return;
  StopMarquee();
  services_.timers->KillTimer(kPollTimer);
  if (handle_ > 0 && services_.http->Check(handle_, 50) == WsStatusRequestRunning) services_.http->Cancel(handle_);
  CTrayIcon::Delete();
  // Any end but a completed download counts as cancelled in the report.
  if (report_ != nullptr) report_->SetCanceled(state_ == Complete ? 0 : 1);
  EndWith(state_ == Complete ? kEndComplete : end_code_);
}

void CDownloaderDlg::EndWith(int code) {
  // ended_ is set before EndDialog, which may close an open message box and return into a caller
  // that checks it.
  ended_ = true;
  services_.timers->KillTimer(kPollTimer);
  services_.timers->KillTimer(kMarqueeTimer);
  services_.timers->KillTimer(kCountdownTimer);
  services_.view->EndDialog(code);
}

void CDownloaderDlg::OnEndSession(bool ending) {
  // A session that is not really ending, or a dialog already ended, is left alone.
  if (!ending || ended_) return;
  if (handle_ > 0) {
    // The transfer may have ended, or gone on, since the last poll: the
    // report takes its end state and figures as they are now.
    int32_t result = services_.http->Check(handle_, 50);
    if (result == WsStatusRequestRunning) services_.http->Cancel(handle_);
    // Idle after a poll took the end: that end is being handled (a message
    // about a failure may be open), and the run did not complete.
    if (result == WsStatusRequestIdle && state_ == Downloading && !end_taken_) result = submit_error_;
    UpdateProgress();
    // A success seen only now still completes, so the report records a finished download.
    if (state_ == Downloading && (result == 0 || result == WsStatusComplete)) SetState(Complete);
  }
  CTrayIcon::Delete();
  if (report_ != nullptr) {
    report_->SetCanceled(state_ == Complete ? 0 : 1);
    // In this file only an end of session persists the report.
    report_->Persist();
  }
  EndWith(kEndSession);
}

void CDownloaderDlg::OpenDownloadedFile() {
  // Only a file whose signature is verified is started; otherwise the
  // dialog says so and stays complete, with Open Folder still offered.
  if (!services_.desktop->VerifySignature(target_path_)) {
    services_.view->ShowMessage(LoadResourceString(kStrProductTitle), LoadResourceString(kStrSignatureRefused),
                                MessageIcon::kWarning, MessageButtons::kOk);
    return;
  }
  services_.desktop->OpenFile(target_path_);
  // Opening the file finishes the dialog; FinishDownload picks the end code from the state.
  FinishDownload();
}

void CDownloaderDlg::OpenDownloadFolder() {
  services_.desktop->ShowInFolder(target_path_);
  FinishDownload();
}

void CDownloaderDlg::StartMarquee() {
  if (marquee_on_) return;
  marquee_on_ = true;
  services_.timers->SetTimer(kMarqueeTimer, kMarqueePeriodMs);
}

void CDownloaderDlg::StopMarquee() {
  if (!marquee_on_) return;
  marquee_on_ = false;
  services_.timers->KillTimer(kMarqueeTimer);
  services_.view->SetProgressPosition(0);
}

}  // namespace downloader
