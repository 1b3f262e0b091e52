// The texts the download dialog shows, computed from its state and the
// progress figures: window title, label, status line, size text, time
// text, tooltip and balloon, and the notification-area menu of a state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dialog_ids.h"

namespace downloader {

// 152 for s <= 90; 155 with s / 60 + 1 up to 5400; 156 with s / 3600 + 1 above.
std::string TimeText(uint32_t seconds);

// The status line in Downloading for a progress status; five_updates_done
// selects the time text over "Calculating...".
std::string DownloadingStatusText(int32_t session_status, uint64_t total_size, bool five_updates_done,
                                  uint32_t seconds_remaining);

// Empty when nothing is known; the received size, and with a known total
// "received (total total)".
std::string SizeText(uint64_t bytes_received, uint64_t total_size);

// Percent of bytes received, truncated, kept within 0 to 100; 0 without a total.
int PercentOf(uint64_t bytes_received, uint64_t total_size);

std::string WindowTitleFor(DownloadState state);
std::string LabelFor(DownloadState state);
std::string TooltipFor(DownloadState state, int percent);

struct BalloonText {
  std::string title;
  std::string text;
  uint32_t timeout_ms;
};
BalloonText BalloonFor(DownloadState state);

// Commands of the notification-area menu offered in a state, in order.
std::vector<int> TrayMenuFor(DownloadState state);

// The three buttons' texts of a state: 1004, 1005, 1006.
struct ButtonTexts {
  std::string hide_or_open;
  std::string action;
  std::string cancel;
};
ButtonTexts ButtonsFor(DownloadState state);

}  // namespace downloader
