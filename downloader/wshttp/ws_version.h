// WsVersion: a dotted version "major.minor.build.revision" read from a text.
#pragma once

#include <cstdint>

#include "wshttp/ws_string.h"

class WsVersion {
 public:
  // Sets all four numbers to -1, then reads "%d.%d.%d.%d" from the start of
  // text: optionally signed decimal numbers separated by '.', blanks allowed
  // before a number; reading stops at the first part that does not match, so
  // the numbers not read stay -1 ("11" gives 11, -1, -1, -1). A number beyond
  // the 32-bit range is clamped to it.
  explicit WsVersion(const WsString& text);

  int32_t GetMajor() const { return numbers_[0]; }
  int32_t GetMinor() const { return numbers_[1]; }
  int32_t GetBuild() const { return numbers_[2]; }
  int32_t GetRevision() const { return numbers_[3]; }

 private:
  int32_t numbers_[4];
};
