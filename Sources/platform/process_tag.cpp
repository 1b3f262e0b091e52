/*
 * Formats getpid() as decimal text through snprintf into a local buffer.
 */
#include "platform/process_tag.h"

#include <unistd.h>

#include <cstdio>

namespace crvn::platform {

std::string process_tag() {
  char text[16];
  // Sixteen bytes fit ten digits plus the terminator; snprintf cuts longer text at fifteen.
  std::snprintf(text, sizeof text, "%010ld", static_cast<long>(::getpid()));
  return text;
}

}  // namespace crvn::platform
