// The run-once entry of the download program: an XDG autostart entry
// ("$XDG_CONFIG_HOME/autostart/<name>.desktop") that starts the program at
// the next login. The program removes it itself when started from it.
#pragma once

#include <string>
#include <vector>

namespace dl::platform {

// The entry's file for a name; empty when the configuration folder is
// unknown. Bytes of the name outside [A-Za-z0-9._-] become '_'.
std::string autostart_entry_path(const std::string& name);

// One argument of an Exec line, quoted for the Desktop Entry format: in
// double quotes, with '"', '`', '$' and '\' escaped for the quoting and
// then every '\' doubled for the string value, and '%' written "%%".
// Empty when the argument holds a control character, which an Exec line
// cannot carry.
std::string desktop_exec_argument(const std::string& argument);

// The Exec line that runs program with args: each word quoted as above.
// A program whose path holds '%' is started through /bin/sh, which joins
// the path's pieces again, since launchers look for the program before
// they read "%%". Empty when a word holds a control character or is not
// UTF-8.
std::string desktop_exec_line(const std::string& program, const std::vector<std::string>& args);

// Writes the entry (atomically: temporary file and rename) so that the
// login session runs program with args. False when the path cannot be
// quoted or the file cannot be written.
bool write_autostart_entry(const std::string& name, const std::string& program,
                           const std::vector<std::string>& args);

// Removes the entry; true when it is gone (also when there was none).
bool remove_autostart_entry(const std::string& name);

// True when the entry exists.
bool autostart_entry_exists(const std::string& name);

}  // namespace dl::platform
