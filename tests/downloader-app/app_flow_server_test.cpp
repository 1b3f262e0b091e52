// The application flow over the real HTTP library and closing report
// against the loopback test server, the dialogs faked: the report reaches
// the server exactly once per run that reached the dialog, with the outcome
// the dialog left in it, and never when the run ended before the dialog.
#include <gtest/gtest.h>

#include "app/build_target.h"
#include "app/download_record.h"
#include "app/downloader_app.h"
#include "app/manager_adapter.h"
#include "app/string_table.h"
#include "dialog_fakes.h"
#include "downloader_test_home.h"
#include "http_test_server.h"

namespace downloader::testing {
namespace {

class NoUi : public AppUi {
 public:
  void ShowMessage(const std::string&, const std::string& text, MessageIcon) override { messages.push_back(text); }
  bool ChooseSaveFile(const SaveAsOptions&, std::string* path) override {
    if (choice.empty()) return false;
    *path = choice;
    return true;
  }
  std::vector<std::string> messages;
  std::string choice;
};

// Stands for the dialog: marks the report as the dialog would end it.
class EndingRunner : public DialogRunner {
 public:
  DialogEnd RunDownloadDialog(RequestHandle, const std::string&, ReportPort* report) override {
    ++runs;
    if (report != nullptr) {
      report->SetFileSize(1000);
      report->SetDataReceived(end_code == kEndComplete ? 1000 : 400);
      report->SetCanceled(end_code == kEndComplete ? 0 : 1);
      if (end_code == kEndFailed) report->SetLastError(WsErrorNotFound);
    }
    return DialogEnd{end_code, end_code == kEndComplete ? Complete : Paused};
  }
  int end_code = kEndComplete;
  int runs = 0;
};

std::vector<std::string> Reports(const http_test::HttpTestServer& server) {
  std::vector<std::string> reports;
  for (const http_test::RecordedRequest& request : server.requests()) {
    if (request.path.rfind("/cgi-bin/redirect.cgi", 0) == 0) reports.push_back(request.path);
  }
  return reports;
}

class AppFlowServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguageForTesting(Language::kEnglish);
    server_.set_scenario("/file.bin", "size=1000");
    home_.set(kUrlOverrideVariable, server_.url("/file.bin"));
    home_.set(kReportHostOverrideVariable, "127.0.0.1:" + std::to_string(server_.port()));
    ui_.choice = home_.home() + "/target.bin";
  }
  void Run() {
    CDownloaderApp::Services services;
    services.http = http_.get();
    services.reports = reports_.get();
    services.ui = &ui_;
    services.dialogs = &runner_;
    services.desktop = &desktop_;
    CDownloaderApp::Options options;
    options.module_path = "/opt/kv/Downloader";
    CDownloaderApp(services, options).InitInstance();
  }

  dltest::TestHome home_;
  http_test::HttpTestServer server_;
  std::unique_ptr<HttpPort> http_ = MakeManagerHttpPort();
  std::unique_ptr<ReportFactory> reports_ = MakeDownloadReportFactory();
  NoUi ui_;
  EndingRunner runner_;
  FakeDesktop desktop_;
};

TEST_F(AppFlowServerTest, OneReportPerRunThatReachedTheDialog) {
  struct Row {
    int end_code;
    const char* status;
  } rows[] = {
      {kEndComplete, "status=success"}, {kEndKept, "status=canceled"},   {kEndSession, "status=canceled"},
      {kEndDeleted, "status=canceled"}, {kEndFailed, "status=canceled"},
  };
  std::size_t expected = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.end_code);
    runner_.end_code = row.end_code;
    Run();
    ++expected;
    const std::vector<std::string> reports = Reports(server_);
    ASSERT_EQ(reports.size(), expected);
    EXPECT_NE(reports.back().find(row.status), std::string::npos) << reports.back();
    EXPECT_NE(reports.back().find(row.end_code == kEndComplete ? "dataReceived=1000" : "dataReceived=400"),
              std::string::npos);
  }
  EXPECT_NE(Reports(server_).back().find("lastError=0x80002007"), std::string::npos);
}

TEST_F(AppFlowServerTest, NoReportWhenTheRunEndsBeforeTheDialog) {
  // A URL the library refuses: the not-found message, no dialog, no report.
  home_.set(kUrlOverrideVariable, std::string("ftp://127.0.0.1/file.bin"));
  Run();
  ASSERT_EQ(ui_.messages.size(), 1u);
  // The Save-As dialog cancelled.
  home_.set(kUrlOverrideVariable, server_.url("/file.bin"));
  ui_.choice.clear();
  Run();
  EXPECT_EQ(runner_.runs, 0);
  EXPECT_TRUE(Reports(server_).empty());
}

}  // namespace
}  // namespace downloader::testing
