// The per-download record over the settings store and the run-once entry
// over an XDG autostart entry.
#include "app/download_record.h"

#include <unistd.h>

#include "app/string_table.h"
#include "platform/autostart_entry.h"
#include "wshttp/ws_registry.h"

namespace downloader {
namespace {

// The names of the three values kept under each download's record key; every read and write below
// addresses the same key that GetDownloadRecordKey builds.
constexpr const char kLocation[] = "location";
constexpr const char kDuration[] = "duration";
constexpr const char kDisconnects[] = "disconnects";

}  // namespace

// Localized gives the string-table title; otherwise the literal title, which the record key also
// uses, so the key does not change with the language.
WsString GetProductTitle(bool localized) {
  return localized ? WsString(LoadResourceString(kStrProductTitle)) : WsString(kProductTitle);
}

WsString GetProductVersion() { return kProductVersion; }

// The maker key, the literal title and the executable name joined by backslashes; two copies with
// different file names get different keys and so separate records.
WsString GetDownloadRecordKey(const WsString& executable_name) {
  return GetMakerKeyName() + "\\" + kProductTitle + "\\" + RegKeyComponent(executable_name);
}

WsString ReadDownloadLocation(const WsString& executable_name) {
  WsString location;
  RegGetString(GetDownloadRecordKey(executable_name), kLocation, location, kWsRegCurrentUser);
  return location;
}

bool WriteDownloadLocation(const WsString& executable_name, const WsString& path) {
  return RegSetString(GetDownloadRecordKey(executable_name), kLocation, path, kWsRegCurrentUser);
}

// The result starts at 0 and is returned as RegGetDword leaves it; the call's status is not
// checked.
uint32_t ReadDownloadDuration(const WsString& executable_name) {
  uint32_t value = 0;
  RegGetDword(GetDownloadRecordKey(executable_name), kDuration, value, kWsRegCurrentUser);
  return value;
}

// Stored as an unsigned double word and cast back to signed; the write below casts the other way,
// so -1 is stored as 0xFFFFFFFF and read back as -1.
int32_t ReadDownloadDisconnects(const WsString& executable_name) {
  uint32_t value = 0;
  RegGetDword(GetDownloadRecordKey(executable_name), kDisconnects, value, kWsRegCurrentUser);
  return static_cast<int32_t>(value);
}

void WriteDownloadDuration(const WsString& executable_name, uint32_t value) {
  RegSetDword(GetDownloadRecordKey(executable_name), kDuration, value, kWsRegCurrentUser);
}

void WriteDownloadDisconnects(const WsString& executable_name, int32_t value) {
  RegSetDword(GetDownloadRecordKey(executable_name), kDisconnects, static_cast<uint32_t>(value), kWsRegCurrentUser);
}

void DeleteDownloadRecord(const WsString& executable_name) {
  RegRemoveKey(GetDownloadRecordKey(executable_name), kWsRegCurrentUser);
}

// The entry carries kFromAutostartArgument so that the run it starts can recognise itself and
// remove the entry again.
void RegisterRunOnce(const WsString& executable_name, const WsString& module_path) {
  dl::platform::write_autostart_entry(executable_name, module_path, {kFromAutostartArgument});
}

void RemoveRunOnce(const WsString& executable_name) { dl::platform::remove_autostart_entry(executable_name); }

bool RunOnceExists(const WsString& executable_name) { return dl::platform::autostart_entry_exists(executable_name); }

WsString GetModulePath() {
  char buffer[4096];
  // readlink adds no terminator, so the string is built from the returned length; one byte of the
  // buffer is held back, so a path of 4095 bytes or more comes back cut short.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return WsString();
  return WsString(buffer, static_cast<std::size_t>(n));
}

// Only the part after the last slash is searched for a dot, so dots in folder names do not matter:
// "/opt/dl.d/setup.bin" gives "setup", "a.b.c" gives "a.b", and ".hidden" stays whole because a
// dot at position 0 is kept.
WsString ExecutableNameOf(const WsString& module_path) {
  const std::size_t slash = module_path.find_last_of('/');
  std::string name = slash == std::string::npos ? std::string(module_path) : module_path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace downloader
