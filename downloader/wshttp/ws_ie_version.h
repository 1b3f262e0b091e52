// The version checks of the platform's web stack ("Internet Explorer").
// Bodies of 2 GiB or more need version 7, of 4 GiB or more version 8. The
// version text comes from a provider: on Linux the stack is libcurl, which
// handles 64-bit sizes, so the default provider reports a capable version;
// tests install their own.
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

class WsIeVersionProvider {
 public:
  virtual ~WsIeVersionProvider() = default;
  // The stack's "Version" text. False when its source cannot be read at
  // all; true with an empty text when it holds no version.
  virtual bool ReadVersion(WsString& version) = 0;
};

// Installs a provider (not owned); null restores the default. Set before
// any session runs.
void SetIeVersionProvider(WsIeVersionProvider* provider);

// The major version: 0 when the source cannot be read, -1 when the text is
// empty or does not parse (WsVersion), else its major number. Asks the
// provider at every call.
int32_t GetIeMajorVersion();
bool IsIe7OrLater();  // major > 6
bool IsIe8OrLater();  // major > 7
