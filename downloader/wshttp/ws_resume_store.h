// The validator of a partly downloaded file, kept in the settings store under
// the file's path, so that a resume after a restart can still tell whether the
// server's file is the one the held bytes came from (If-Range, and the check
// of the first answer against the held bytes).
#pragma once

#include "wshttp/ws_string.h"

// The validator stored for path, or empty when none is stored or the stored
// text could not go back to a server.
WsString StoredResumeValidator(const WsString& path);
// Stores the validator for path; an empty validator removes what is stored.
void StoreResumeValidator(const WsString& path, const WsString& validator);
