// CTrayIcon: the notification-area icon record and its add, modify and
// delete calls. The record keeps the texts the icon shows (tooltip, balloon
// title and text, balloon time-out) within the shell's field sizes; the
// shell itself is a TrayShell (QSystemTrayIcon in the program, a recording
// fake in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace downloader {

// The record the shell calls receive.
struct NotifyIconRecord {
  static constexpr uint32_t kMessage = 0x01;
  static constexpr uint32_t kIcon = 0x02;
  static constexpr uint32_t kTip = 0x04;
  static constexpr uint32_t kInfo = 0x10;  // balloon
  static constexpr uint32_t kCallbackMessage = 0x401;  // WM_USER+1
  static constexpr std::size_t kTipSize = 128;
  static constexpr std::size_t kInfoSize = 256;
  static constexpr std::size_t kInfoTitleSize = 64;

  uint32_t size = 0;
  uint32_t icon_id = 0;
  uint32_t flags = 0;
  uint32_t callback_message = 0;
  bool has_icon = false;
  std::string tip;         // at most kTipSize - 1 bytes
  std::string info;        // at most kInfoSize - 1 bytes
  uint32_t timeout_ms = 0;
  std::string info_title;  // at most kInfoTitleSize - 1 bytes
};

class TrayShell {
 public:
  virtual ~TrayShell() = default;
  // Loads the program's icon; false when there is none to show (also when
  // the desktop has no notification area).
  virtual bool LoadIcon() = 0;
  // The shell's add, modify and delete calls; their results are not used.
  virtual void Add(const NotifyIconRecord& record) = 0;
  virtual void Modify(const NotifyIconRecord& record) = 0;
  virtual void Delete(const NotifyIconRecord& record) = 0;
};

class CTrayIcon {
 public:
  explicit CTrayIcon(TrayShell* shell);
  virtual ~CTrayIcon();
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Fills the record anew; false, leaving the icon out, when the icon
  // cannot be loaded. Does not add the icon.
  bool Create();
  // Adds the icon; it counts as added whatever the shell does.
  void Add();
  // Passes the record to the shell when added; otherwise nothing.
  void Modify();
  // Removes the icon when added; otherwise nothing.
  void Delete();
  // Sets the balloon's title, text and time-out and shows it.
  void ShowBalloon(const std::string& title, const std::string& text, uint32_t timeout_ms);
  // Sets the tooltip; leaves the balloon alone.
  void SetTooltip(const std::string& text);

  bool added() const { return added_; }
  const NotifyIconRecord& record() const { return record_; }

 private:
  TrayShell* shell_;
  NotifyIconRecord record_;
  bool added_ = false;
};

}  // namespace downloader
