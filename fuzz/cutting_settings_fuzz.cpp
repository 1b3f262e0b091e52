// Fuzz target of the cutting dialogs' settings readers: the bytes stand as
// "CRVN2.INI" and as "TARVEN.CNC", every reader of the two dialogs runs
// over them, then the OK checks and jog moves of what was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "forms/cutting/cutting_checks.h"
#include "forms/cutting/cutting_settings.h"
#include "forms/cutting/oxy_machine.h"
#include "platform/process_tag.h"

namespace {

// One file serves as "CRVN2.INI" and as "TARVEN.CNC"; in a RAM folder when
// there is one.
const std::string& FuzzPath() {
  static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/crvn2-cutting-fuzz-" + crvn::platform::process_tag() + ".ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms;
  {
    std::ofstream out(FuzzPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const ProfileIni file(FuzzPath());
  const MaterialKind kind = size % 2 ? MaterialKind::kPlasma : MaterialKind::kOxyFuel;
  const CuttingSettings s = ReadCuttingSettings(file, kind);
  CuttingFieldValues values;
  for (int f = 0; f < kCuttingFieldCount; ++f) {
    values.text[f] = OneDecimalText(s.number[f]);
    values.checked[f] = s.checked[f];
  }
  (void)CheckCuttingOk(kind, values, false);
  (void)CuttingSettingsLines(kind, s.last_used, values);
  std::optional<CuttingMessage> message;
  (void)ReadOxyOutputs(file, &message);
  const MachineScales scales = ReadMachineScales(file, &message);
  for (JogButton b : {JogButton::kXPlus, JogButton::kYPlus, JogButton::kZDown}) (void)JogMoveOf(b, 100, 30, scales);
  // Each input removes its file, so no run leaves one behind.
  ::unlink(FuzzPath().c_str());
  return 0;
}
