// The files the cutting dialogs keep in the host executable's folder, each
// found without regard to the case of its name ("CRVN2.ini" is
// "CRVN2.INI").
#pragma once
#include <string>

#include "forms/cutting/material_table.h"
#include "forms/thc/thc_settings.h"  // HostFileCaseBlind

namespace crvn::forms {

inline std::string CuttingSettingsPath() { return HostFileCaseBlind("CRVN2.INI"); }
inline std::string MachineFilePath() { return HostFileCaseBlind("TARVEN.CNC"); }
inline std::string MaterialTablePath(MaterialKind kind) { return HostFileCaseBlind(MaterialDesign(kind).file_name); }

}  // namespace crvn::forms
