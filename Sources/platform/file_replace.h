// Writing a whole file the way every window and settings file is written:
// the new bytes go to a fresh file beside the target, are flushed and then
// renamed over it, so the target always holds either its old or its new
// contents whole. A symbolic link stays a link (the file it leads to is the
// one replaced, also when the link dangles), and an existing file keeps its
// owner, group and permission bits (a file whose owner the writer may not
// give the new file, as a user writing another's file, is left as it was
// with EPERM). The rename would replace a file whatever its own mode
// says (only the folder's counts), so a file its owner protected from
// writing is refused here, as writing into it in place would be.
#pragma once
#include <string>
#include <string_view>

namespace crvn::platform {

// The file a write to path replaces: path with its symbolic links followed
// (relative links against the folder of the link), at most 40 of them; path
// itself when it is no link or the chain does not end.
std::string ReplacedPath(const std::string& path);

// Puts bytes in place of the file at path as described above. A new file
// gets the mode the umask leaves of 0666. An existing file is replaced only
// when the caller may write it (the kernel's access check for the
// effective user) and its mode lets someone write it: a file without any
// write bit is refused also for root, whom the access check lets through
// whatever the mode says, as a protection the user set on purpose (EACCES). False on any failure, with
// the errno value in *err when err is given; the target is then unchanged
// and no temporary file is left.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, int* err = nullptr);

}  // namespace crvn::platform
