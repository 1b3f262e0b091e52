// TStatusMonitor: its components, the layout of its two columns, and the
// drain of what other threads handed it.
#include "forms/monitors/status_monitor.h"

#include <cstdio>
#include <mutex>

#include "forms/monitors/monitor_link.h"
#include "forms/support/cp1252.h"
#include "forms/runtime/ui_thread.h"
#include "platform/clock.h"

namespace crvn::forms {

namespace {

constexpr int kColumnTop = 2;
constexpr int kColumnHeight = 505;
constexpr int kBoxPitch = 15;
constexpr int kFirstBoxTop = 14;
constexpr int kOutputColumnWidth = 49;
constexpr int kInputColumnWidth = 57;
// What other threads hand the window reaches it at most once a tick, so a
// storm of trace lines is shown as one batch per tick; the tick is the
// poller's period, so nothing the window shows waits longer than a pass.
constexpr int kDrainTickMs = 100;
constexpr int64_t kDrainTickNs = int64_t{kDrainTickMs} * 1000000;

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

}  // namespace

TStatusMonitor::TStatusMonitor() : TStatusMonitor("TStatusMonitor", "StatusMonitor", 1) {
  SetCaption("CRVN Status");
  SetBounds(0, 0, 160, 595);
  PlaceColumns(13, 85);
  AIN1->SetBounds(9, 511, 70, 13);
  AIN2->SetBounds(85, 511, 70, 13);
  StatusMsg->SetBounds(9, 528, 140, 17);
  Attach();
}

TStatusMonitor::TStatusMonitor(std::string class_name, std::string name, int32_t kind)
    : Form(std::move(class_name), std::move(name)), kind_(kind), last_drain_ns_(platform::clock().now_ns() - kDrainTickNs) {
  Build();
}

TStatusMonitor::~TStatusMonitor() {
  // No hand-over reaches the mirror after this; a drain already queued is
  // dropped with the form's token.
  DetachMonitor(kind_, mirror_.get());
}

void TStatusMonitor::Build() {
  SetFont(Font{"MS Sans Serif", 8});
  GroupBox1 = add<GroupBox>("GroupBox1", "Output");
  GroupBox2 = add<GroupBox>("GroupBox2", "Input");
  for (int n = 1; n <= 32; ++n) {
    Labels[n - 1] = add<Label>("Label" + std::to_string(n), std::to_string(n));
    Labels[n - 1]->SetAlignment(TextAlign::Right);
    Labels[n - 1]->SetAutoSize(false);
  }
  for (int n = 1; n <= 32; ++n) OUT[n - 1] = GroupBox1->add<CheckBox>("OUT" + std::to_string(n));
  for (int n = 1; n <= 32; ++n) {
    IN[n - 1] = GroupBox2->add<CheckBox>("IN" + std::to_string(n));
    IN[n - 1]->SetEnabled(false);
  }
  AIN1 = add<Label>("AIN1", "AIN1");
  AIN2 = add<Label>("AIN2", "AIN2");
  StatusMsg = add<Label>("StatusMsg", "--");
  StatusMsg->SetSunken(true);
  StatusMsg->SetAutoSize(false);
}

void TStatusMonitor::PlaceColumns(int output_x, int input_x) {
  GroupBox1->SetBounds(output_x, kColumnTop, kOutputColumnWidth, kColumnHeight);
  GroupBox2->SetBounds(input_x, kColumnTop, kInputColumnWidth, kColumnHeight);
  const int label_left = output_x + kOutputColumnWidth;
  for (int i = 0; i < 32; ++i) {
    const int top = kFirstBoxTop + i * kBoxPitch;
    OUT[i]->SetBounds(18, top, 15, 15);
    IN[i]->SetBounds(22, top, 15, 15);
    Labels[i]->SetBounds(label_left, kColumnTop + top + 1, input_x - label_left - 4, 13);
  }
}

void TStatusMonitor::Attach() {
  std::weak_ptr<void> token = Token();
  mirror_ = std::make_shared<MonitorMirror>([this, token] { RequestDrain(token); });
  AttachMonitor(kind_, mirror_);
}

void TStatusMonitor::RequestDrain(const std::weak_ptr<void>& token) {
  const int64_t since = platform::clock().now_ns() - last_drain_ns_.load(std::memory_order_relaxed);
  if (since >= kDrainTickNs) {
    ui_thread().post_to(token, [this] { ApplyPending(); });
    return;
  }
  // Within the tick of the last drain: a one-shot timer for the rest of it.
  // Whichever of this thread and the timer learns the other's part last
  // cancels the timer.
  struct OneShot {
    std::mutex mu;
    int64_t id = 0;
    bool fired = false;
  };
  auto shot = std::make_shared<OneShot>();
  const int wait_ms = static_cast<int>((kDrainTickNs - since + 999999) / 1000000);
  const int64_t id = ui_thread().start_timer(wait_ms, [this, token, shot] {
    {
      std::lock_guard<std::mutex> lock(shot->mu);
      if (shot->fired) return;
      shot->fired = true;
      if (shot->id != 0) ui_thread().cancel_timer(shot->id);
    }
    if (token.lock()) ApplyPending();
  });
  std::lock_guard<std::mutex> lock(shot->mu);
  shot->id = id;
  if (shot->fired) ui_thread().cancel_timer(id);
}

void TStatusMonitor::ShowMonitorOutputs(uint32_t bits) {
  for (int i = 0; i < 32; ++i) OUT[i]->SetChecked(Bit(bits, i));
}

void TStatusMonitor::ShowInputs(uint32_t bits) {
  for (int i = 0; i < 32; ++i) IN[i]->SetChecked(Bit(bits, i));
}

void TStatusMonitor::ShowAnalog(Label* label, const char* name, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s = %d", name, value);
  label->SetCaption(text);
}

void TStatusMonitor::ShowMonitorStatus(uint32_t status_word) { (void)status_word; }

void TStatusMonitor::AddStatusMemoLine(const std::string& text) { AddMemoLines({text}); }

void TStatusMonitor::ApplyPending() {
  if (!mirror_) return;
  last_drain_ns_.store(platform::clock().now_ns(), std::memory_order_relaxed);
  MonitorBatch b = mirror_->Take();
  const MonitorUpdate& v = b.values;
  if (v.status_word) ShowMonitorStatus(*v.status_word);
  if (v.inputs) ShowInputs(*v.inputs);
  if (v.ain1) ShowAnalog(AIN1, "AIN1", *v.ain1);
  if (v.ain2) ShowAnalog(AIN2, "AIN2", *v.ain2);
  if (v.outputs) ShowMonitorOutputs(*v.outputs);
  if (v.status_msg) StatusMsg->SetCaption(Cp1252ToUtf8(*v.status_msg));
  if (!b.memo_lines.empty()) AddMemoLines(std::move(b.memo_lines));
}

}  // namespace crvn::forms
