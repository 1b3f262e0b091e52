// Numbers shared by the download dialog's controller and its views: control
// ids, timer ids, menu commands, end codes, system commands and the
// notification-area events.
#pragma once

namespace downloader {

enum ControlId : int {
  kProgressBar = 1000,
  kLabel = 1001,
  kSizeText = 1002,
  kStatusLine = 1003,
  kHideOrOpenButton = 1004,
  kActionButton = 1005,
  kCancelButton = 1006,
};

enum TimerId : int {
  kPollTimer = 1224,       // 1000 ms: PollDownload
  kMarqueeTimer = 1225,    // 250 ms: the progress bar steps
  kCountdownTimer = 1226,  // 1000 ms: the retry countdown
};

constexpr int kPollPeriodMs = 1000;
constexpr int kMarqueePeriodMs = 250;
constexpr int kCountdownPeriodMs = 1000;
constexpr int kProgressStep = 9;

// Commands of the notification-area menu; 0 stands for its separator.
enum MenuCommand : int {
  kMenuSeparator = 0,
  kMenuPause = 32772,
  kMenuCancel = 32773,
  kMenuShow = 32794,
  kMenuResume = 32795,
  kMenuRetry = 32796,
  kMenuOpen = 32797,
  kMenuOpenFolder = 32798,
  kMenuClose = 32799,
};

// End codes of the dialog.
enum EndCode : int {
  kEndComplete = 1,
  kEndKept = 2,
  kEndSession = 5,
  kEndDeleted = 1324,
  kEndFailed = 1325,
};

enum class SysCommand { kMinimize, kRestore };

// What the notification-area icon reports.
enum class TrayEvent { kMouseMove, kLeftButtonUp, kRightButtonUp, kBalloonClick };

// Message-box icons, buttons and results (results keep the platform's numbers).
enum class MessageIcon { kNone, kWarning, kError };
enum class MessageButtons { kOk, kYesNo };
enum MessageResult : int { kResultOk = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };

enum DownloadState : int { Downloading = 0, Paused = 1, Retrying = 2, Complete = 3 };

}  // namespace downloader
