// Small free functions of the HTTP session: the library's name and
// version, the scheme test, the error text of the last transport failure,
// and the checked write of body bytes to the target file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wshttp/ws_string.h"

// "kvwshttp" and "3.1.0".
const WsString& GetLibraryName();
const WsString& GetLibraryVersion();

// True when the URL's scheme is https, in any letter case. Text elsewhere
// in the URL (a query value holding "https://") does not count.
bool IsHttps(const WsString& url);

// The calling thread's last transport error as "0x" and upper-case
// hexadecimal digits.
WsString GetLastErrorText();

// Writes all count bytes to the file descriptor, looping over short writes
// and interruptions. False (errno set) when the descriptor is not open or a
// write fails; nothing is ever reported as written that was not.
bool WriteBuffer(int file, const char* data, size_t count);
