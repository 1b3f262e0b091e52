// The windows' whole-file reader: a regular file is read to its end, and a
// name that leads to anything else (a FIFO nobody writes, a device, a
// folder) is refused at once, never waited on.
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace crvn::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileRead, ReadsRegularFilesAndRefusesEverythingElseWithoutWaiting) {
  testing::TempDir dir;
  std::ofstream(dir.file("table.txt"), std::ios::binary) << "14,99\r\n";
  std::ofstream(dir.file("big.txt"), std::ios::binary) << std::string(65, 'x');
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.file("fifo"), dir.file("link-to-fifo"));
  fs::create_directory(dir.file("folder"));
  struct Case {
    const char* what;
    std::string path;
    FileReadState state;
    int err;  // 0: not looked at
    const char* bytes;
  };
  const Case cases[] = {
      {"regular file", dir.file("table.txt"), FileReadState::kRead, 0, "14,99\r\n"},
      {"missing", dir.file("none.txt"), FileReadState::kMissing, ENOENT, nullptr},
      {"missing folder", dir.file("table.txt/x"), FileReadState::kMissing, ENOTDIR, nullptr},
      {"FIFO nobody writes", dir.file("fifo"), FileReadState::kNotRegular, EINVAL, nullptr},
      {"link to a FIFO", dir.file("link-to-fifo"), FileReadState::kNotRegular, EINVAL, nullptr},
      {"character device", "/dev/zero", FileReadState::kNotRegular, EINVAL, nullptr},
      {"folder", dir.file("folder"), FileReadState::kNotRegular, EISDIR, nullptr},
      {"larger than the bound", dir.file("big.txt"), FileReadState::kTooLarge, EFBIG, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "kept";
    int err = 0;
    EXPECT_EQ(ReadRegularFile(c.path, 64, &out, &err), c.state);
    if (c.err != 0) {
      EXPECT_EQ(err, c.err);
    }
    EXPECT_EQ(out, c.bytes ? c.bytes : "kept") << "left as it was unless read";
  }
}

TEST(FileRead, AFileWhoseSizeSaysZeroIsReadToItsEnd) {
  // Files in /proc report 0 bytes and hold text.
  std::string out;
  ASSERT_EQ(ReadRegularFile("/proc/self/status", 1 << 20, &out), FileReadState::kRead);
  EXPECT_NE(out.find("Pid:"), std::string::npos);
  EXPECT_EQ(ReadRegularFile("/proc/self/status", 8, &out), FileReadState::kTooLarge);
}

}  // namespace
}  // namespace crvn::platform
