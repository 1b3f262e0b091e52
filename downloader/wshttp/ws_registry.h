// Registry helpers of the download program over the settings store: the
// per-download record, the run-once entry and the library-log switch read
// and write through these. Each opens the key itself and reports failure
// only through its result. A missing key (false) differs from a missing
// value (true, out-parameter left as it was); callers that need a default
// set the out-parameter first.
#pragma once

#include <cstdint>

#include "platform/settings_store.h"
#include "wshttp/ws_string.h"

using WsRegRoot = dl::platform::SettingsRoot;
constexpr WsRegRoot kWsRegCurrentUser = dl::platform::SettingsRoot::CurrentUser;
constexpr WsRegRoot kWsRegLocalMachine = dl::platform::SettingsRoot::LocalMachine;

// True when the key exists.
bool RegKeyExists(const WsString& key, WsRegRoot root);
// True when the key exists and holds the value.
bool RegValueExists(const WsString& key, const WsString& valueName, WsRegRoot root);
// False when the key is missing. Otherwise true; out takes the first four
// data bytes as a little-endian word when the value has at least four bytes,
// and is left as it was for a missing or shorter value. The type is not
// looked at.
bool RegGetDword(const WsString& key, const WsString& valueName, uint32_t& out, WsRegRoot root);
// False when the key is missing. Otherwise true; out takes the data up to its
// first zero byte, never beyond its length, when the value exists with data,
// and is left as it was for a missing or empty value.
bool RegGetString(const WsString& key, const WsString& valueName, WsString& out, WsRegRoot root);
// Creates the key when missing and stores the four bytes as a double word.
bool RegSetDword(const WsString& key, const WsString& valueName, uint32_t value, WsRegRoot root);
// Creates the key when missing and stores a string value: the text's bytes
// and one terminating zero.
bool RegSetString(const WsString& key, const WsString& valueName, const WsString& text,
                  WsRegRoot root);
// True when the value was deleted or the key does not exist; false for a
// missing value under an existing key and for any other failure.
bool RegRemoveValue(const WsString& key, const WsString& valueName, WsRegRoot root);
// Removes the key named by the last component of the path (it must have no
// sub-keys). True when removed or when its parent does not exist; false for a
// missing key under an existing parent, for a key with sub-keys and for any
// other failure.
bool RegRemoveKey(const WsString& key, WsRegRoot root);

// "SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce"
const WsString& GetRunOnceKeyName();
// "SOFTWARE\Vantorel"
const WsString& GetMakerKeyName();

// A name made safe to append as one key component: every backslash becomes
// '/', so a name (an executable's name, say) can neither nest below nor
// reach another record's key. Other names are unchanged.
WsString RegKeyComponent(const WsString& name);
