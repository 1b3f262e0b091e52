// Finding a file of the host folder by a name compared without regard to case.
#include "forms/cutting/host_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>

#include "platform/host_folder.h"

namespace crvn::forms {

std::string HostFileCaseBlind(const std::string& name) {
  const std::string folder = platform::host_folder();
  const std::string exact = folder + name;
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return exact;
  std::string found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (::strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    // Several spellings: the first in byte order, so the choice is stable.
    if (found.empty() || found > entry->d_name) found = entry->d_name;
  }
  return found.empty() ? exact : folder + found;
}

}  // namespace crvn::forms
