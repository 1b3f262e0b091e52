// The web-stack version checks and the default provider.
#include "wshttp/ws_ie_version.h"

#include <atomic>

#include "wshttp/ws_version.h"

namespace {

// libcurl takes 64-bit sizes, ranges and offsets: as capable as the newest
// stack the checks know of.
class CapableStackVersion : public WsIeVersionProvider {
 public:
  bool ReadVersion(WsString& version) override {
    version = "11.0.0.0";
    return true;
  }
};

CapableStackVersion g_defaultProvider;
std::atomic<WsIeVersionProvider*> g_provider{nullptr};

}  // namespace

void SetIeVersionProvider(WsIeVersionProvider* provider) { g_provider.store(provider); }

int32_t GetIeMajorVersion() {
  WsIeVersionProvider* provider = g_provider.load();
  if (!provider) provider = &g_defaultProvider;
  WsString text;
  if (!provider->ReadVersion(text)) return 0;
  if (text.empty()) return -1;
  return WsVersion(text).GetMajor();
}

bool IsIe7OrLater() { return GetIeMajorVersion() > 6; }
bool IsIe8OrLater() { return GetIeMajorVersion() > 7; }
