// Registry helpers over the settings store.
#include "wshttp/ws_registry.h"

#include "platform/settings_format.h"

using dl::platform::SettingsResult;
using dl::platform::SettingsValue;

bool RegKeyExists(const WsString& key, WsRegRoot root) {
  return dl::platform::settings_key_exists(root, key);
}

bool RegValueExists(const WsString& key, const WsString& valueName, WsRegRoot root) {
  SettingsValue value;
  // Any result but Ok gives false, whether the key or the value is missing; the data that was read
  // is discarded.
  return dl::platform::settings_read_value(root, key, valueName, value) == SettingsResult::Ok;
}

bool RegGetDword(const WsString& key, const WsString& valueName, uint32_t& out, WsRegRoot root) {
  SettingsValue value;
  const SettingsResult result = dl::platform::settings_read_value(root, key, valueName, value);
  if (result == SettingsResult::Ok) {
    // A value shorter than a double word leaves out as it was.
    if (value.data.size() >= 4) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(value.data.data());
      // Low byte first: stored bytes 01 02 00 00 give 0x00000201 (513). Bytes past the fourth are
      // ignored.
      out = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    return true;
  }
  return result == SettingsResult::NoValue;
}

bool RegGetString(const WsString& key, const WsString& valueName, WsString& out, WsRegRoot root) {
  SettingsValue value;
  const SettingsResult result = dl::platform::settings_read_value(root, key, valueName, value);
  if (result == SettingsResult::Ok) {
    // Stops at the first zero byte, or takes all the data when there is none: "abc\0x" gives
    // "abc".
    if (!value.data.empty()) out = WsString(value.data.substr(0, value.data.find('\0')));
    return true;
  }
  return result == SettingsResult::NoValue;
}

bool RegSetDword(const WsString& key, const WsString& valueName, uint32_t value, WsRegRoot root) {
  SettingsValue stored;
  stored.type = dl::platform::kSettingsDword;
  for (int shift = 0; shift < 32; shift += 8) {
    // Low byte first, the order RegGetDword reads back: 0x12345678 is stored as 78 56 34 12.
    stored.data.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  return dl::platform::settings_write_value(root, key, valueName, stored) == SettingsResult::Ok;
}

bool RegSetString(const WsString& key, const WsString& valueName, const WsString& text,
                  WsRegRoot root) {
  SettingsValue stored;
  stored.type = dl::platform::kSettingsString;
  stored.data = text;
  // The terminator is why RegGetString returns exactly text on reading back, unless text itself
  // holds a zero byte, which cuts it there.
  stored.data.push_back('\0');
  return dl::platform::settings_write_value(root, key, valueName, stored) == SettingsResult::Ok;
}

bool RegRemoveValue(const WsString& key, const WsString& valueName, WsRegRoot root) {
  const SettingsResult result = dl::platform::settings_delete_value(root, key, valueName);
  // A missing value under an existing key is NoValue and so gives false.
  return result == SettingsResult::Ok || result == SettingsResult::NoKey;
}

bool RegRemoveKey(const WsString& key, WsRegRoot root) {
  // An empty or invalid path is rejected before the store is touched.
  if (key.empty() || !dl::platform::valid_key_path(key)) return false;
  const size_t slash = key.rfind('\\');
  // The parent of "A\\B\\C" is "A\\B"; a one-component key such as "A" has the empty parent, which
  // is the root itself.
  const WsString parent = slash == WsString::npos ? WsString() : WsString(key.substr(0, slash));
  if (!dl::platform::settings_key_exists(root, parent)) {
    // A missing parent counts as done; an unreadable root does not.
    return dl::platform::settings_key_exists(root, "");
  }
  return dl::platform::settings_delete_key(root, key) == SettingsResult::Ok;
}

const WsString& GetRunOnceKeyName() {
  // Function-local static: it is built on the first call, and each call returns that same object.
  static const WsString name("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  return name;
}

const WsString& GetMakerKeyName() {
  static const WsString name("SOFTWARE\\Vantorel");
  return name;
}

WsString RegKeyComponent(const WsString& name) {
  // Works on a copy: "tools\\setup.exe" becomes "tools/setup.exe" and the argument is untouched.
  WsString component(name);
  for (char& c : component) {
    if (c == '\\') c = '/';
  }
  return component;
}
