// The notification-area icon record and its shell calls.
#include "app/tray_icon.h"

#include "app/text_format.h"

namespace downloader {
namespace {

// Record size of the shell's version-6 layout.
constexpr uint32_t kRecordSize = 504;

}  // namespace

CTrayIcon::CTrayIcon(TrayShell* shell) : shell_(shell) {}

CTrayIcon::~CTrayIcon() { Delete(); }

bool CTrayIcon::Create() {
  NotifyIconRecord fresh;
  if (shell_ == nullptr || !shell_->LoadIcon()) return false;
  fresh.size = kRecordSize;
  fresh.icon_id = 1;
  fresh.flags = NotifyIconRecord::kMessage | NotifyIconRecord::kIcon | NotifyIconRecord::kTip |
                NotifyIconRecord::kInfo;
  fresh.callback_message = NotifyIconRecord::kCallbackMessage;
  fresh.has_icon = true;
  fresh.timeout_ms = 0;
  record_ = fresh;
  return true;
}

void CTrayIcon::Add() {
  if (shell_ != nullptr) shell_->Add(record_);
  added_ = true;
}

void CTrayIcon::Modify() {
  if (added_ && shell_ != nullptr) shell_->Modify(record_);
}

void CTrayIcon::Delete() {
  if (!added_) return;
  record_.flags = 0;
  if (shell_ != nullptr) shell_->Delete(record_);
  added_ = false;
}

void CTrayIcon::ShowBalloon(const std::string& title, const std::string& text, uint32_t timeout_ms) {
  record_.info_title = CutUtf8(title, NotifyIconRecord::kInfoTitleSize - 1);
  record_.info = CutUtf8(text, NotifyIconRecord::kInfoSize - 1);
  record_.timeout_ms = timeout_ms;
  record_.flags |= NotifyIconRecord::kInfo;
  Modify();
}

void CTrayIcon::SetTooltip(const std::string& text) {
  record_.tip = CutUtf8(text, NotifyIconRecord::kTipSize - 1);
  record_.flags &= ~NotifyIconRecord::kInfo;
  Modify();
}

}  // namespace downloader
