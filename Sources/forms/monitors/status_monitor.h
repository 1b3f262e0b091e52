// The first kind of status monitor, TStatusMonitor "CRVN Status": the
// board's 32 outputs and 32 inputs as check boxes, analog inputs 1 and 2
// and the script's status text, refreshed by the monitor's polling thread
// and by the board functions' mirrors. Other threads never touch its
// controls: they hand their values to the monitor's mirror (monitor_link.h),
// which the window drains on the UI thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "forms/controls/basic_controls.h"
#include "forms/controls/form.h"
#include "forms/monitors/monitor_mirror.h"

namespace crvn::forms {

class TStatusMonitor : public Form {
 public:
  TStatusMonitor();
  ~TStatusMonitor() override;

  GroupBox* GroupBox1 = nullptr;  // "Output"
  GroupBox* GroupBox2 = nullptr;  // "Input"
  std::array<Label*, 32> Labels{};  // Label1 .. Label32: the line numbers
  std::array<CheckBox*, 32> OUT{};  // OUT1 .. OUT32
  std::array<CheckBox*, 32> IN{};   // IN1 .. IN32 (display only)
  Label* AIN1 = nullptr;
  Label* AIN2 = nullptr;
  Label* StatusMsg = nullptr;

  // 1 or 2.
  int32_t MonitorKind() const { return kind_; }

  // UI thread: show the values directly.
  // The output bits (bit n - 1 is OUTn).
  void ShowMonitorOutputs(uint32_t bits);
  // A status word (the second kind's status boxes; nothing here).
  virtual void ShowMonitorStatus(uint32_t status_word);
  // An 8-bit line for the second kind's memo (nothing here).
  virtual void AddStatusMemoLine(const std::string& text);
  // Everything other threads handed over since the last drain.
  void ApplyPending();

 protected:
  // The second kind: the same controls, its own window; attach() once its
  // own controls exist.
  TStatusMonitor(std::string class_name, std::string name, int32_t kind);
  // Lays the two columns out at the given x positions.
  void PlaceColumns(int output_x, int input_x);
  // From now on the monitor receives what other threads hand it.
  void Attach();
  // Shows a batch of memo lines (the second kind).
  virtual void AddMemoLines(std::vector<std::string> lines) { (void)lines; }

 private:
  void Build();
  void ShowInputs(uint32_t bits);
  void ShowAnalog(Label* label, const char* name, int32_t value);
  // Any thread: has ApplyPending run on the UI thread, at most once a tick.
  void RequestDrain(const std::weak_ptr<void>& token);

  int32_t kind_;
  std::atomic<int64_t> last_drain_ns_;  // library clock
  std::shared_ptr<MonitorMirror> mirror_;
};

}  // namespace crvn::forms
