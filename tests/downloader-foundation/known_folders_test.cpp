// Known folders from the XDG variables and the user-dirs file; nothing is
// created.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "downloader_test_home.h"
#include "platform/known_folders.h"

namespace {

using namespace dl::platform;

class KnownFoldersTest : public ::testing::Test {
 protected:
  // UserDirs writes the given text as user-dirs.dirs in the test home's config folder.
  void UserDirs(const std::string& text) {
    dltest::TestHome::write_file(home_.config_home() + "/user-dirs.dirs", text);
  }
  dltest::TestHome home_;
};

// An absolute XDG_DATA_HOME is used with its trailing slash removed. A relative or empty one falls
// back to HOME/.local/share. Without HOME the result is empty. The last check shows that asking
// for the folder creates nothing.
TEST_F(KnownFoldersTest, LocalApplicationData) {
  EXPECT_EQ(local_app_data_folder(), home_.data_home());
  home_.set("XDG_DATA_HOME", std::string("/srv/data/"));
  EXPECT_EQ(local_app_data_folder(), "/srv/data");
  home_.set("XDG_DATA_HOME", std::string("relative"));
  EXPECT_EQ(local_app_data_folder(), home_.home() + "/.local/share");
  home_.set("XDG_DATA_HOME", std::string(""));
  EXPECT_EQ(local_app_data_folder(), home_.home() + "/.local/share");
  home_.set("HOME", std::nullopt);
  EXPECT_EQ(local_app_data_folder(), "");
  EXPECT_FALSE(std::filesystem::exists(home_.data_home()));
}

// A user-dirs entry is used only if its folder exists. Otherwise the Desktop folder under home is
// used if present, and home itself last.
TEST_F(KnownFoldersTest, DesktopFallsBackFromUserDirsToDesktopToHome) {
  EXPECT_EQ(desktop_folder(), home_.home());
  std::filesystem::create_directories(home_.home() + "/Desktop");
  EXPECT_EQ(desktop_folder(), home_.home() + "/Desktop");
  std::filesystem::create_directories(home_.home() + "/Bureau");
  UserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  EXPECT_EQ(desktop_folder(), home_.home() + "/Bureau");
  UserDirs("XDG_DESKTOP_DIR=\"$HOME/Missing\"\n");
  EXPECT_EQ(desktop_folder(), home_.home() + "/Desktop");  // a folder that is not there is skipped
  home_.set("HOME", std::nullopt);
  EXPECT_EQ(desktop_folder(), "");
}

// No Desktop folder is created in this test, so every rejected line leads to home. An empty
// expected value stands for home in the table.
TEST_F(KnownFoldersTest, UserDirsLinesTable) {
  std::filesystem::create_directories(home_.home() + "/My \"Desk\"");
  std::filesystem::create_directories(home_.root() + "/abs");
  struct Row {
    std::string text;
    std::string expected;  // relative to home unless it starts with '/'
  };
  const std::vector<Row> rows = {
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"" + home_.root() + "/abs/\"\n", home_.root() + "/abs"},
      {"  XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", "My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", ""},
      {"XDG_DESKTOP_DIR=\"relative/abs\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOMEabs\"\n", ""},
      {"XDG_DESKTOP_DIR=\"" + home_.root() + "/abs\n", ""},  // unclosed quote
      {"XDG_DESKTOP_DIR=" + home_.root() + "/abs\n", ""},    // unquoted
      {"XDG_DOWNLOAD_DIR=\"" + home_.root() + "/abs\"\n", ""},
      {"#XDG_DESKTOP_DIR=\"" + home_.root() + "/abs\"\n", ""},
      {std::string("\0\xff\n", 3), ""},
  };
  for (const Row& row : rows) {
    UserDirs(row.text);
    // The expected path is home for an empty value, taken as it is when it starts with '/', and
    // otherwise taken as relative to home.
    const std::string expected =
        row.expected.empty() ? home_.home() : row.expected[0] == '/' ? row.expected : home_.home() + "/" + row.expected;
    EXPECT_EQ(desktop_folder(), expected) << row.text;
  }
}

// An endless device or a FIFO in place of the user-dirs file is not read
// (nor waited on): the Desktop falls back as without the file.
TEST_F(KnownFoldersTest, AUserDirsFileThatIsNoRegularFileIsNotRead) {
  const std::string path = home_.config_home() + "/user-dirs.dirs";
  std::filesystem::create_directories(home_.config_home());
  // A symlink to /dev/zero would never reach its end when read. Opening a FIFO for reading would
  // block with no writer. Both cases must give home, as if there were no file.
  for (const char* kind : {"device", "fifo"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(path);
    if (std::string(kind) == "device") {
      std::filesystem::create_symlink("/dev/zero", path);
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    EXPECT_EQ(desktop_folder(), home_.home());
  }
}

// Setting XDG_CONFIG_HOME moves both the config folder and the user-dirs file that is read.
TEST_F(KnownFoldersTest, UserDirsFileFollowsXdgConfigHome) {
  std::filesystem::create_directories(home_.root() + "/elsewhere-desk");
  home_.set("XDG_CONFIG_HOME", home_.root() + "/cfg");
  dltest::TestHome::write_file(home_.root() + "/cfg/user-dirs.dirs",
                               "XDG_DESKTOP_DIR=\"" + home_.root() + "/elsewhere-desk\"\n");
  EXPECT_EQ(config_home_folder(), home_.root() + "/cfg");
  EXPECT_EQ(desktop_folder(), home_.root() + "/elsewhere-desk");
}

}  // namespace
