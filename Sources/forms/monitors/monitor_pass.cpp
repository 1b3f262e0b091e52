// The poller's pass, kind by kind.
#include "forms/monitors/monitor_pass.h"

#include "forms/board_api.h"
#include "script/script_host.h"

namespace crvn::forms {

namespace {

// Inputs and the two analog values from a status reply starting at first.
void TakeInputs(const int32_t* v, MonitorUpdate* u) {
  // v[0] is the input bits, and v[1] and v[2] are analog inputs 1 and 2. Kind 2 passes v + 1
  // because its reply starts with the status word.
  u->inputs = static_cast<uint32_t>(v[0]);
  u->ain1 = v[1];
  u->ain2 = v[2];
}

std::optional<uint32_t> ReadOutputs() {
  int32_t bits = 0;
  // Only a result of 1 counts as a read; any other result leaves the outputs field unset.
  if (board().GetOutputAll(&bits) != 1) return std::nullopt;
  return static_cast<uint32_t>(bits);
}

void PassKind1(MonitorTarget& target) {
  if (target.WindowExists(1)) {
    int32_t v[3] = {};
    if (board().GetBoardStatus(kMonitorMask1, v) == 1) {
      MonitorUpdate u;
      TakeInputs(v, &u);
      target.Deliver(1, u);
    }
  }
  // The outputs are read even when the window is gone, but the status text only while it exists.
  // With no window and a failed read, nothing is delivered.
  MonitorUpdate tail;
  tail.outputs = ReadOutputs();
  if (target.WindowExists(1)) tail.status_msg = script::ScriptStatusText();
  if (tail.outputs || tail.status_msg) target.Deliver(1, tail);
}

void PassKind2(MonitorTarget& target) {
  if (target.WindowExists(2)) {
    // Four slots: the status word, then inputs, AIN1 and AIN2 as in kind 1.
    int32_t v[4] = {};
    if (board().GetBoardStatus(kMonitorMask2, v) == 1) {
      MonitorUpdate u;
      u.status_word = static_cast<uint32_t>(v[0]);
      TakeInputs(v + 1, &u);
      target.Deliver(2, u);
    }
  }
  // Unlike kind 1, a failed output read also suppresses the status text.
  if (std::optional<uint32_t> outputs = ReadOutputs()) {
    MonitorUpdate u;
    u.outputs = outputs;
    u.status_msg = script::ScriptStatusText();
    target.Deliver(2, u);
  }
}

}  // namespace

void RunMonitorPass(int32_t kind, MonitorTarget& target) {
  if (kind == 1) {
    PassKind1(target);
  } else if (kind == 2) {
    PassKind2(target);
  }
}

}  // namespace crvn::forms
