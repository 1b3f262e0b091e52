// The validator of a partly downloaded file, kept in the settings store under
// the file's path, so that a resume after a restart can still tell whether the
// server's file is the one the held bytes came from (If-Range, and the check
// of the first answer against the held bytes), and the whole length that
// version announced (a "range not satisfiable" confirms a whole file only
// at that length).
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

// The validator stored for path, or empty when none is stored or the stored
// text could not go back to a server.
WsString StoredResumeValidator(const WsString& path);
// Stores the validator for path with the whole length its version
// announced (0: unknown); an empty validator removes what is stored. False
// when the store could not be changed so (nothing, or only part, written).
bool StoreResumeValidator(const WsString& path, const WsString& validator, uint64_t total);
// The whole length stored with path's validator; 0 when none is stored.
uint64_t StoredResumeTotal(const WsString& path);
