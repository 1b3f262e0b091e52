// One refresh pass of the status-monitor poller for monitor kind 1 or 2:
// which board reads it makes (status query masks 0x680 and 0x681, the
// output read) and which values it hands on, following the rules of each
// kind for a failed read. It runs on the polling thread and never touches
// a control: it hands what it read to a MonitorTarget.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace crvn::forms {

constexpr int32_t kMonitorMask1 = 0x680;  // inputs, analog inputs 1 and 2
constexpr int32_t kMonitorMask2 = 0x681;  // status word, then the same

// Values read for one monitor; a field is set only when it was read.
struct MonitorUpdate {
  std::optional<uint32_t> outputs;
  std::optional<uint32_t> inputs;
  std::optional<int32_t> ain1;
  std::optional<int32_t> ain2;
  std::optional<uint32_t> status_word;
  std::optional<std::string> status_msg;  // ScriptStatusText, 8-bit
};

class MonitorTarget {
 public:
  virtual ~MonitorTarget() = default;
  // True while the window of kind (1 or 2) exists. Any thread.
  virtual bool WindowExists(int32_t kind) = 0;
  // Hands values to the window of kind; dropped when it no longer exists.
  // Never waits for the window's thread. Any thread.
  virtual void Deliver(int32_t kind, const MonitorUpdate& update) = 0;
};

// One pass for kind through forms::board(). Kind 1: status query (when its
// window exists), output read, then the status text whatever the reads
// gave. Kind 2: status query with the status word (when its window exists),
// then the output read, and the status text only after a successful output
// read. Other kinds read nothing.
void RunMonitorPass(int32_t kind, MonitorTarget& target);

}  // namespace crvn::forms
