// The files the cutting dialogs keep in the host executable's folder. Their
// names come from a system whose file names ignore case, so an existing
// file whose name differs only in case ("CRVN2.ini") is the same file.
#pragma once
#include <string>

#include "forms/cutting/material_table.h"

namespace crvn::forms {

// host folder + the entry of that folder whose name equals name without
// regard to ASCII case (the exact name first), or host folder + name when
// there is none.
std::string HostFileCaseBlind(const std::string& name);

inline std::string CuttingSettingsPath() { return HostFileCaseBlind("CRVN2.INI"); }
inline std::string MachineFilePath() { return HostFileCaseBlind("TARVEN.CNC"); }
inline std::string MaterialTablePath(MaterialKind kind) { return HostFileCaseBlind(MaterialDesign(kind).file_name); }

}  // namespace crvn::forms
