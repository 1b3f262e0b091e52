// The real Downloader program on a desktop of its own (Xvfb, openbox and an
// X tray): hiding and minimising put the window into the notification area
// while the download goes on, a click on the icon brings the window back
// and removes the icon; and the end of the session while an error message
// or the connect question is open reports the run as not complete.
#include <gtest/gtest.h>

#include <memory>

#include "app/download_record.h"
#include "app/build_target.h"
#include "app/string_table.h"
#include "downloader_test_home.h"
#include "http_test_server.h"
#include "program_runner.h"
#include "x_desktop.h"

namespace {

using dltest::kFile;

class ProgramDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop_ = new dltest::XDesktop(); }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  void SetUp() override {
    if (::access(dltest::ProgramPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no program";
    if (!desktop_->unavailable().empty()) GTEST_SKIP() << desktop_->unavailable();
    home_ = std::make_unique<dltest::TestHome>();
    home_->unset_proxies();
    home_->set("DISPLAY", desktop_->display());
    // Under the leak checker: the session bus library that Qt's X platform
    // loads keeps a buffer for the life of the process.
    const std::string suppressions = home_->home() + "/leaks.supp";
    dltest::TestHome::write_file(suppressions, "leak:libdbus-1.so\n");
    home_->set("LSAN_OPTIONS", "suppressions=" + suppressions);
    target_ = dltest::PrepareRun(*home_, server_, "xcb");
  }

  void TearDown() override {
    if (pid_ > 0) dltest::WaitForExit(pid_, 0);
  }

  // Starts the program and waits for its dialog; the dialog's window id.
  std::string StartAndWaitForDialog() {
    pid_ = dltest::StartProgram(dltest::ProgramPath());
    std::string window;
    EXPECT_TRUE(dltest::WaitUntil([&] { return !(window = desktop_->VisibleWindow(Title())).empty(); }, 20000));
    return window;
  }

  static std::string Title() { return downloader::LoadResourceString(downloader::kStrTargetTitle); }

  // Waits for the dialog hidden in the notification area, with one icon
  // shown and the process alive.
  void ExpectHiddenWithIcon() {
    EXPECT_TRUE(dltest::WaitUntil([&] { return desktop_->TrayIcons().size() == 1; }, 10000)) << "no icon";
    EXPECT_TRUE(desktop_->VisibleWindow(Title()).empty()) << "the window is still shown";
    EXPECT_TRUE(dltest::IsRunning(pid_)) << "the program ended";
  }

  // Clicks the icon; the window comes back and the icon goes.
  void RestoreFromIcon() {
    const std::vector<dltest::XDesktop::Icon> icons = desktop_->TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    desktop_->Click(icons[0].x + icons[0].width / 2, icons[0].y + icons[0].height / 2);
    EXPECT_TRUE(dltest::WaitUntil([&] { return !desktop_->VisibleWindow(Title()).empty(); }, 10000))
        << "the window did not come back";
    EXPECT_TRUE(dltest::WaitUntil([&] { return desktop_->TrayIcons().empty(); }, 10000)) << "the icon stayed";
  }

  static dltest::XDesktop* desktop_;
  http_test::HttpTestServer server_;
  std::unique_ptr<dltest::TestHome> home_;
  std::string target_;
  pid_t pid_ = -1;
};

dltest::XDesktop* ProgramDesktopTest::desktop_ = nullptr;

TEST_F(ProgramDesktopTest, HideAndMinimiseKeepTheDownloadGoingInTheNotificationArea) {
  // Far more than the test can fetch at this rate, however slow the machine:
  // the download is still going when the session ends.
  const uint64_t size = uint64_t{1} << 30;
  server_.set_scenario(kFile, "size=" + std::to_string(size) + " throttle=2000000");
  const std::string window = StartAndWaitForDialog();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(desktop_->TrayIcons().empty());
  // One size, as the dialog's resource has it: no resize handle.
  EXPECT_TRUE(desktop_->OneSize(window));
  const std::pair<int, int> place = desktop_->Where(window);
  // Shown again where it was hidden, not lower and to the right.
  const auto back_in_place = [&] {
    std::pair<int, int> now;
    const bool same = dltest::WaitUntil(
        [&] { return (now = desktop_->Where(desktop_->VisibleWindow(Title()))) == place; }, 5000);
    EXPECT_TRUE(same) << "at " << now.first << "," << now.second << ", was at " << place.first << "," << place.second;
  };

  // The Hide button: the focus starts on Pause, Hide is the one before it.
  desktop_->Keys(window, {"shift+Tab", "space"});
  ExpectHiddenWithIcon();
  const uint64_t at_hide = dltest::FileSize(target_);
  EXPECT_TRUE(dltest::WaitUntil([&] { return dltest::FileSize(target_) > at_hide + (1u << 20); }, 10000))
      << "the download stopped when hidden";
  RestoreFromIcon();
  back_in_place();

  // The window manager's minimise does the same.
  desktop_->Minimize(desktop_->VisibleWindow(Title()));
  ExpectHiddenWithIcon();
  RestoreFromIcon();
  back_in_place();
  EXPECT_TRUE(dltest::IsRunning(pid_));

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  EXPECT_EQ(dltest::WaitForExit(pid_, 30000), 0);
  pid_ = -1;
  EXPECT_LT(dltest::FileSize(target_), size);
  const std::vector<std::string> reports = dltest::Reports(server_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("&status=canceled&"), std::string::npos) << reports[0];
}

// The session ends while the dialog waits for an answer to a message about
// a failure: the run did not complete, whatever the transfer's state.
TEST_F(ProgramDesktopTest, SessionEndWhileAFailureIsShownIsNoSuccess) {
  struct Case {
    const char* knobs;
    const char* last_error;
  };
  const Case cases[] = {
      {"status=404 body=gone type=text/plain", "0x80002007"},  // message 159
      {"body=<html></html> type=text/html", "0x80002008"},     // question 161
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knobs);
    server_.set_scenario(kFile, c.knobs);
    const size_t reports_before = dltest::Reports(server_).size();
    ASSERT_FALSE(StartAndWaitForDialog().empty());
    const std::string caption = downloader::LoadResourceString(downloader::kStrProductTitle);
    EXPECT_TRUE(dltest::WaitUntil([&] { return !desktop_->VisibleWindow(caption).empty(); }, 20000))
        << "no message";
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    EXPECT_EQ(dltest::WaitForExit(pid_, 30000), 0);
    pid_ = -1;
    const std::vector<std::string> reports = dltest::Reports(server_);
    ASSERT_EQ(reports.size(), reports_before + 1);
    EXPECT_NE(reports.back().find("&status=canceled&"), std::string::npos) << reports.back();
    EXPECT_NE(reports.back().find(std::string("&lastError=") + c.last_error), std::string::npos) << reports.back();
  }
}

}  // namespace
