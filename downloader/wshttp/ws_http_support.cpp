// Free functions of the HTTP session.
#include "wshttp/ws_http_support.h"

#include <unistd.h>

#include <cerrno>

#include "platform/inet_errors.h"
#include "wshttp/ws_text.h"

const WsString& GetLibraryName() {
  static const WsString name("kvwshttp");
  return name;
}

const WsString& GetLibraryVersion() {
  static const WsString version("3.1.0");
  return version;
}

bool IsHttps(const WsString& url) { return EqualsNoCase(url, WsString("https://"), 8); }

WsString GetLastErrorText() {
  return FormatHex32(static_cast<int32_t>(dl::platform::inet_last_error()));
}

bool WriteBuffer(int file, const char* data, size_t count) {
  if (file < 0) {
    errno = EBADF;
    return false;
  }
  while (count > 0) {
    ssize_t written = ::write(file, data, count);
    if (written < 0) {
      // An interrupted write is retried with the same bytes.
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing is turned into EIO, so the loop cannot spin forever.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    // A short write advances past the bytes taken, so only the rest is sent next.
    data += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}
