// The settings store: roots, reads, and changes made under the root's lock
// and written atomically (temporary file, fsync, rename, fsync of the
// folder). A root whose file has lines that do not parse is still read (the
// lines that parse) and written: the lines it could not read are kept as
// comments, so a damaged or hand-edited file is never silently cut down. A
// file that is not a store of ours is read but never written over.
#include "platform/settings_store.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/known_folders.h"
#include "platform/settings_format.h"

namespace dl::platform {
namespace {

constexpr char kSettingsFolder[] = "Vantorel";
constexpr char kSettingsFileName[] = "settings.reg";
constexpr char kMachineFolder[] = "/etc/xdg";

std::mutex g_overrideMutex;
std::string g_overrides[2];
std::atomic<SettingsFaultHook> g_faultHook{nullptr};

// The wait for a root's lock: this many tries, this far apart (2 s in all).
constexpr int kLockTries = 200;
constexpr long kLockPauseNs = 10 * 1000 * 1000;

int root_index(SettingsRoot root) { return root == SettingsRoot::CurrentUser ? 0 : 1; }

std::string env_path(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Closes a descriptor when leaving scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Creates the folders of path that are missing (the settings file's own
// folder, never anything derived from a key).
bool make_folders(const std::string& folder, mode_t mode) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::string parent = folder_of(folder);
  if (parent != folder && !make_folders(parent, mode)) return false;
  return ::mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

enum class ReadOutcome { Ok, Missing, Error };

// A root's text. Anything but a regular file at the path (a FIFO, a
// device, a folder) is a root that cannot be read; it is opened without
// waiting, so it never blocks the program.
ReadOutcome read_text(const std::string& path, std::string& text) {
  text.clear();
  if (path.empty()) return ReadOutcome::Error;
  Fd file(open_regular_file(path, O_RDONLY));
  if (file.fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Error;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadOutcome::Error;
    if (n == 0) return ReadOutcome::Ok;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsFile) return ReadOutcome::Ok;  // the parser flags it
  }
}

// Reads a root for a query. Error: the file exists but cannot be read.
ReadOutcome load(SettingsRoot root, SettingsDocument& doc) {
  std::string text;
  const ReadOutcome outcome = read_text(settings_file(root), text);
  doc.keys.clear();
  if (outcome == ReadOutcome::Ok) parse_settings(text, doc);
  return outcome;
}

// Takes the root's lock. Writers hold it for one read-modify-write, so a
// lock that stays taken for seconds belongs to a writer that is stuck
// (stopped, or on a file system that hangs): the change fails then rather
// than keep the program waiting with no end.
bool take_lock(int fd) {
  for (int tries = 0; tries < kLockTries; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const struct timespec pause = {0, kLockPauseNs};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

// One change of a root: lock, read, change, write. With create false, a
// root without a file is changed in memory only (a removal then finds
// nothing) and nothing is created on disk. A root file that is a link is
// written through it: the file it leads to is replaced, and locked.
SettingsResult modify(SettingsRoot root, bool create,
                      const std::function<SettingsResult(SettingsDocument&)>& change) {
  const std::string named = settings_file(root);
  if (named.empty()) return SettingsResult::IoError;
  const std::string path = replaced_path(named);
  const bool user = root == SettingsRoot::CurrentUser;
  SettingsDocument doc;
  std::string oldText;
  if (!create) {
    if (read_text(path, oldText) == ReadOutcome::Missing) return change(doc);
  } else if (!make_folders(folder_of(path), user ? 0700 : 0755)) {
    return SettingsResult::IoError;
  }
  Fd lock(open_regular_file(path + ".lock", O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
  if (lock.fd < 0 || !take_lock(lock.fd)) return SettingsResult::IoError;
  const ReadOutcome outcome = read_text(path, oldText);
  if (outcome == ReadOutcome::Error) return SettingsResult::IoError;
  if (outcome == ReadOutcome::Ok) {
    // Lines it cannot read are kept (as comments) and the root stays
    // writable; a file that is not a store of ours is never written over.
    parse_settings(oldText, doc);
    if (!doc.writable) return SettingsResult::IoError;
  }
  const SettingsResult result = change(doc);
  if (result != SettingsResult::Ok) return result;
  const std::string newText = serialize_settings(doc);
  // A file the parser would refuse to read back is not written.
  if (newText.size() > kMaxSettingsFile) return SettingsResult::Invalid;
  if (outcome == ReadOutcome::Ok && newText == oldText) return SettingsResult::Ok;
  return replace_file_contents(path, newText, user ? 0600 : 0644, true, g_faultHook.load())
             ? SettingsResult::Ok
             : SettingsResult::IoError;
}

}  // namespace

std::string settings_file(SettingsRoot root) {
  {
    std::lock_guard<std::mutex> guard(g_overrideMutex);
    const std::string& override = g_overrides[root_index(root)];
    if (!override.empty()) return override;
  }
  if (root == SettingsRoot::CurrentUser) {
    std::string path = env_path("DOWNLOADER_USER_SETTINGS");
    if (!path.empty()) return path;
    const std::string config = config_home_folder();
    if (config.empty()) return std::string();
    return config + "/" + kSettingsFolder + "/" + kSettingsFileName;
  }
  std::string path = env_path("DOWNLOADER_MACHINE_SETTINGS");
  if (!path.empty()) return path;
  return std::string(kMachineFolder) + "/" + kSettingsFolder + "/" + kSettingsFileName;
}

void set_settings_file(SettingsRoot root, const std::string& path) {
  std::lock_guard<std::mutex> guard(g_overrideMutex);
  g_overrides[root_index(root)] = path;
}

void set_settings_fault_hook(SettingsFaultHook hook) { g_faultHook.store(hook); }

bool settings_key_exists(SettingsRoot root, const std::string& key) {
  if (!valid_key_path(key)) return false;
  SettingsDocument doc;
  if (load(root, doc) == ReadOutcome::Error) return false;
  return doc.key_exists(key);
}

SettingsResult settings_read_value(SettingsRoot root, const std::string& key,
                                   const std::string& name, SettingsValue& out) {
  if (!valid_key_path(key) || !valid_value_name(name)) return SettingsResult::Invalid;
  SettingsDocument doc;
  if (load(root, doc) == ReadOutcome::Error) return SettingsResult::IoError;
  if (!doc.key_exists(key)) return SettingsResult::NoKey;
  SettingsKey* stored = doc.find_key(key);
  SettingsEntry* entry = stored != nullptr ? find_entry(*stored, name) : nullptr;
  if (entry == nullptr) return SettingsResult::NoValue;
  out.type = entry->type;
  out.data = entry->data;
  return SettingsResult::Ok;
}

SettingsResult settings_create_key(SettingsRoot root, const std::string& key) {
  if (!valid_key_path(key)) return SettingsResult::Invalid;
  if (key.empty()) return SettingsResult::Ok;  // the root always exists
  return modify(root, true, [&](SettingsDocument& doc) {
    doc.add_key(key);
    return SettingsResult::Ok;
  });
}

SettingsResult settings_write_value(SettingsRoot root, const std::string& key,
                                    const std::string& name, const SettingsValue& value) {
  if (!valid_key_path(key) || !valid_value_name(name) || value.data.size() > kMaxValueData) {
    return SettingsResult::Invalid;
  }
  return modify(root, true, [&](SettingsDocument& doc) {
    SettingsKey& stored = doc.add_key(key);
    if (SettingsEntry* entry = find_entry(stored, name)) {
      entry->type = value.type;
      entry->data = value.data;
    } else {
      stored.values.push_back(SettingsEntry{name, value.type, value.data});
    }
    return SettingsResult::Ok;
  });
}

SettingsResult settings_delete_value(SettingsRoot root, const std::string& key,
                                     const std::string& name) {
  if (!valid_key_path(key) || !valid_value_name(name)) return SettingsResult::Invalid;
  return modify(root, false, [&](SettingsDocument& doc) {
    if (!doc.key_exists(key)) return SettingsResult::NoKey;
    SettingsKey* stored = doc.find_key(key);
    if (stored == nullptr) return SettingsResult::NoValue;
    for (auto it = stored->values.begin(); it != stored->values.end(); ++it) {
      if (equals_no_case(it->name, name)) {
        stored->values.erase(it);
        return SettingsResult::Ok;
      }
    }
    return SettingsResult::NoValue;
  });
}

SettingsResult settings_delete_key(SettingsRoot root, const std::string& key) {
  if (key.empty() || !valid_key_path(key)) return SettingsResult::Invalid;
  return modify(root, false, [&](SettingsDocument& doc) {
    if (!doc.key_exists(key)) return SettingsResult::NoKey;
    if (doc.has_sub_keys(key)) return SettingsResult::HasSubKeys;
    doc.remove_key(key);
    return SettingsResult::Ok;
  });
}

}  // namespace dl::platform
