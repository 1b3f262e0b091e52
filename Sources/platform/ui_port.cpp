// The headless UI port (texts to stderr, boxes answered as a user who closes
// them would), the recording fake for tests, and the switch between ports.
#include "platform/ui_port.h"

#include <atomic>
#include <cstdio>

namespace crvn::platform {

namespace {

HeadlessUi g_headless;
std::atomic<UiPort*> g_port{nullptr};

// The answer of a box closed without choosing: Cancel where the box has
// one, otherwise its "no" or only button.
int32_t closed_answer(uint32_t flags) {
  switch (flags & 0xFu) {
    case kMbOkCancel:
    case kMbYesNoCancel:
    case kMbRetryCancel:
      return kIdCancel;
    case kMbYesNo:
      return kIdNo;
    case kMbAbortRetryIgnore:
      return kIdAbort;
    default:
      return kIdOk;
  }
}

}  // namespace

UiPort& ui() {
  UiPort* p = g_port.load(std::memory_order_acquire);
  return p != nullptr ? *p : g_headless;
}

UiPort* installed_ui() { return g_port.load(std::memory_order_acquire); }

void set_ui(UiPort* port) { g_port.store(port, std::memory_order_release); }

int32_t HeadlessUi::message_box(const std::string& text, const std::string& caption, uint32_t flags) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return closed_answer(flags);
}

void HeadlessUi::beep() {}

int32_t RecordingUi::message_box(const std::string& text, const std::string& caption, uint32_t flags) {
  std::lock_guard<std::mutex> lock(mu_);
  boxes_.push_back(Box{text, caption, flags});
  if (answers_.empty()) return kIdOk;
  int32_t answer = answers_.front();
  answers_.erase(answers_.begin());
  return answer;
}

void RecordingUi::beep() {
  std::lock_guard<std::mutex> lock(mu_);
  ++beeps_;
}

void RecordingUi::queue_answer(int32_t answer) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.push_back(answer);
}

std::vector<RecordingUi::Box> RecordingUi::boxes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return boxes_;
}

int RecordingUi::beeps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return beeps_;
}

void RecordingUi::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  boxes_.clear();
  answers_.clear();
  beeps_ = 0;
}

}  // namespace crvn::platform
