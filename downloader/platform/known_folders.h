// The user's known folders, found the XDG way. Nothing here creates a folder.
#pragma once

#include <string>

namespace dl::platform {

// The local application-data folder: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share. Empty when neither is known. No trailing '/'.
std::string local_app_data_folder();

// The Desktop: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs) when it names an existing folder, else ~/Desktop
// when it exists, else the home folder. Empty when the home is unknown.
std::string desktop_folder();

// The home folder from $HOME (absolute paths only); empty when unknown.
std::string home_folder();

// $XDG_CONFIG_HOME when absolute, else $HOME/.config; empty when unknown.
std::string config_home_folder();

}  // namespace dl::platform
