// What a failed file operation tells the user: the system's error number
// as a short French text ("c'est un dossier", "accès refusé"), for the
// windows' messages, which are French whatever the user's locale.
#pragma once
#include <string>

namespace crvn::forms {

std::string SystemErrorText(int err);

}  // namespace crvn::forms
