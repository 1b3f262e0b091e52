// The download program's settings store: the stand-in for the registry. Two
// roots, each one file: the per-user root (read and written) and the machine
// root (read; written only where the file's folder is writable). Key paths are
// backslash-separated and opaque: they name entries inside the root's file,
// never files. Keys and value names compare without regard to ASCII case. A
// key exists on its own (with or without values); a value is a type and raw
// bytes, kept exactly (a string without its terminating zero stays so).
//
// Every change is a read-modify-write of the whole file under an exclusive
// flock on "<file>.lock": the new content goes to a temporary file in the
// same folder, is fsync'ed and renamed over the old one, so concurrent
// writers (threads or processes) lose nothing and a crash leaves either the
// old or the new file whole. Readers take no lock. A root file that is a
// symbolic link stays one: the file it leads to is the one locked and
// replaced. Anything but a regular file at a root's path (a FIFO, a device,
// a folder) is a root that cannot be read or written (IoError); it never
// blocks the program. Lines of a root file that do not parse are kept as
// comments when the file is written again; a file that is not a store of
// ours (another first line) is read for what parses but never written.
//
// Default locations: per-user "$XDG_CONFIG_HOME/Vantorel/settings.reg"
// (XDG_CONFIG_HOME defaulting to ~/.config), machine
// "/etc/xdg/Vantorel/settings.reg". The environment variables
// DOWNLOADER_USER_SETTINGS and DOWNLOADER_MACHINE_SETTINGS, or
// set_settings_file(), name other files (tests use them).
#pragma once

#include <cstdint>
#include <string>

namespace dl::platform {

enum class SettingsRoot { CurrentUser, LocalMachine };

// Value types, numbered as the registry numbers them.
constexpr uint32_t kSettingsString = 1;  // text, normally with a terminating zero
constexpr uint32_t kSettingsBinary = 3;
constexpr uint32_t kSettingsDword = 4;   // four bytes, little-endian

struct SettingsValue {
  uint32_t type = 0;
  std::string data;  // raw bytes
};

enum class SettingsResult {
  Ok,
  NoKey,       // the key does not exist
  NoValue,     // the key exists, the value does not
  HasSubKeys,  // a key with sub-keys cannot be removed
  Invalid,     // a malformed key path or value name, or data over the limits
  IoError,     // the file cannot be read, locked or replaced
};

// Limits of what the store accepts (and what its parser reads back).
constexpr size_t kMaxKeyComponent = 255;     // bytes per key path component
constexpr size_t kMaxKeyPath = 4096;         // bytes per key path
constexpr size_t kMaxValueName = 16383;      // bytes per value name
constexpr size_t kMaxValueData = 1 << 20;    // bytes per value
constexpr size_t kMaxSettingsFile = 16 << 20;

// The file that holds a root.
std::string settings_file(SettingsRoot root);
// Points a root at another file (empty path: back to the environment or the
// default). For tests and installers.
void set_settings_file(SettingsRoot root, const std::string& path);

// True when the key exists: stored itself, or the ancestor of a stored key.
// The empty path is the root itself and always exists.
bool settings_key_exists(SettingsRoot root, const std::string& key);
// Ok (out filled), NoKey, NoValue, Invalid or IoError.
SettingsResult settings_read_value(SettingsRoot root, const std::string& key,
                                   const std::string& name, SettingsValue& out);
// Creates the key when missing. Ok, Invalid or IoError.
SettingsResult settings_create_key(SettingsRoot root, const std::string& key);
// Creates the key when missing and stores the value (replacing one of the
// same name, whose spelling is kept). Ok, Invalid or IoError.
SettingsResult settings_write_value(SettingsRoot root, const std::string& key,
                                    const std::string& name, const SettingsValue& value);
// Ok, NoKey, NoValue, Invalid or IoError.
SettingsResult settings_delete_value(SettingsRoot root, const std::string& key,
                                     const std::string& name);
// Removes a key without sub-keys, with its values. Ok, NoKey, HasSubKeys,
// Invalid (also for the root itself) or IoError.
SettingsResult settings_delete_key(SettingsRoot root, const std::string& key);

// Tests: called while a change is being written, with the stage reached:
// 1 after half of the temporary file is written, 2 before the rename.
using SettingsFaultHook = void (*)(int stage);
void set_settings_fault_hook(SettingsFaultHook hook);

}  // namespace dl::platform
