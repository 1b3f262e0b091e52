// The TLS set-up of every libcurl request: verification against the system
// store plus the additional authority of set_additional_ca_file(), and a
// watch for the server's close-notify, so that a close-delimited body cut
// off by a bare TCP close is not taken for a complete one.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>

namespace dl::platform {

struct TlsWatch {
  std::string additional_ca_file;       // read at configure time
  std::atomic<bool> close_notify{false};  // the server's close-notify arrived
};

// Installs verification and the watch on an easy handle; watch must live as
// long as the handle's connections.
void configure_tls(CURL* easy, TlsWatch* watch);

}  // namespace dl::platform
