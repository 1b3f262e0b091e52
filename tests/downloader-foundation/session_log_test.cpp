// The session log: where it goes, its exact lines while the library log is
// off, its bare header while it is on, and no log at all when the folder is
// missing or the application-data folder is unknown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "downloader_test_home.h"
#include "wshttp/session_log.h"
#include "wshttp/ws_files.h"

namespace {

// This is the separator line of 48 dashes that follows each log header.
const std::string kSep = std::string(48, '-') + "\n";

// TearDown clears the library log, so no later test keeps a pointer to a WsLog that belonged to an
// earlier test.
class SessionLogTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLibraryLog(nullptr); }
  std::string MakerFolder() const { return home_.data_home() + "/Vantorel"; }
  dltest::TestHome home_;
};

// Passing true appends the fixed subfolder to the application-data folder. The log file lives
// inside that subfolder, and resolving the path does not create the subfolder.
TEST_F(SessionLogTest, PathIsInTheMakersFolderOfLocalApplicationData) {
  EXPECT_EQ(GetLocalAppDataFolder(false), home_.data_home());
  EXPECT_EQ(GetLocalAppDataFolder(true), MakerFolder());
  EXPECT_EQ(GetSessionLogPath(), MakerFolder() + "/webservices.log");
  EXPECT_FALSE(std::filesystem::exists(MakerFolder()));  // nothing is created
}

// The earlier session's line is gone, so starting the log replaces the old content. Status codes
// are written tab-indented, and each error is followed by a blank line.
TEST_F(SessionLogTest, StatusCodesAndErrorsWhileTheLibraryLogIsOff) {
  std::filesystem::create_directories(MakerFolder());
  dltest::TestHome::write_file(GetSessionLogPath(), "lines of an earlier session\n");
  WsLog log(GetSessionLogPath());
  StartSessionLog(log);
  LogSessionStatusCode(log, 407);
  LogSessionStatusCode(log, 200);
  ReportSessionError(log, "Failed to send the request: 0x2EFD");
  ReportSessionError(log, "Invalid content type.");
  log.Close();
  EXPECT_EQ(dltest::TestHome::read_file(GetSessionLogPath()),
            "Connection Information\n" + kSep +
                "\tStatus Code: 407\n"
                "\tStatus Code: 200\n"
                "Failed to send the request: 0x2EFD\n\n"
                "Invalid content type.\n\n");
}

// While a library log is set, the session log gets only its header. The status code and the
// "**ERROR: " line go to the library log, with no blank line after the error.
TEST_F(SessionLogTest, WhileTheLibraryLogIsOnOnlyTheHeader) {
  std::filesystem::create_directories(MakerFolder());
  WsLog library(home_.root() + "/library.log");
  library.SetEnabled(true);
  library.Start("WsHttp Library");
  SetLibraryLog(&library);
  WsLog session(GetSessionLogPath());
  StartSessionLog(session);
  LogSessionStatusCode(session, 404);
  ReportSessionError(session, "Could not open the request: 0x2EE7");
  session.Close();
  SetLibraryLog(nullptr);
  library.Close();
  EXPECT_EQ(dltest::TestHome::read_file(GetSessionLogPath()), "Connection Information\n" + kSep);
  EXPECT_EQ(dltest::TestHome::read_file(home_.root() + "/library.log"),
            "WsHttp Library\n" + kSep + "\tStatus Code: 404\n**ERROR: Could not open the request: 0x2EE7\n");
}

// Without the subfolder, no log file is written, and the subfolder is not created either.
TEST_F(SessionLogTest, NoMakerFolderNoSessionLog) {
  WsLog log(GetSessionLogPath());
  StartSessionLog(log);
  ReportSessionError(log, "Invalid content type.");
  log.Close();
  EXPECT_FALSE(std::filesystem::exists(MakerFolder()));
  EXPECT_FALSE(std::filesystem::exists(GetSessionLogPath()));
}

// With neither HOME nor an absolute XDG_DATA_HOME, the path stays empty rather than falling back
// to the root. A log built on the empty path then fails to open.
TEST_F(SessionLogTest, UnknownApplicationDataFolderGivesNoPathAtAll) {
  home_.set("HOME", std::nullopt);
  home_.set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(GetLocalAppDataFolder(true), "");
  EXPECT_EQ(GetSessionLogPath(), "");  // never "/webservices.log"
  WsLog log(GetSessionLogPath());
  EXPECT_FALSE(log.Open());
  home_.set("XDG_DATA_HOME", std::string("relative/data"));  // not absolute: ignored
  EXPECT_EQ(GetSessionLogPath(), "");
}

// FileExists is true for a folder and false for an empty path. RemoveFile fails both for a missing
// path and for a folder.
TEST_F(SessionLogTest, FileHelpers) {
  const std::string file = home_.root() + "/f.bin";
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(FileExists(home_.root()));  // a folder counts
  dltest::TestHome::write_file(file, "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(RemoveFile(home_.root() + "/missing"));
  EXPECT_FALSE(RemoveFile(home_.home()));  // not a file
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(FileExists(file));
}

}  // namespace
