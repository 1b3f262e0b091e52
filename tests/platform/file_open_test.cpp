// The one opener of files by name: a regular file (or a new one, when the
// caller creates) is opened; anything else at the name is refused at once,
// for reading and for writing alike, and nothing is left open.
#include "platform/file_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "temp_dir.h"

namespace crvn::platform {
namespace {

// Each name gets one call to OpenRegularFile. A FIFO with no peer would block a plain open, so an
// opener that waited would hang this test.
TEST(FileOpen, OpensRegularFilesOnlyAndNeverWaits) {
  testing::TempDir dir;
  std::ofstream(dir.file("file.txt"), std::ios::binary) << "x";
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.file("fifo").c_str(), dir.file("link-to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("file.txt").c_str(), dir.file("link-to-file").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  // O_CREAT lets "new file" be made, but "missing folder" still fails with ENOENT because the
  // parent does not exist.
  constexpr int kWrite = O_WRONLY | O_CREAT | O_APPEND;
  struct Case {
    const char* what;
    std::string path;
    int flags;
    OpenState state;
    int err;  // 0: not looked at
  };
  const Case cases[] = {
      {"regular file, read", dir.file("file.txt"), O_RDONLY, OpenState::kOpen, 0},
      {"regular file, write", dir.file("file.txt"), kWrite, OpenState::kOpen, 0},
      {"link to a regular file", dir.file("link-to-file"), kWrite, OpenState::kOpen, 0},
      {"link, not followed", dir.file("link-to-file"), O_RDWR | O_CREAT | O_NOFOLLOW, OpenState::kNotRegular, EINVAL},
      {"new file", dir.file("new.txt"), kWrite, OpenState::kOpen, 0},
      {"missing, not created", dir.file("none.txt"), O_RDONLY, OpenState::kMissing, ENOENT},
      {"missing folder", dir.file("no-folder/new.txt"), kWrite, OpenState::kMissing, ENOENT},
      {"FIFO nobody reads, write", dir.file("fifo"), kWrite, OpenState::kNotRegular, EINVAL},
      {"FIFO nobody writes, read", dir.file("fifo"), O_RDONLY, OpenState::kNotRegular, EINVAL},
      {"link to a FIFO", dir.file("link-to-fifo"), kWrite, OpenState::kNotRegular, EINVAL},
      {"character device", "/dev/null", kWrite, OpenState::kNotRegular, EINVAL},
      {"folder", dir.file("folder"), O_RDONLY, OpenState::kNotRegular, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at -2, so a refusal is seen to set -1 rather than leave the value untouched.
    int fd = -2, err = 0;
    EXPECT_EQ(OpenRegularFile(c.path, c.flags, 0600, &fd, &err), c.state);
    if (c.state == OpenState::kOpen) {
      ASSERT_GE(fd, 0);
      struct stat st {};
      EXPECT_EQ(::fstat(fd, &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      // Every opened descriptor must carry close-on-exec.
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      ::close(fd);
    } else {
      // Refusals report ENOENT, EISDIR for a folder, and EINVAL for other non-regular names,
      // including a link opened with O_NOFOLLOW.
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(err, c.err);
    }
  }
  struct stat st {};
  // lstat looks at the FIFO itself rather than at a target, showing that no case replaced or
  // removed it.
  ASSERT_EQ(::lstat(dir.file("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

}  // namespace
}  // namespace crvn::platform
