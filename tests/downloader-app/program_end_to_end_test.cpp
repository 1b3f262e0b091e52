// The real Downloader program, offscreen, against the loopback test server:
// it resumes into the stored target, downloads the whole file, and a SIGTERM
// once the transfer has ended ends it through the session-end path. Then
// the file is whole, the record stays, the run-once entry is gone (nothing
// is left to continue at the next login), and one closing report reached
// the server. A second run finds the file whole. An interrupted download,
// by contrast, keeps its entry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app/build_target.h"
#include "app/download_record.h"
#include "app/string_table.h"
#include "downloader_test_home.h"
#include "http_test_server.h"
#include "platform/autostart_entry.h"
#include "program_runner.h"
#include "wshttp/ws_resume_store.h"

namespace {

using Clock = std::chrono::steady_clock;
using dltest::FileSize;
using dltest::ProgramPath;
using dltest::WaitForExit;

pid_t Start(const std::string& program, bool from_autostart) {
  return from_autostart ? dltest::StartProgram(program, {downloader::kFromAutostartArgument})
                        : dltest::StartProgram(program);
}

// Starts the program, waits until its library log holds text, then ends
// the desktop session (SIGTERM) and waits for the program's end; a program
// whose log never says it is stopped.
void EndTheSessionOnceTheLogSays(const std::string& program, bool from_autostart, const std::string& log,
                                 const std::string& text) {
  const pid_t pid = Start(program, from_autostart);
  ASSERT_GT(pid, 0);
  if (!dltest::WaitForFileText(log, text, 60000)) {
    ADD_FAILURE() << "the log never said " << text;
    WaitForExit(pid, 0);
    return;
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(pid, 60000), 0);
}

TEST(ProgramEndToEnd, DownloadsWholeAndTheSessionEndAtCompleteRemovesTheRunOnceEntry) {
  const std::string program = ProgramPath();
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;

  dltest::TestHome home;
  http_test::HttpTestServer server;
  const uint64_t size = 3u << 20;
  // Throttled so that the transfer spans several of the dialog's polls.
  server.set_scenario(dltest::kFile, "size=" + std::to_string(size) + " throttle=1500000");
  // A stored target that still opens: the program uses it without asking.
  const std::string target = dltest::PrepareRun(home, server, "offscreen");
  const std::string log = dltest::SwitchOnLibraryLog(home);

  // The dialog's session-end handling takes the end of the transfer even
  // before its next poll has seen it.
  EndTheSessionOnceTheLogSays(program, false, log, dltest::kTransferCompleteLogLine);

  EXPECT_EQ(dltest::TestHome::read_file(target), http_test::pattern_payload(size));
  EXPECT_EQ(downloader::ReadDownloadLocation("Downloader"), target);
  EXPECT_GT(downloader::ReadDownloadDuration("Downloader"), 0u);
  EXPECT_EQ(downloader::ReadDownloadDisconnects("Downloader"), 0);
  EXPECT_FALSE(dl::platform::autostart_entry_exists("Downloader"));

  const std::vector<std::string> reports = dltest::Reports(server);
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = reports[0];
  for (const http_test::RecordedRequest& request : server.requests()) {
    if (request.path.rfind("/cgi-bin/redirect.cgi", 0) != 0) continue;
    EXPECT_NE(request.header("User-Agent").find("KV Downloader 1.0.1"), std::string::npos);
  }
  const std::string expected_tail = "&filesize=" + std::to_string(size) + "&dataReceived=" + std::to_string(size) +
                                    "&disconnects=0&filename=" + downloader::TargetFileName() + "&lastError=0x0";
  EXPECT_EQ(report.rfind("/cgi-bin/redirect.cgi?&dest=downloaderreport&status=success&duration=", 0), 0u) << report;
  EXPECT_NE(report.find(expected_tail), std::string::npos) << report;

  // Started again (as an entry left by an earlier run would start it): the
  // stored target is already whole, the dialog completes at once, the file
  // stays as it is, and the entry is gone again.
  ::unlink(log.c_str());
  EndTheSessionOnceTheLogSays(program, true, log, dltest::kTransferCompleteLogLine);
  EXPECT_EQ(dltest::TestHome::read_file(target), http_test::pattern_payload(size));
  const std::vector<std::string> reports_after = dltest::Reports(server);
  ASSERT_EQ(reports_after.size(), 2u);
  EXPECT_NE(reports_after[1].find("&status=success&"), std::string::npos) << reports_after[1];
  EXPECT_NE(reports_after[1].find("&dataReceived=" + std::to_string(size) + "&"), std::string::npos)
      << reports_after[1];
  EXPECT_FALSE(dl::platform::autostart_entry_exists("Downloader"));
}

// A terminal's Ctrl+C (SIGINT) and a closed terminal or session (SIGHUP)
// end the program as the end of the session does: a report of the run,
// the counters kept for the next one, the partial file and the entry left.
TEST(ProgramEndToEnd, InterruptAndHangUpEndTheRunAsTheSessionEndDoes) {
  const std::string program = ProgramPath();
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
  for (int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    dltest::TestHome home;
    http_test::HttpTestServer server;
    const uint64_t size = 64u << 20;
    server.set_scenario(dltest::kFile, "size=" + std::to_string(size) + " throttle=4000000");
    const std::string target = dltest::PrepareRun(home, server, "offscreen");

    const pid_t pid = Start(program, false);
    ASSERT_GT(pid, 0);
    // Past a poll of the dialog with data: the duration has started to count.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (FileSize(target) < (6u << 20) && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(FileSize(target), 6u << 20);
    ASSERT_EQ(::kill(pid, signal), 0);
    EXPECT_EQ(WaitForExit(pid, 30000), 0);

    const std::vector<std::string> reports = dltest::Reports(server);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("&status=canceled&"), std::string::npos) << reports[0];
    EXPECT_GT(downloader::ReadDownloadDuration("Downloader"), 0u);
    EXPECT_EQ(downloader::ReadDownloadLocation("Downloader"), target);
    EXPECT_TRUE(dl::platform::autostart_entry_exists("Downloader"));
    EXPECT_GT(FileSize(target), 0u);
  }
}

// The session ends while the proxy's credential prompt is open: the
// transfer is cancelled and its prompt goes, and the closing report, sent
// through the same proxy without credentials (none were given), takes the
// proxy's refusal as its answer. No new prompt holds it: its wait never
// runs out, so its request is never aborted.
TEST(ProgramEndToEnd, TheReportAsksNothingWhenTheSessionEndsAtTheProxyPrompt) {
  const std::string program = ProgramPath();
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
  dltest::TestHome home;
  home.unset_proxies();
  http_test::HttpTestServer proxy;  // also the download's and the report's server
  proxy.require_proxy_credentials("alice", "s3cret");
  proxy.set_scenario(dltest::kFile, "size=100000");
  const std::string target = dltest::PrepareRun(home, proxy, "offscreen");
  home.set("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
  const std::string log = dltest::SwitchOnLibraryLog(home);

  // The proxy's demand reached the download: the prompt is being asked.
  EndTheSessionOnceTheLogSays(program, false, log, "\t[Submit]: Proxy authentication required...");

  const std::vector<std::string> reports = dltest::Reports(proxy);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("&status=canceled&"), std::string::npos) << reports[0];
  for (const http_test::RecordedRequest& request : proxy.requests()) {
    if (request.path.rfind("/cgi-bin/redirect.cgi", 0) != 0) continue;
    EXPECT_TRUE(request.via_proxy);
    EXPECT_EQ(request.answered, 407);
    EXPECT_FALSE(request.has_header("Proxy-Authorization"));
  }
  const std::string text = dltest::TestHome::read_file(log);
  const size_t report_demand = text.rfind("Proxy authentication required");
  ASSERT_NE(report_demand, std::string::npos);
  EXPECT_EQ(text.find("WsHttpSession::Abort", report_demand), std::string::npos)
      << "the report's wait ran out" << text.substr(report_demand);
  EXPECT_EQ(dltest::FileSize(target), 0u);
  EXPECT_TRUE(dl::platform::autostart_entry_exists("Downloader"));
}

// A resume whose 206 carries the whole file under the right Content-Range
// is refused: the closing report of a run ended then gives the sizes of
// the held file and of the held version, not the refused answer's length.
TEST(ProgramEndToEnd, TheReportOfARefusedOverlongRangeAnswerKeepsTheHeldVersionsSizes) {
  const std::string program = ProgramPath();
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
  dltest::TestHome home;
  home.unset_proxies();
  http_test::HttpTestServer server;
  const uint64_t size = 4u << 20;
  const uint64_t held = 1000000;
  server.set_scenario(dltest::kFile, "size=" + std::to_string(size) + " etag=\"v1\" overlong");
  const std::string target = dltest::PrepareRun(home, server, "offscreen");
  dltest::TestHome::write_file(target, http_test::pattern_payload(held));
  StoreResumeValidator(target, "\"v1\"", size);
  const std::string log = dltest::SwitchOnLibraryLog(home);

  EndTheSessionOnceTheLogSays(program, false, log, "The range answer's length is not the length of its range.");

  EXPECT_EQ(dltest::FileSize(target), held);
  const std::vector<std::string> reports = dltest::Reports(server);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("&status=canceled&"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("&filesize=" + std::to_string(size) + "&dataReceived=" + std::to_string(held) + "&"),
            std::string::npos)
      << reports[0];
}

// The program reached its application flow (its session-end handling is
// in place): the URL check has been logged.
constexpr char kUrlChecked[] = "</WsHttpManager::IsValidUrl>";

bool IsFifo(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A FIFO in place of the stored target or of either settings store never
// holds the program: it gets to a window (the Save-As dialog for another
// target, or the download itself when only the machine's store is a FIFO),
// a SIGTERM there ends it, and the FIFO is left as it was.
TEST(ProgramEndToEnd, AFifoAtTheTargetOrAtAStoreNeverHoldsTheProgram) {
  const std::string program = ProgramPath();
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
  for (const char* place : {"target", "user store", "machine store"}) {
    SCOPED_TRACE(place);
    dltest::TestHome home;
    home.unset_proxies();
    http_test::HttpTestServer server;
    server.set_scenario(dltest::kFile, "size=100000 etag=\"v1\"");
    const std::string target = dltest::PrepareRun(home, server, "offscreen");
    const std::string log = dltest::SwitchOnLibraryLog(home);
    std::string fifo = target;
    if (std::string(place) == "user store") fifo = home.user_settings();
    if (std::string(place) == "machine store") fifo = home.machine_settings();
    ASSERT_EQ(::unlink(fifo.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const pid_t pid = Start(program, false);
    ASSERT_GT(pid, 0);
    // Without the machine's store there is no log; the run-once entry then
    // says that the flow got past the target.
    const bool reached = std::string(place) == "machine store"
                             ? dltest::WaitForFileText(home.config_home() + "/autostart/Downloader.desktop",
                                                       "Exec=", 60000)
                             : dltest::WaitForFileText(log, kUrlChecked, 60000);
    if (!reached) {
      ADD_FAILURE() << "the program never got to its flow";
      WaitForExit(pid, 0);
      continue;
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(pid, 60000), 0);
    EXPECT_TRUE(IsFifo(fifo));
  }
}

// A second copy started while the first one counts down to its retry
// (its transfer has failed, so no transfer holds the file) finds the
// target held all the same: it never gets to a dialog, so it neither
// writes into the file nor asks the server for it nor sends a report, and
// a SIGTERM ends it. The first copy's bytes stay as they were.
TEST(ProgramEndToEnd, ASecondCopyNeverTakesTheTargetOfACopyWaitingToRetry) {
  const std::string program = ProgramPath();
  if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
  dltest::TestHome home;
  home.unset_proxies();
  http_test::HttpTestServer server;
  const uint64_t size = 2u << 20;
  server.set_scenario(dltest::kFile, "size=" + std::to_string(size) + " etag=\"v1\" drop=524288");
  const std::string target = dltest::PrepareRun(home, server, "offscreen");
  const std::string log = dltest::SwitchOnLibraryLog(home);

  const pid_t first = Start(program, false);
  ASSERT_GT(first, 0);
  // The transfer broke off: the first copy now waits to retry.
  ASSERT_TRUE(dltest::WaitForFileText(log, "\tError Code: ", 60000));
  const uint64_t held = FileSize(target);
  ASSERT_GT(held, 0u);

  // The second copy logs into a file of its own (its own machine store).
  home.set("DOWNLOADER_MACHINE_SETTINGS", home.root() + "/machine-second/settings.reg");
  const std::string second_log = home.home() + "/wshttp-second.log";
  RegSetString(GetLibraryLogSwitchKey(), kLibraryLogSwitchValue, second_log, kWsRegLocalMachine);
  const pid_t second = Start(program, false);
  ASSERT_GT(second, 0);
  const bool reached = dltest::WaitForFileText(second_log, kUrlChecked, 60000);
  EXPECT_TRUE(reached) << "the second copy never got to its flow";
  ASSERT_EQ(::kill(second, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(second, 60000), reached ? 0 : 128 + SIGTERM);
  EXPECT_EQ(dltest::TestHome::read_file(second_log).find("WsHttpManager::Submit"), std::string::npos);

  ASSERT_EQ(::kill(first, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(first, 60000), 0);
  EXPECT_EQ(FileSize(target), held);
  EXPECT_TRUE(dltest::TestHome::read_file(target) == http_test::pattern_payload(held));
  EXPECT_EQ(downloader::ReadDownloadLocation("Downloader"), target);
  EXPECT_EQ(dltest::RequestsFor(server, dltest::kFile), 1u);
  const std::vector<std::string> reports = dltest::Reports(server);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("&status=canceled&"), std::string::npos) << reports[0];
}

}  // namespace
