// Fuzz target of the cutting dialogs' settings readers: the bytes become
// "CRVN2.INI" and "TARVEN.CNC" in a temporary host folder, and every reader
// of the two dialogs runs over them, then the jog moves and OK checks of
// what was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "forms/cutting/cutting_checks.h"
#include "forms/cutting/cutting_settings.h"
#include "forms/cutting/host_files.h"
#include "forms/cutting/oxy_machine.h"
#include "platform/host_folder.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string tmpl = "/tmp/crvn2-cutting-fuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    crvn::platform::set_host_folder_for_tests(tmpl);
    return tmpl + "/";
  }();
  return folder;
}

void Write(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace crvn::forms;
  const std::string& folder = Folder();
  const char* bytes = reinterpret_cast<const char*>(data);
  Write(folder + "CRVN2.INI", bytes, size);
  Write(folder + "TARVEN.CNC", bytes, size);
  const ProfileIni settings(CuttingSettingsPath());
  for (MaterialKind kind : {MaterialKind::kPlasma, MaterialKind::kOxyFuel}) {
    const CuttingSettings s = ReadCuttingSettings(settings, kind);
    CuttingFieldValues values;
    for (int f = 0; f < kCuttingFieldCount; ++f) {
      values.text[f] = OneDecimalText(s.number[f]);
      values.checked[f] = s.checked[f];
    }
    (void)CheckCuttingOk(kind, values, false);
    (void)CuttingSettingsLines(kind, s.last_used, values);
  }
  std::optional<CuttingMessage> message;
  (void)ReadOxyOutputs(settings, &message);
  const MachineScales scales = ReadMachineScales(ProfileIni(MachineFilePath()), &message);
  for (JogButton b : {JogButton::kXPlus, JogButton::kYPlus, JogButton::kZDown}) (void)JogMoveOf(b, 100, 30, scales);
  return 0;
}
