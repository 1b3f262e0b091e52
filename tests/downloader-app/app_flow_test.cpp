// The application flow with fakes for the request, the dialogs and the
// report, over a temporary settings store and temporary XDG folders: the
// target settled from the record or the Save-As dialog, the run-once entry
// and the record kept or removed by end code, and the report sent exactly
// once per run that reached the dialog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/download_record.h"
#include "app/downloader_app.h"
#include "app/string_table.h"
#include "dialog_fakes.h"
#include "platform/autostart_entry.h"
#include "platform/settings_store.h"
#include "downloader_test_home.h"
#include "temp_dir.h"

namespace downloader::testing {
namespace {

class FakeUi : public AppUi {
 public:
  void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override {
    messages.push_back({caption, text, icon, MessageButtons::kOk});
  }
  bool ChooseSaveFile(const SaveAsOptions& options, std::string* path) override {
    save_as.push_back(options);
    if (choices.empty()) return false;
    *path = choices.front();
    choices.pop_front();
    return true;
  }
  std::vector<ShownMessage> messages;
  std::vector<SaveAsOptions> save_as;
  std::deque<std::string> choices;  // an empty deque cancels
};

class FakeRunner : public DialogRunner {
 public:
  DialogEnd RunDownloadDialog(RequestHandle handle, const std::string& path, ReportPort* report) override {
    runs.push_back(path);
    this->handle = handle;
    run_once_during_dialog = RunOnceExists(executable);
    location_during_dialog = ReadDownloadLocation(executable);
    has_report = report != nullptr;
    target_taken_during_dialog = TakenByAnotherWriter(path);
    return DialogEnd{end_code, end_state};
  }
  std::string executable;
  int end_code = kEndComplete;
  DownloadState end_state = Complete;
  std::vector<std::string> runs;
  RequestHandle handle = 0;
  bool run_once_during_dialog = false;
  std::string location_during_dialog;
  bool has_report = false;
  bool target_taken_during_dialog = false;

  // Whether a writer of its own (as another copy of the program would
  // open it) finds the file locked.
  static bool TakenByAnotherWriter(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
  }
};

class FakeReports : public ReportFactory {
 public:
  std::unique_ptr<ReportPort> Create(const std::string& executable_name) override {
    names.push_back(executable_name);
    auto report = std::make_unique<SharedReport>(this);
    return report;
  }
  struct SharedReport : FakeReport {
    explicit SharedReport(FakeReports* owner) : owner(owner) {}
    void Send() override {
      ++owner->sends;
      if (owner->throw_on_send) throw std::runtime_error("no network");
    }
    FakeReports* owner;
  };
  std::vector<std::string> names;
  int sends = 0;
  bool throw_on_send = false;
};

class AppFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguageForTesting(Language::kEnglish);
    config_ = home_.config_home();
    runner_.executable = kExecutable;
  }

  bool Run(bool from_autostart = false) {
    CDownloaderApp::Services services;
    services.http = &http_;
    services.reports = &reports_;
    services.ui = &ui_;
    services.dialogs = &runner_;
    services.desktop = &desktop_;
    CDownloaderApp::Options options;
    options.module_path = module_path_;
    options.from_autostart = from_autostart;
    options.desktop_folder = dir_.path();
    CDownloaderApp app(services, options);
    const bool result = app.InitInstance();
    end_code_ = app.end_code();
    return result;
  }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    std::ofstream(path) << content;
    return path;
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
  }
  bool RecordExists() {
    return dl::platform::settings_key_exists(dl::platform::SettingsRoot::CurrentUser,
                                             GetDownloadRecordKey(kExecutable));
  }

  static constexpr const char* kExecutable = "Downloader";
  dltest::TestHome home_;  // HOME, XDG folders and settings roots, restored afterwards
  crvn::testing::TempDir dir_;
  std::string config_;
  std::string module_path_ = "/opt/kv/Downloader";
  FakeHttp http_;
  FakeUi ui_;
  FakeRunner runner_;
  FakeReports reports_;
  FakeDesktop desktop_;
  int end_code_ = 0;
};

TEST_F(AppFlowTest, StoredTargetThatOpensIsReusedWithoutAsking) {
  const std::string target = WriteFile("partial.bin", "12345");
  WriteDownloadLocation(kExecutable, target);
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ui_.save_as.empty());
  ASSERT_EQ(runner_.runs, std::vector<std::string>{target});
  EXPECT_EQ(Content(target), "12345");  // kept for the resume
  EXPECT_EQ(http_.opens, std::vector<std::string>{"KV Downloader 1.0.1"});
  EXPECT_EQ(http_.stream_path, target);
  EXPECT_EQ(http_.url, LoadResourceString(kStrTargetUrl));
  EXPECT_TRUE(runner_.run_once_during_dialog);
  EXPECT_EQ(runner_.location_during_dialog, target);
  EXPECT_TRUE(runner_.has_report);
  EXPECT_EQ(reports_.names, std::vector<std::string>{kExecutable});
  EXPECT_EQ(reports_.sends, 1);
  EXPECT_EQ(http_.closed, std::vector<RequestHandle>{runner_.handle});
  EXPECT_FALSE(RunOnceExists(kExecutable));
  EXPECT_TRUE(RecordExists());
}

TEST_F(AppFlowTest, MissingStoredTargetAsksAndAChosenFileIsEmptied) {
  WriteDownloadLocation(kExecutable, dir_.file("gone.bin"));
  const std::string existing = WriteFile("existing.bin", "old content");
  ui_.choices = {existing};
  Run();
  ASSERT_EQ(ui_.save_as.size(), 1u);
  EXPECT_EQ(ui_.save_as[0].initial_name, LoadResourceString(kStrTargetFileName));
  EXPECT_EQ(ui_.save_as[0].initial_folder, dir_.path());
  EXPECT_EQ(Content(existing), "");
  EXPECT_EQ(ReadDownloadLocation(kExecutable), existing);
  EXPECT_EQ(runner_.runs, std::vector<std::string>{existing});

  // A new name is created empty.
  ui_.choices = {dir_.file("new.bin")};
  WriteDownloadLocation(kExecutable, "");
  Run();
  EXPECT_TRUE(Exists(dir_.file("new.bin")));
  EXPECT_EQ(Content(dir_.file("new.bin")), "");
}

TEST_F(AppFlowTest, UnusableChoiceShowsTheMessageAndAsksAgain) {
  ui_.choices = {dir_.file("no/such/folder/file.bin"), dir_.file("good.bin")};
  Run();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, LoadResourceString(kStrTargetFileError));
  EXPECT_EQ(ui_.messages[0].caption, "KV Downloader");
  EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kNone);
  EXPECT_EQ(ui_.save_as.size(), 2u);
  EXPECT_EQ(runner_.runs, std::vector<std::string>{dir_.file("good.bin")});
}

// The target is this copy's from the moment it is settled (stored or
// chosen) to the end of the run, the whole dialog included, so another
// copy started meanwhile cannot write into it; the run's end frees it.
TEST_F(AppFlowTest, TheTargetIsHeldForTheWholeRun) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored target" : "chosen target");
    const std::string target = WriteFile(stored ? "stored.bin" : "chosen.bin", "held");
    if (stored) {
      WriteDownloadLocation(kExecutable, target);
    } else {
      DeleteDownloadRecord(kExecutable);
      ui_.choices = {target};
    }
    runner_.end_code = kEndKept;
    Run();
    ASSERT_EQ(runner_.runs.back(), target);
    EXPECT_TRUE(runner_.target_taken_during_dialog);
    EXPECT_FALSE(FakeRunner::TakenByAnotherWriter(target));
  }
}

// Anything but a regular file is no target, and none is waited on: a FIFO
// at the stored path makes the program ask for another target (as a
// stored file that cannot be opened does); a FIFO, a device or a folder
// chosen in the Save-As dialog is refused with the message, and the user
// is asked again. None of them is changed.
TEST_F(AppFlowTest, ATargetThatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = dir_.file("pipe.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteDownloadLocation(kExecutable, fifo);
  ui_.choices = {fifo, "/dev/null", dir_.path(), dir_.file("good.bin")};
  Run();
  EXPECT_EQ(ui_.save_as.size(), 4u);
  ASSERT_EQ(ui_.messages.size(), 3u);
  for (const auto& message : ui_.messages) EXPECT_EQ(message.text, LoadResourceString(kStrTargetFileError));
  EXPECT_EQ(runner_.runs, std::vector<std::string>{dir_.file("good.bin")});
  struct stat info;
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(ReadDownloadLocation(kExecutable), dir_.file("good.bin"));
}

// A settings store that cannot be read or written (here a FIFO in its
// place) holds nothing up: the program asks for a target and downloads
// into it, and says on its diagnostics that a later run cannot resume it.
TEST_F(AppFlowTest, AStoreThatCannotKeepTheTargetIsSaidAndTheRunGoesOn) {
  const std::string store = home_.user_settings();
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  std::filesystem::remove(store);
  ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
  ui_.choices = {dir_.file("good.bin")};
  ::testing::internal::CaptureStderr();
  Run();
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::filesystem::remove(store);
  EXPECT_EQ(runner_.runs, std::vector<std::string>{dir_.file("good.bin")});
  EXPECT_NE(said.find("a later run cannot resume it"), std::string::npos) << said;
}

// Another copy of the program is writing the stored target: this copy
// says so, asks for a new one, refuses that same file when it is chosen
// again (saying so again), and never touches it.
TEST_F(AppFlowTest, ATargetAnotherCopyIsWritingIsNeverUsed) {
  const std::string busy = WriteFile("busy.bin", "12345");
  const int other = ::open(busy.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX));
  WriteDownloadLocation(kExecutable, busy);
  ui_.choices = {busy, dir_.file("other.bin")};
  Run();
  EXPECT_EQ(ui_.save_as.size(), 2u);
  ASSERT_EQ(ui_.messages.size(), 2u);
  for (const auto& message : ui_.messages) EXPECT_EQ(message.text, LoadResourceString(kStrTargetFileError));
  EXPECT_EQ(runner_.runs, std::vector<std::string>{dir_.file("other.bin")});
  EXPECT_EQ(Content(busy), "12345");
  ::close(other);
}

TEST_F(AppFlowTest, EarlyEndsWriteNothingAndSendNoReport) {
  struct Row {
    const char* name;
    int32_t open_result;
    int32_t valid_result;
    bool valid;
    bool choose;  // false cancels the Save-As dialog
    bool message;
  } rows[] = {
      {"open fails", WsErrorUnknown, 0, true, true, false},
      {"url refused", 0, 0, false, true, true},
      {"url check fails", 0, WsErrorInvalidUrl, true, true, true},
      {"save as cancelled", 0, 0, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHttp http;
    http.open_result = row.open_result;
    http.valid_result = row.valid_result;
    http.url_valid = row.valid;
    http_ = http;
    ui_ = FakeUi();
    if (row.choose) ui_.choices = {dir_.file("x.bin")};
    runner_.runs.clear();
    Run();
    EXPECT_TRUE(runner_.runs.empty());
    EXPECT_EQ(reports_.sends, 0);
    EXPECT_FALSE(RunOnceExists(kExecutable));
    EXPECT_FALSE(RecordExists());
    EXPECT_EQ(ui_.messages.size(), row.message ? 1u : 0u);
    if (row.message) {
      EXPECT_NE(ui_.messages[0].text.find("could not find the requested files"), std::string::npos);
      EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);
    }
  }
}

TEST_F(AppFlowTest, RequestSetupFailureLeavesRunOnceAndLocation) {
  http_.stream_result = WsErrorUnknown;
  ui_.choices = {dir_.file("x.bin")};
  Run();
  EXPECT_TRUE(runner_.runs.empty());
  EXPECT_EQ(reports_.sends, 0);
  EXPECT_TRUE(RunOnceExists(kExecutable));
  EXPECT_EQ(ReadDownloadLocation(kExecutable), dir_.file("x.bin"));
}

TEST_F(AppFlowTest, EndCodeActions) {
  struct Row {
    int end_code;
    DownloadState state;
    bool file_stays;
    bool record_stays;
    bool run_once_stays;
    bool shows_program;
  } rows[] = {
      {kEndComplete, Complete, true, true, false, false},
      {kEndKept, Paused, true, true, false, true},
      // An interrupted download resumes at the next login, in every state
      // but "Complete".
      {kEndSession, Downloading, true, true, true, false},
      {kEndSession, Paused, true, true, true, false},
      {kEndSession, Retrying, true, true, true, false},
      {kEndSession, Complete, true, true, false, false},
      {kEndDeleted, Paused, false, false, false, false},
      {kEndFailed, Downloading, true, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.end_code << " in state " << row.state);
    const std::string target = WriteFile("t.bin", "part");
    WriteDownloadLocation(kExecutable, target);
    RemoveRunOnce(kExecutable);
    desktop_.shown.clear();
    reports_.sends = 0;
    runner_.end_code = row.end_code;
    runner_.end_state = row.state;
    Run();
    EXPECT_EQ(end_code_, row.end_code);
    EXPECT_EQ(Exists(target), row.file_stays);
    EXPECT_EQ(RecordExists(), row.record_stays);
    EXPECT_EQ(RunOnceExists(kExecutable), row.run_once_stays);
    EXPECT_EQ(desktop_.shown, row.shows_program ? std::vector<std::string>{module_path_} : std::vector<std::string>{});
    EXPECT_EQ(reports_.sends, 1);
  }
}

TEST_F(AppFlowTest, StartFromTheRunOnceEntryRemovesIt) {
  RegisterRunOnce(kExecutable, module_path_);
  ASSERT_TRUE(RunOnceExists(kExecutable));
  Run(/*from_autostart=*/true);  // the Save-As dialog is cancelled
  EXPECT_FALSE(RunOnceExists(kExecutable));
  // A start by the user leaves an entry of an interrupted run alone.
  RegisterRunOnce(kExecutable, module_path_);
  Run(false);
  EXPECT_TRUE(RunOnceExists(kExecutable));
}

TEST_F(AppFlowTest, ReportThatThrowsIsIgnored) {
  reports_.throw_on_send = true;
  ui_.choices = {dir_.file("x.bin")};
  EXPECT_FALSE(Run());
  EXPECT_EQ(reports_.sends, 1);
}

TEST_F(AppFlowTest, RecordValuesAndRunOnceEntryFormat) {
  EXPECT_EQ(GetDownloadRecordKey("Downloader"), "SOFTWARE\\Vantorel\\KV Downloader\\Downloader");
  EXPECT_EQ(ReadDownloadDuration(kExecutable), 0u);
  EXPECT_EQ(ReadDownloadDisconnects(kExecutable), 0);
  WriteDownloadDuration(kExecutable, 123456);
  WriteDownloadDisconnects(kExecutable, 7);
  EXPECT_EQ(ReadDownloadDuration(kExecutable), 123456u);
  EXPECT_EQ(ReadDownloadDisconnects(kExecutable), 7);
  DeleteDownloadRecord(kExecutable);
  EXPECT_EQ(ReadDownloadDuration(kExecutable), 0u);
  DeleteDownloadRecord(kExecutable);  // twice is fine

  RegisterRunOnce(kExecutable, "/opt/my apps/$HOME/Down\"loader");
  const std::string entry = Content(config_ + "/autostart/Downloader.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/\\\\$HOME/Down\\\\\"loader\" \"--from-autostart\"\n"), std::string::npos)
      << entry;
  RemoveRunOnce(kExecutable);
  RemoveRunOnce(kExecutable);
  EXPECT_FALSE(RunOnceExists(kExecutable));
  EXPECT_EQ(ExecutableNameOf("/usr/bin/Downloader"), "Downloader");
  EXPECT_EQ(ExecutableNameOf("/x/KV.Downloader.bin"), "KV.Downloader");
}

TEST(SaveAsFilter, ExtensionFromTheLastDot) {
  SetLanguageForTesting(Language::kEnglish);
  struct Row {
    const char* name;
    const char* filter;
    const char* extension;
  } rows[] = {
      {"Setup.exe", "*.exe|*.exe|All Files|*.*||", "exe"},
      {"README", "All Files|*.*||", ""},
      {"archive.tar.gz", "*.gz|*.gz|All Files|*.*||", "gz"},
  };
  for (const Row& row : rows) {
    std::string extension = "unset";
    EXPECT_EQ(CDownloaderApp::FilterFor(row.name, &extension), row.filter);
    EXPECT_EQ(extension, row.extension);
  }
}

}  // namespace
}  // namespace downloader::testing
