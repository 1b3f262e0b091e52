// Opening and replacing the program's own files without ever waiting on
// what sits at their paths. A path is outside input: a FIFO, a device or a
// socket in place of a file would block an open (a FIFO until a peer comes)
// or take writes that go nowhere, so every file the program reads or
// writes is opened with O_NONBLOCK and used only when it is a regular file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace dl::platform {

// Opens path with flags (O_CREAT among them creates it with mode) without
// waiting, and keeps it only when it is a regular file; O_NONBLOCK is
// cleared again on the descriptor returned. A folder fails with EISDIR,
// any other kind of file with EINVAL (a FIFO without a reader may already
// fail the open with ENXIO). -1 with errno set.
int open_regular_file(const std::string& path, int flags, mode_t mode = 0666);

// The file a write to path replaces: path with its symbolic links followed
// (a relative link against the folder of the link), at most 40 of them;
// path itself when it is no link or the chain does not end.
std::string replaced_path(const std::string& path);

// The folder part of path ("." when it has none, "/" for the root).
std::string folder_of(const std::string& path);

// Puts text in place of the file at path: written to a temporary file
// beside the file that a write to path replaces (replaced_path, so a link
// stays a link), flushed, then renamed over it, and the folder flushed;
// the file holds either its old or its new contents whole. A sole writer
// (one that holds the path's lock) uses "<file>.tmp" and first removes
// whatever sits there (left by a writer that died); any other writer uses
// a name of its own, "<file>.tmp.<pid>.<n>". An existing file keeps its
// permission bits; a new one gets mode. A file that is there but is not a
// regular file is refused (EINVAL). hook, when given, is called with 1
// after half of the text is written and with 2 before the rename. False
// with errno set on any failure; the file is then unchanged and no
// temporary file is left.
bool replace_file_contents(const std::string& path, std::string_view text, mode_t mode, bool sole_writer,
                           void (*hook)(int stage) = nullptr);

}  // namespace dl::platform
