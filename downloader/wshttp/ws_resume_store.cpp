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

// Removes the value when it is there; true when it is not there afterwards.
bool RemoveIfStored(const WsString& key, const WsString& name) {
  return !RegValueExists(key, name, kWsRegCurrentUser) || RegRemoveValue(key, name, kWsRegCurrentUser);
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

bool StoreResumeValidator(const WsString& path, const WsString& validator, uint64_t total) {
  if (path.empty()) return false;
  // The old length goes first and the new one comes last, so a failure
  // half-way never leaves a length beside a validator it was not announced
  // with.
  bool ok = RemoveIfStored(LengthKey(), path);
  if (validator.empty()) return RemoveIfStored(ResumeKey(), path) && ok;
  ok = ok && RegSetString(ResumeKey(), path, validator, kWsRegCurrentUser);
  if (total != 0) ok = ok && RegSetString(LengthKey(), path, WsString(std::to_string(total)), kWsRegCurrentUser);
  return ok;
}
