// Whole-file replacement as every window writes its files: through
// symbolic links of every shape, keeping the target's owner and mode, refusing a file
// the user may not write, and leaving the old file and no temporary behind
// when it fails.
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace crvn::platform {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

size_t EntriesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(FileReplace, WritesThroughEveryKindOfLinkAndKeepsTheTargetsMode) {
  struct Case {
    const char* what;
    const char* link;  // what "table.txt" links to; nullptr: a plain file
    bool target_exists;
  };
  const Case cases[] = {
      {"plain file", nullptr, true},
      {"relative link", "shared/real.txt", true},
      {"absolute link", "<abs>", true},
      {"link to a link", "hop.txt", true},
      {"dangling link", "shared/real.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    fs::create_directory(dir.file("shared"));
    const std::string real = dir.file("shared/real.txt");
    const std::string path = dir.file("table.txt");
    if (c.target_exists) Put(c.link ? real : path, "old", 0640);
    if (c.link != nullptr) {
      const std::string link = c.link == std::string("<abs>") ? real : c.link;
      if (link == "hop.txt") fs::create_symlink("shared/real.txt", dir.file("hop.txt"));
      fs::create_symlink(link, path);
    }
    const mode_t old_mask = ::umask(022);
    int err = 0;
    EXPECT_TRUE(ReplaceFileContents(path, "new", &err)) << err;
    ::umask(old_mask);
    const std::string written = c.link ? real : path;
    EXPECT_EQ(Slurp(written), "new");
    EXPECT_EQ(ModeOf(written), c.target_exists ? 0640u : 0644u);
    EXPECT_EQ(c.link != nullptr, fs::is_symlink(path)) << "a link stays a link";
    EXPECT_EQ(EntriesIn(dir.file("shared")), c.link ? 1u : 0u) << "no temporary file left";
  }
}

TEST(FileReplace, AFailureLeavesTheOldFileAndNoTemporary) {
  testing::TempDir dir;
  const std::string folder = dir.file("a-folder");
  fs::create_directory(folder);
  int err = 0;
  EXPECT_FALSE(ReplaceFileContents(folder, "x", &err));
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(ReplaceFileContents(dir.file("missing/file.txt"), "x", &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(FileReplace, AFileTheUserMayNotWriteIsRefusedAndLeftAsItWas) {
  // No write bit at all: refused by the kernel's access check for a user,
  // and by the mode itself for root, whom that check lets through.
  for (const bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "the file itself");
    testing::TempDir dir;
    const std::string real = dir.file("real.prm");
    Put(real, "old", 0444);
    const std::string path = through_link ? dir.file("link.prm") : real;
    if (through_link) fs::create_symlink("real.prm", path);
    int err = 0;
    EXPECT_FALSE(ReplaceFileContents(path, "new", &err));
    EXPECT_EQ(err, EACCES);
    EXPECT_EQ(Slurp(real), "old");
    EXPECT_EQ(ModeOf(real), 0444u);
    EXPECT_EQ(EntriesIn(dir.path()), through_link ? 2u : 1u) << "no temporary file left";
  }
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs body in a forked child that has dropped to the unprivileged
// "nobody"; gives the child's exit status (2 when it could not drop).
int AsNobody(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Identity {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Identity& o) const { return uid == o.uid && gid == o.gid && mode == o.mode; }
};

Identity IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

TEST(FileReplace, AnotherUsersFileInASharedFolderIsRefused) {
  // The rename needs only the folder's permission: the file's owner set
  // 0644, and a user who may write into the folder still may not replace
  // it. Made as root, written as the unprivileged "nobody".
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.file("shared.prm");
  Put(path, "old", 0644);
  const int status = AsNobody([&] {
    int err = 0;
    const bool replaced = ReplaceFileContents(path, "new", &err);
    return replaced ? 1 : (err == EACCES ? 0 : 3);
  });
  EXPECT_EQ(status, 0) << "1: replaced, 2: could not become nobody, 3: another error";
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(FileReplace, RootReplacingAnotherUsersFileKeepsItsOwnerGroupAndMode) {
  // A sticky shared folder, files that "nobody" made with its own modes
  // (set-id bits among them, which a change of owner would clear); root
  // writes over them, and nobody can still read and write its files.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to write another user's file";
  const mode_t modes[] = {0640, 0600, 0664, 02660};
  for (const mode_t mode : modes) {
    SCOPED_TRACE(mode);
    testing::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string path = dir.file("nob.prm");
    ASSERT_EQ(AsNobody([&] {
                std::ofstream(path, std::ios::binary) << "old";
                return ::chmod(path.c_str(), mode) == 0 ? 0 : 3;
              }),
              0);
    const Identity before = IdentityOf(path);
    ASSERT_EQ(before.uid, kNobody);
    int err = 0;
    EXPECT_TRUE(ReplaceFileContents(path, "new", &err)) << err;
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_TRUE(IdentityOf(path) == before);
    EXPECT_EQ(AsNobody([&] { return Slurp(path) == "new" ? 0 : 3; }), 0) << "its owner reads it";
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no temporary file left";
  }
}

TEST(FileReplace, AFileWhoseOwnerTheWriterCannotKeepIsLeftAsItWas) {
  // Root's file, writable by all, in a folder all may write: nobody may
  // write it, but the new file could not be given root as owner, so it is
  // not replaced at all.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  testing::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.file("open.prm");
  Put(path, "old", 0666);
  const Identity before = IdentityOf(path);
  const int status = AsNobody([&] {
    int err = 0;
    const bool replaced = ReplaceFileContents(path, "new", &err);
    return replaced ? 1 : (err == EPERM ? 0 : 3);
  });
  EXPECT_EQ(status, 0) << "1: replaced, 2: could not become nobody, 3: another error";
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_TRUE(IdentityOf(path) == before);
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no temporary file left";
}

}  // namespace
}  // namespace crvn::platform
