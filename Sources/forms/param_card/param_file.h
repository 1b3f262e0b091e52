// Parameter files: all 400 board parameters in section "Parametres CRVN2"
// of a profile-style INI file, keys "PRM_0" .. "PRM_399". The export writes
// the board's values (every other content of the file kept), the import
// writes each parameter whose value in the file differs from the board's.
// Both reach the board through forms::board() and report their progress to
// the card's progress bar.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crvn::forms {

inline constexpr const char kParamFileSection[] = "Parametres CRVN2";
inline constexpr int kParamFileCount = 400;

// The progress bar the operations drive.
class ParamFileProgress {
 public:
  virtual ~ParamFileProgress() = default;
  // Maximum := maximum, position := 0.
  virtual void Reset(int maximum) = 0;
  virtual void SetVisible(bool visible) = 0;
  // Position + 1.
  virtual void Step() = 0;
};

struct ParamFileResult {
  bool ran = false;     // the board answered and the file was used
  std::string message;  // French text for the user; empty when all went well
};

// "PRM_" + number.
std::string ParamFileKey(int number);
// A value as the INI reader of the parameter files takes it: optional blanks
// and sign, decimal digits, or "$" / "0x" and hexadecimal digits, within the
// signed 32-bit range; nullopt otherwise.
std::optional<int32_t> ParseParamFileValue(std::string_view text);

// The presence test: a status query of the status word alone that returns
// anything but 0.
bool BoardPresent();

// Writes all 400 parameters to path (UTF-8). An empty path does nothing.
// A parameter whose read fails gets no key (a stale one is removed), so a
// later import keeps the board's value; the message names them.
ParamFileResult ExportParameters(const std::string& path, ParamFileProgress& progress);
// Writes, with completion wait and a 1000 ms time-out, every parameter whose
// value in the file is an integer that differs from the board's (or whose
// board read failed). The caller re-reads its controls afterwards.
ParamFileResult ImportParameters(const std::string& path, ParamFileProgress& progress);

}  // namespace crvn::forms
