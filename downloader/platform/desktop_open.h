// Opening a file with its default application and showing a folder, through
// xdg-open started with an argument vector. The file manager's D-Bus call
// (org.freedesktop.FileManager1.ShowItems) lives with the Qt view; this is
// its fallback and the file URI it passes.
#pragma once

#include <string>

namespace dl::platform {

// "file://" and the absolute path with every byte outside the unreserved
// set and '/' percent-encoded.
std::string file_uri(const std::string& path);

// The folder that holds path ("/" for a file at the root, "." for a bare name).
std::string parent_folder(const std::string& path);

// Starts "xdg-open" on the file (as a file URI, so no path can pass for an
// option); false when it could not be started.
bool open_with_default_application(const std::string& path);

// Starts "xdg-open" on the folder that holds path.
bool open_containing_folder(const std::string& path);

}  // namespace dl::platform
