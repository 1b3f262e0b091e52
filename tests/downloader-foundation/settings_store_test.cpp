// The settings store: key versus value, raw bytes, case, removal rules,
// opaque key paths, damaged files, and the lock and atomic replacement seen
// from two processes and from a writer that dies mid-write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "downloader_test_home.h"
#include "platform/settings_format.h"
#include "platform/settings_store.h"

namespace {

using dl::platform::SettingsResult;
using dl::platform::SettingsRoot;
using dl::platform::SettingsValue;
using namespace dl::platform;

constexpr SettingsRoot kUser = SettingsRoot::CurrentUser;

SettingsValue Value(uint32_t type, std::string data) { return SettingsValue{type, std::move(data)}; }

class SettingsStoreTest : public ::testing::Test {
 protected:
  dltest::TestHome home_;

  SettingsResult Read(const std::string& key, const std::string& name, SettingsValue& out) {
    return settings_read_value(kUser, key, name, out);
  }
  std::vector<std::string> FilesInRootFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_.root() + "/user")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SettingsStoreTest, DefaultFilesFollowTheEnvironment) {
  EXPECT_EQ(settings_file(kUser), home_.user_settings());
  EXPECT_EQ(settings_file(SettingsRoot::LocalMachine), home_.machine_settings());
  home_.set("DOWNLOADER_USER_SETTINGS", std::nullopt);
  home_.set("DOWNLOADER_MACHINE_SETTINGS", std::nullopt);
  EXPECT_EQ(settings_file(kUser), home_.config_home() + "/Vantorel/settings.reg");
  EXPECT_EQ(settings_file(SettingsRoot::LocalMachine), "/etc/xdg/Vantorel/settings.reg");
  set_settings_file(kUser, home_.root() + "/other.reg");
  EXPECT_EQ(settings_file(kUser), home_.root() + "/other.reg");
  set_settings_file(kUser, "");
  EXPECT_EQ(settings_file(kUser), home_.config_home() + "/Vantorel/settings.reg");
}

TEST_F(SettingsStoreTest, KeyExistsApartFromItsValues) {
  SettingsValue out;
  EXPECT_FALSE(settings_key_exists(kUser, "SOFTWARE\\Vantorel"));
  EXPECT_EQ(Read("SOFTWARE\\Vantorel", "v", out), SettingsResult::NoKey);
  ASSERT_EQ(settings_create_key(kUser, "SOFTWARE\\Vantorel"), SettingsResult::Ok);
  EXPECT_TRUE(settings_key_exists(kUser, "SOFTWARE\\Vantorel"));
  EXPECT_TRUE(settings_key_exists(kUser, "SOFTWARE"));
  EXPECT_TRUE(settings_key_exists(kUser, ""));
  EXPECT_EQ(Read("SOFTWARE\\Vantorel", "v", out), SettingsResult::NoValue);
  ASSERT_EQ(settings_write_value(kUser, "SOFTWARE\\Vantorel", "v", Value(4, "abcd")), SettingsResult::Ok);
  ASSERT_EQ(settings_delete_value(kUser, "SOFTWARE\\Vantorel", "v"), SettingsResult::Ok);
  EXPECT_TRUE(settings_key_exists(kUser, "SOFTWARE\\Vantorel"));
  EXPECT_EQ(Read("SOFTWARE\\Vantorel", "v", out), SettingsResult::NoValue);
  EXPECT_EQ(settings_delete_value(kUser, "SOFTWARE\\Vantorel", "v"), SettingsResult::NoValue);
  EXPECT_EQ(settings_delete_value(kUser, "SOFTWARE\\Other", "v"), SettingsResult::NoKey);
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypeAndRawBytes) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  const std::vector<SettingsValue> values = {
      Value(1, "no terminator"), Value(1, std::string("with\0", 5)), Value(3, allBytes),
      Value(4, ""), Value(0xFFFFFFFFu, "\n[x]=%")};
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = "value" + std::to_string(i);
    ASSERT_EQ(settings_write_value(kUser, "K", name, values[i]), SettingsResult::Ok) << i;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    SettingsValue out;
    ASSERT_EQ(Read("K", "value" + std::to_string(i), out), SettingsResult::Ok);
    EXPECT_EQ(out.type, values[i].type) << i;
    EXPECT_EQ(out.data, values[i].data) << i;
  }
}

TEST_F(SettingsStoreTest, KeysAndNamesIgnoreCaseAndKeepTheirSpelling) {
  ASSERT_EQ(settings_write_value(kUser, "Software\\Vantorel", "Location", Value(1, "a")), SettingsResult::Ok);
  ASSERT_EQ(settings_write_value(kUser, "SOFTWARE\\VANTOREL", "LOCATION", Value(1, "b")), SettingsResult::Ok);
  SettingsValue out;
  ASSERT_EQ(Read("software\\vantorel", "location", out), SettingsResult::Ok);
  EXPECT_EQ(out.data, "b");
  const std::string text = dltest::TestHome::read_file(home_.user_settings());
  EXPECT_NE(text.find("[Software\\Vantorel]"), std::string::npos) << text;
  EXPECT_NE(text.find("Location="), std::string::npos) << text;
  EXPECT_EQ(text.find("LOCATION"), std::string::npos) << text;
}

// Target paths are value names (one resume validator per path): whatever
// path a user chooses must come back exactly after the file is rewritten
// and read again, whatever its bytes mean to the file's own syntax.
TEST_F(SettingsStoreTest, AnyTargetPathIsAValueNameThatReadsBack) {
  const std::string key = "SOFTWARE\\Vantorel\\KV Downloader\\WebServices\\ResumeValidators";
  const std::vector<std::string> paths = {
      "/home/user/my files/part 1.bin",
      " leading and trailing space ",
      "#d",                                   // a line that begins with '#' is a comment
      "# c",
      "#",
      "/tmp/a#b.bin",
      "[SOFTWARE\\Vantorel\\KV Downloader]",  // looks like a key line
      "[bad",
      "/tmp/[draft]/x].bin",
      "/tmp/100%/a%5bb%5d%23%ce.bin",         // text that looks escaped already
      ";not a comment.bin",
      "=starts with equals",
      "a=1:00",
      "C:\\Downloads\\file.bin",
      "line\rbreak",
      "line\nbreak",
      "ends in CR\r",
      "\r\n",
      "/tmp/\xce\xbb\xcf\x80.bin",              // UTF-8
      "/tmp/\xce\xff.bin",                     // not UTF-8
      "WsSettings 1",
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(settings_write_value(kUser, key, paths[i], Value(1, "v" + std::to_string(i))), SettingsResult::Ok)
        << i;
  }
  // Every write above rewrote the whole file; read each name back from it.
  for (size_t i = 0; i < paths.size(); ++i) {
    SettingsValue out;
    ASSERT_EQ(Read(key, paths[i], out), SettingsResult::Ok) << i;
    EXPECT_EQ(out.data, "v" + std::to_string(i)) << i;
  }
  SettingsDocument doc;
  ASSERT_TRUE(parse_settings(dltest::TestHome::read_file(home_.user_settings()), doc));
  SettingsKey* stored = doc.find_key(key);
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->values.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(stored->values[i].name, paths[i]) << i;
}

TEST_F(SettingsStoreTest, RemovalOfAKeyWithSubKeysIsRefused) {
  ASSERT_EQ(settings_create_key(kUser, "A\\B\\C"), SettingsResult::Ok);
  EXPECT_EQ(settings_delete_key(kUser, "A\\B"), SettingsResult::HasSubKeys);
  EXPECT_TRUE(settings_key_exists(kUser, "A\\B\\C"));
  EXPECT_EQ(settings_delete_key(kUser, "a\\b\\c"), SettingsResult::Ok);
  EXPECT_FALSE(settings_key_exists(kUser, "A\\B\\C"));
  EXPECT_TRUE(settings_key_exists(kUser, "A\\B"));  // the parent outlives its child
  EXPECT_EQ(settings_delete_key(kUser, "A\\B\\C"), SettingsResult::NoKey);
  EXPECT_EQ(settings_delete_key(kUser, ""), SettingsResult::Invalid);
  // A sibling whose name extends the key's is not a sub-key.
  ASSERT_EQ(settings_create_key(kUser, "A\\BC"), SettingsResult::Ok);
  EXPECT_EQ(settings_delete_key(kUser, "A\\B"), SettingsResult::Ok);
}

TEST_F(SettingsStoreTest, MalformedKeyPathsAndOversizedDataAreRefused) {
  const std::vector<std::string> paths = {"a\\\\b", "\\a", "a\\", std::string(256, 'k'),
                                          std::string("a\0b", 3), std::string(4097, 'k')};
  for (const std::string& path : paths) {
    SettingsValue out;
    EXPECT_EQ(settings_create_key(kUser, path), SettingsResult::Invalid) << path;
    EXPECT_EQ(Read(path, "v", out), SettingsResult::Invalid) << path;
    EXPECT_FALSE(settings_key_exists(kUser, path)) << path;
  }
  EXPECT_EQ(settings_create_key(kUser, std::string(255, 'k')), SettingsResult::Ok);
  EXPECT_EQ(settings_write_value(kUser, "K", "v", Value(3, std::string(kMaxValueData + 1, 'x'))),
            SettingsResult::Invalid);
  EXPECT_EQ(settings_write_value(kUser, "K", std::string(kMaxValueName + 1, 'n'), Value(3, "")),
            SettingsResult::Invalid);
}

TEST_F(SettingsStoreTest, AChangeThatWouldOutgrowTheFileLimitIsRefused) {
  // Seven values of the largest size (hex doubles them): just under 16 MiB.
  std::string text = "WsSettings 1\n[Big]\n";
  const std::string hex(2 * kMaxValueData, 'b');
  for (int i = 0; i < 7; ++i) text += "v" + std::to_string(i) + "=3:" + hex + "\n";
  dltest::TestHome::write_file(home_.user_settings(), text);
  EXPECT_EQ(settings_write_value(kUser, "Big", "v7", Value(3, std::string(kMaxValueData, 'b'))),
            SettingsResult::Invalid);
  EXPECT_EQ(settings_write_value(kUser, "Small", "v", Value(1, "x")), SettingsResult::Ok);
  SettingsValue out;
  EXPECT_EQ(Read("Big", "v6", out), SettingsResult::Ok);
  EXPECT_EQ(out.data.size(), kMaxValueData);
}

TEST_F(SettingsStoreTest, KeyPathsNeverBecomeFilePaths) {
  const std::string outside = home_.root() + "/escaped";
  for (const std::string& key : {std::string("..\\..\\escaped"), outside, std::string("a/../../escaped")}) {
    ASSERT_EQ(settings_write_value(kUser, key, "v", Value(1, "x")), SettingsResult::Ok) << key;
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_EQ(FilesInRootFolder(), (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
  SettingsValue out;
  EXPECT_EQ(Read(outside, "v", out), SettingsResult::Ok);
}

TEST_F(SettingsStoreTest, QueriesAndRemovalsOfAMissingRootCreateNothing) {
  EXPECT_EQ(settings_delete_key(kUser, "A"), SettingsResult::NoKey);
  EXPECT_EQ(settings_delete_value(kUser, "A", "v"), SettingsResult::NoKey);
  EXPECT_FALSE(settings_key_exists(kUser, "A"));
  EXPECT_FALSE(std::filesystem::exists(home_.root() + "/user"));
}

// Lines that do not parse (a stray line, a damaged key and the values
// under it, a repeated value, a last line cut short) neither stop the
// store from being written nor get lost: every change keeps them as
// comments, and a value they hid does not come back.
TEST_F(SettingsStoreTest, ADamagedFileStaysWritableAndKeepsEveryLine) {
  const std::string damaged =
      "WsSettings 1\n[Good]\nv=1:6f6b00\nv=1:6f6c6400\nthis line is not ours\n[Bad\n=zz:00\n[Good]\nu=1:6";
  dltest::TestHome::write_file(home_.user_settings(), damaged);
  SettingsValue out;
  ASSERT_EQ(Read("Good", "v", out), SettingsResult::Ok);
  EXPECT_EQ(out.data, std::string("ok\0", 3));
  ASSERT_EQ(settings_write_value(kUser, "Good", "w", Value(1, "x")), SettingsResult::Ok);
  ASSERT_EQ(Read("Good", "w", out), SettingsResult::Ok);
  EXPECT_EQ(out.data, "x");
  ASSERT_EQ(settings_delete_value(kUser, "Good", "v"), SettingsResult::Ok);
  EXPECT_EQ(Read("Good", "v", out), SettingsResult::NoValue);  // the repeated line stays a comment
  EXPECT_EQ(Read("Good", "u", out), SettingsResult::NoValue);
  const std::string text = dltest::TestHome::read_file(home_.user_settings());
  for (const char* line : {"v=1:6f6c6400", "this line is not ours", "[Bad", "=zz:00", "u=1:6"})
    EXPECT_NE(text.find(std::string(kUnreadableLineNote) + line + "\n"), std::string::npos) << line << "\n" << text;
  SettingsDocument doc;
  EXPECT_TRUE(parse_settings(text, doc)) << text;
}

// A FIFO (or any file that is not a regular file) at either root's path
// is a store that cannot be read or written: every call answers at once,
// none waits for a writer to come to the FIFO, and the FIFO stays as it is.
TEST_F(SettingsStoreTest, AFifoAtARootIsAStoreThatCannotBeReadOrWritten) {
  for (SettingsRoot root : {SettingsRoot::CurrentUser, SettingsRoot::LocalMachine}) {
    const std::string path = root == kUser ? home_.user_settings() : home_.machine_settings();
    SCOPED_TRACE(path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    SettingsValue out;
    EXPECT_EQ(settings_read_value(root, "K", "v", out), SettingsResult::IoError);
    EXPECT_FALSE(settings_key_exists(root, "K"));
    EXPECT_EQ(settings_write_value(root, "K", "v", Value(1, "x")), SettingsResult::IoError);
    EXPECT_EQ(settings_create_key(root, "K"), SettingsResult::IoError);
    EXPECT_EQ(settings_delete_value(root, "K", "v"), SettingsResult::IoError);
    EXPECT_EQ(settings_delete_key(root, "K"), SettingsResult::IoError);
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

// What sits beside the root file is outside input too: a FIFO where the
// temporary file goes is cleared away, one where the lock goes makes the
// change fail at once.
TEST_F(SettingsStoreTest, AFifoBesideTheRootNeverBlocksAChange) {
  ASSERT_EQ(settings_write_value(kUser, "K", "v", Value(1, "old")), SettingsResult::Ok);
  const std::string temp = home_.user_settings() + ".tmp";
  ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
  ASSERT_EQ(settings_write_value(kUser, "K", "v", Value(1, "new")), SettingsResult::Ok);
  SettingsValue out;
  ASSERT_EQ(Read("K", "v", out), SettingsResult::Ok);
  EXPECT_EQ(out.data, "new");
  EXPECT_FALSE(std::filesystem::exists(temp));

  const std::string lock = home_.user_settings() + ".lock";
  ASSERT_TRUE(std::filesystem::remove(lock));
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
  EXPECT_EQ(settings_write_value(kUser, "K", "v", Value(1, "newer")), SettingsResult::IoError);
  ASSERT_EQ(Read("K", "v", out), SettingsResult::Ok);
  EXPECT_EQ(out.data, "new");
}

// A root file that is a symbolic link (a dotfile kept elsewhere) stays a
// link: the file it leads to takes the change, beside it its lock, and the
// link is not replaced by a file of its own.
TEST_F(SettingsStoreTest, ALinkedRootFileStaysALink) {
  const std::string real = home_.root() + "/kept/real.reg";
  std::filesystem::create_directories(home_.root() + "/kept");
  std::filesystem::create_directories(home_.root() + "/user");
  for (const char* how : {"absolute", "relative", "dangling"}) {
    SCOPED_TRACE(how);
    std::filesystem::remove(real);
    std::filesystem::remove(home_.user_settings());
    if (std::string(how) != "dangling") {
      ASSERT_EQ(settings_write_value(kUser, "Before", "b", Value(1, "1")), SettingsResult::Ok);
      std::filesystem::rename(home_.user_settings(), real);
    }
    std::filesystem::create_symlink(std::string(how) == "relative" ? "../kept/real.reg" : real,
                                    home_.user_settings());
    ASSERT_EQ(settings_write_value(kUser, "K", "v", Value(1, "x")), SettingsResult::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(home_.user_settings()));
    EXPECT_TRUE(std::filesystem::exists(real + ".lock"));
    SettingsDocument doc;
    ASSERT_TRUE(parse_settings(dltest::TestHome::read_file(real), doc));
    EXPECT_NE(doc.find_key("K"), nullptr);
    EXPECT_EQ(doc.find_key("Before") != nullptr, std::string(how) != "dangling");
  }
}

// A writer that holds the root's lock and never lets it go (stopped, or
// on a file system that hangs) makes a change fail rather than wait for
// good.
TEST_F(SettingsStoreTest, ALockHeldForGoodFailsTheChangeInsteadOfWaiting) {
  ASSERT_EQ(settings_write_value(kUser, "K", "v", Value(1, "old")), SettingsResult::Ok);
  const int holder = ::open((home_.user_settings() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(settings_write_value(kUser, "K", "v", Value(1, "new")), SettingsResult::IoError);
  ::close(holder);
  EXPECT_EQ(settings_write_value(kUser, "K", "v", Value(1, "new")), SettingsResult::Ok);
}

TEST_F(SettingsStoreTest, AFileThatIsNotOursReadsAsNothingUseful) {
  dltest::TestHome::write_file(home_.user_settings(), std::string("\x7f" "ELF\0\0\0binary", 13));
  SettingsValue out;
  EXPECT_EQ(Read("ELF", "v", out), SettingsResult::NoKey);
  EXPECT_EQ(settings_create_key(kUser, "A"), SettingsResult::IoError);
}

// Runs body in count child processes at once; true when all exit 0.
template <typename Body>
bool RunInChildren(int count, Body body) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(body(i) ? 0 : 1);
    if (pid < 0) return false;
    children.push_back(pid);
  }
  bool ok = true;
  for (const pid_t pid : children) {
    int status = 0;
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 40;
  ASSERT_TRUE(RunInChildren(2, [](int child) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
      if (settings_write_value(kUser, "Shared\\Key", name, Value(1, name)) != SettingsResult::Ok) return false;
    }
    return true;
  }));
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
      SettingsValue out;
      ASSERT_EQ(Read("Shared\\Key", name, out), SettingsResult::Ok) << name;
      EXPECT_EQ(out.data, name);
    }
  }
}

void DieNow(int stage) {
  if (stage == ::getenv("DL_DIE_AT_STAGE")[0] - '0') _exit(3);
}

TEST_F(SettingsStoreTest, AWriterThatDiesMidWriteLeavesTheOldFileWhole) {
  ASSERT_EQ(settings_write_value(kUser, "K", "old", Value(1, "kept")), SettingsResult::Ok);
  const std::string before = dltest::TestHome::read_file(home_.user_settings());
  for (const char* stage : {"1", "2"}) {
    home_.set("DL_DIE_AT_STAGE", std::string(stage));
    const pid_t pid = ::fork();
    if (pid == 0) {
      set_settings_fault_hook(DieNow);
      settings_write_value(kUser, "K", "new", Value(1, std::string(100000, 'n')));
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the child was to die at stage " << stage;
    EXPECT_EQ(dltest::TestHome::read_file(home_.user_settings()), before) << stage;
  }
  // The next writer is not hindered by what the dead one left behind.
  ASSERT_EQ(settings_write_value(kUser, "K", "new", Value(1, "n")), SettingsResult::Ok);
  SettingsValue out;
  ASSERT_EQ(Read("K", "old", out), SettingsResult::Ok);
  EXPECT_EQ(out.data, "kept");
  EXPECT_EQ(FilesInRootFolder(), (std::vector<std::string>{"settings.reg", "settings.reg.lock"}));
}

}  // namespace
