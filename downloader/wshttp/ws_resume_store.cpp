// The resume validators in the per-user settings: one string value per target
// file, named by the file's path (opaque text: nothing is built from it).
#include "wshttp/ws_resume_store.h"

#include "wshttp/ws_registry.h"
#include "wshttp/ws_resume_rules.h"

namespace {

const WsString& ResumeKey() {
  static const WsString key = GetMakerKeyName() + "\\WebServices\\ResumeValidators";
  return key;
}

}  // namespace

WsString StoredResumeValidator(const WsString& path) {
  WsString validator;
  if (path.empty() || !RegGetString(ResumeKey(), path, validator, kWsRegCurrentUser)) return WsString();
  return IsSendableValidator(validator) ? validator : WsString();
}

void StoreResumeValidator(const WsString& path, const WsString& validator) {
  if (path.empty()) return;
  if (validator.empty()) {
    RegRemoveValue(ResumeKey(), path, kWsRegCurrentUser);
  } else {
    RegSetString(ResumeKey(), path, validator, kWsRegCurrentUser);
  }
}
