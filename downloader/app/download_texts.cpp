// Texts of the download dialog by state and progress.
#include "app/download_texts.h"

#include "app/byte_size_text.h"
#include "app/string_table.h"
#include "app/text_format.h"
#include "wshttp/ws_status.h"

namespace downloader {

// Up to 90 s is shown in seconds; up to 5400 s in minutes, always one more than whole minutes, so
// 91 s gives 2 and 120 s gives 3; above that in hours the same way, so 5401 s gives 2.
std::string TimeText(uint32_t seconds) {
  if (seconds <= 90) return FormatResource(kStrSecondsFmt, {static_cast<int64_t>(seconds)});
  if (seconds <= 5400) return FormatResource(kStrMinutesFmt, {static_cast<int64_t>(seconds / 60 + 1)});
  return FormatResource(kStrHoursFmt, {static_cast<int64_t>(seconds / 3600 + 1)});
}

// A closed session and a submit both read as connecting; while receiving, an unknown total wins
// over the calculating text, which shows until five updates are done; any other status yields an
// empty line.
std::string DownloadingStatusText(int32_t session_status, uint64_t total_size, bool five_updates_done,
                                  uint32_t seconds_remaining) {
  switch (session_status) {
    case WsStatusSessionClosed:
    case WsStatusSubmitting:
      return LoadResourceString(kStrConnecting);
    case WsStatusResuming:
      return LoadResourceString(kStrResumingPrevious);
    case WsStatusReceiving:
      if (total_size == 0) return FormatResource(kStrTimeRemainingFmt, {LoadResourceString(kStrUnknown)});
      if (!five_updates_done) return FormatResource(kStrTimeRemainingFmt, {LoadResourceString(kStrCalculating)});
      return FormatResource(kStrTimeRemainingFmt, {TimeText(seconds_remaining)});
    default:
      return std::string();
  }
}

// No bytes and no total give an empty text; 500 bytes without a total give only the received size;
// with a total both sizes go through the size-of-total format.
std::string SizeText(uint64_t bytes_received, uint64_t total_size) {
  if (bytes_received == 0 && total_size == 0) return std::string();
  const std::string received = FormatByteSize(bytes_received);
  if (total_size == 0) return received;
  return FormatResource(kStrSizeOfTotalFmt, {received, FormatByteSize(total_size)});
}

int PercentOf(uint64_t bytes_received, uint64_t total_size) {
  if (total_size == 0) return 0;
  // The ratio is taken in double so large sizes cannot overflow; 1500 of 3000 gives 50, and 2999
  // of 3000 gives 99.97, truncated to 99.
  const double percent = static_cast<double>(bytes_received) / static_cast<double>(total_size) * 100.0;
  // A server may send more than it announced; the bar and the texts stay
  // within 0 to 100.
  if (!(percent > 0.0)) return 0;
  if (percent >= 100.0) return 100;
  return static_cast<int>(percent);
}

// Downloading shows the bare title; each other state wraps it in its own format.
std::string WindowTitleFor(DownloadState state) {
  const std::string title = LoadResourceString(kStrTargetTitle);
  switch (state) {
    case Paused: return FormatResource(kStrPausedFmt, {title});
    case Retrying: return FormatResource(kStrRetryingFmt, {title});
    case Complete: return FormatResource(kStrCompleteFmt, {title});
    case Downloading: break;
  }
  return title;
}

// Only Complete picks the complete label; every other state shares the downloading one.
std::string LabelFor(DownloadState state) {
  const int id = state == Complete ? kStrDownloadCompleteFmt : kStrDownloadingFmt;
  return FormatResource(id, {LoadResourceString(kStrTargetTitle)});
}

// Complete shows a fixed line; other states show the percent, wrapped once more for Paused or
// Retrying, e.g. the paused format around "42%"; the title and that line are then joined by the
// two-line format.
std::string TooltipFor(DownloadState state, int percent) {
  std::string line;
  if (state == Complete) {
    line = LoadResourceString(kStrDownloadComplete);
  } else {
    line = FormatResource(kStrPercentFmt, {percent});
    if (state == Paused) line = FormatResource(kStrPausedFmt, {line});
    if (state == Retrying) line = FormatResource(kStrRetryingFmt, {line});
  }
  return FormatResource(kStrTwoLinesFmt, {LoadResourceString(kStrTargetTitle), line});
}

// Every unfinished state builds on the Downloading label, has no title and times out after 10000
// ms; Complete alone has a title and a timeout of 0.
BalloonText BalloonFor(DownloadState state) {
  const std::string label = LabelFor(Downloading);
  switch (state) {
    case Downloading: return {std::string(), label, 10000};
    case Paused: return {std::string(), FormatResource(kStrPausedFmt, {label}), 10000};
    case Retrying: return {std::string(), FormatResource(kStrRetryingFmt, {label}), 10000};
    case Complete: break;
  }
  // Every desktop this program runs on has balloons that can be clicked.
  return {LoadResourceString(kStrTargetTitle), LoadResourceString(kStrBalloonComplete), 0};
}

// The second entry of an unfinished state's menu is the same action as the dialog's middle button
// in that state; Complete offers opening the file and its folder, and Close in place of Cancel.
std::vector<int> TrayMenuFor(DownloadState state) {
  switch (state) {
    case Downloading: return {kMenuShow, kMenuPause, kMenuSeparator, kMenuCancel};
    case Paused: return {kMenuShow, kMenuResume, kMenuSeparator, kMenuCancel};
    case Retrying: return {kMenuShow, kMenuRetry, kMenuSeparator, kMenuCancel};
    case Complete: break;
  }
  return {kMenuShow, kMenuOpen, kMenuOpenFolder, kMenuSeparator, kMenuClose};
}

// The texts follow the field order: in Complete the first button opens the file, the second the
// folder and the third closes.
ButtonTexts ButtonsFor(DownloadState state) {
  switch (state) {
    case Downloading:
      return {LoadResourceString(kStrHide), LoadResourceString(kStrPause), LoadResourceString(kStrCancel)};
    case Paused:
      return {LoadResourceString(kStrHide), LoadResourceString(kStrResume), LoadResourceString(kStrCancel)};
    case Retrying:
      return {LoadResourceString(kStrHide), LoadResourceString(kStrRetryNow), LoadResourceString(kStrCancel)};
    case Complete: break;
  }
  return {LoadResourceString(kStrOpen), LoadResourceString(kStrOpenFolder), LoadResourceString(kStrClose)};
}

}  // namespace downloader
