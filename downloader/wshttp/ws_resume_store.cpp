// The resume validators in the per-user settings: one string value per target
// file, named by the file's path (opaque text: nothing is built from it).
#include "wshttp/ws_resume_store.h"

#include <string>

#include "platform/http_headers.h"
#include "wshttp/ws_registry.h"
#include "wshttp/ws_resume_rules.h"

namespace {

const WsString& ResumeKey() {
  static const WsString key = GetMakerKeyName() + "\\WebServices\\ResumeValidators";
  return key;
}

// Kept apart from the validators, so stores written before lengths were
// kept read as they did.
const WsString& LengthKey() {
  static const WsString key = GetMakerKeyName() + "\\WebServices\\ResumeLengths";
  return key;
}

}  // namespace

WsString StoredResumeValidator(const WsString& path) {
  WsString validator;
  if (path.empty() || !RegGetString(ResumeKey(), path, validator, kWsRegCurrentUser)) return WsString();
  return IsSendableValidator(validator) ? validator : WsString();
}

uint64_t StoredResumeTotal(const WsString& path) {
  WsString text;
  uint64_t total = 0;
  if (path.empty() || !RegGetString(LengthKey(), path, text, kWsRegCurrentUser) ||
      !dl::platform::parse_decimal_u64(text, &total))
    return 0;
  return total;
}

void StoreResumeValidator(const WsString& path, const WsString& validator, uint64_t total) {
  if (path.empty()) return;
  if (validator.empty()) {
    RegRemoveValue(ResumeKey(), path, kWsRegCurrentUser);
  } else {
    RegSetString(ResumeKey(), path, validator, kWsRegCurrentUser);
  }
  if (validator.empty() || total == 0) {
    RegRemoveValue(LengthKey(), path, kWsRegCurrentUser);
  } else {
    RegSetString(LengthKey(), path, WsString(std::to_string(total)), kWsRegCurrentUser);
  }
}
