// The download dialog's controller in virtual time: retry back-off,
// disconnect counting, the status line, marquee, pause, cancel and its
// question, the error path, completion, the end of the session and the
// repairs of the start, the percentage and the idle wait.
#include <gtest/gtest.h>

#include <fstream>

#include "app/download_texts.h"
#include "app/string_table.h"
#include "dialog_fakes.h"
#include "temp_dir.h"

namespace downloader::testing {
namespace {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguageForTesting(Language::kEnglish); }
};

std::string Title() { return LoadResourceString(kStrTargetTitle); }

// Runs a failure: the transfer ends with error at the next poll.
void FailNextPoll(DialogFixture& f, int32_t error) {
  // EndTransferWith sets the outcome the fake will report, and advancing 1000 ms of virtual time
  // lets the dialog's next poll read that outcome.
  f.http.EndTransferWith(error);
  f.timers.Advance(1000);
}

// Seconds between a failure and the submit of the next attempt.
int SecondsUntilNextSubmit(DialogFixture& f) {
  // Takes the submit count before stepping, then advances one virtual second at a time until the
  // count changes. The result is how many whole seconds passed. It is -1 if no submit came within
  // 120 s, which is well past the longest delay of 60 s that these tests expect.
  const int before = f.http.submits;
  for (int s = 1; s <= 120; ++s) {
    f.timers.Advance(1000);
    if (f.http.submits != before) return s;
  }
  return -1;
}

TEST_F(DialogTest, AutomaticRetriesWaitGrowingDelaysAndRetryNowResetsThem) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  EXPECT_EQ(f.http.submits, 1);
  std::vector<int> waits;
  for (int i = 0; i < 5; ++i) {
    FailNextPoll(f, WsErrorConnection);
    ASSERT_EQ(f.dialog.state(), Retrying);
    waits.push_back(f.dialog.retry_seconds());
    // The submit lands one second after the delay shown. For 10 s the countdown shows 9 down to 0,
    // and the new attempt goes out in the eleventh second, so the helper returns 11.
    EXPECT_EQ(SecondsUntilNextSubmit(f), waits.back() + 1);
    // Puts the fake back into a running transfer. Without this, the fresh attempt would not stay
    // in Downloading for the next round.
    f.http.KeepRunning();
    ASSERT_EQ(f.dialog.state(), Downloading);
  }
  // The count rises to its cap of four and the delays follow it: 10, 20 and 30, then 60 for the
  // fourth failure and for every later one.
  EXPECT_EQ(waits, (std::vector<int>{10, 20, 30, 60, 60}));

  // Retry Now resets the count: the next automatic failure waits 10 s.
  FailNextPoll(f, WsErrorConnection);
  // In Retrying, the action button is Retry Now. It submits at once rather than waiting out the
  // countdown.
  f.dialog.OnCommand(kActionButton);
  EXPECT_EQ(f.dialog.state(), Downloading);
  f.http.KeepRunning();
  FailNextPoll(f, WsErrorConnection);
  // The delay here is 10 rather than the 60 reached above, so Retry Now set the count back to
  // zero.
  EXPECT_EQ(f.dialog.retry_seconds(), 10);
}

TEST_F(DialogTest, CountdownShowsEverySecondDownToZero) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  FailNextPoll(f, WsErrorTimeout);
  // The history is cleared after the failure, so the first entry compared is the first countdown
  // tick.
  f.view.status_history.clear();
  f.http.KeepRunning();
  f.timers.Advance(11000);
  std::vector<std::string> expected;
  // There are ten countdown lines, one per second from 9 to 0, then Connecting... when the next
  // attempt is submitted. Only the first 11 entries are compared, because later polls may add
  // more.
  for (int n = 9; n >= 0; --n) expected.push_back("Download failed.  Retrying in " + std::to_string(n) + " seconds...");
  expected.push_back("Connecting...");
  ASSERT_GE(f.view.status_history.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(f.view.status_history.begin(), f.view.status_history.begin() + 11), expected);
}

TEST_F(DialogTest, YesToConnectQuestionKeepsTheLongerDelay) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  FailNextPoll(f, WsErrorConnection);  // 10
  f.http.KeepRunning();
  f.timers.Advance(11000);
  FailNextPoll(f, WsErrorConnection);  // 20
  f.http.KeepRunning();
  f.timers.Advance(21000);
  // The queued Yes answers the connect question, which is asked because this attempt has seen no
  // data. The dialog goes on downloading and keeps its retry count, so the next connection failure
  // waits 30 s, not 10.
  f.view.message_answers = {kResultYes};
  FailNextPoll(f, WsErrorSendFailed);  // no data yet: question 161, Yes
  ASSERT_EQ(f.view.messages.size(), 1u);
  EXPECT_NE(f.view.messages[0].text.find("Info Code KVD-1033."), std::string::npos);
  EXPECT_EQ(f.view.messages[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(f.view.messages[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(f.view.messages[0].caption, "KV Downloader");
  EXPECT_EQ(f.dialog.state(), Downloading);
  f.http.KeepRunning();
  FailNextPoll(f, WsErrorConnection);
  EXPECT_EQ(f.dialog.retry_seconds(), 30);
}

// Calls the static step directly, starting from count 0. Each call raises the count until it
// reaches four and sets the seconds from the count, so the delays are 10, 20, 30 and then 60 on
// every later call.
TEST(NextRetryDelay, CountGrowsToFourAndDelaysFollow) {
  int count = 0;
  int seconds = 0;
  const int expected[] = {10, 20, 30, 60, 60, 60};
  for (int want : expected) {
    CDownloaderDlg::NextRetryDelay(&count, &seconds);
    EXPECT_EQ(seconds, want);
  }
  EXPECT_EQ(count, 4);
}

TEST_F(DialogTest, DisconnectCountedOncePerRunOfFailuresWithoutData) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  FailNextPoll(f, WsErrorConnection);
  f.http.KeepRunning();
  f.timers.Advance(11000);
  FailNextPoll(f, WsErrorConnection);
  // Two failures in a row with no data between them count as a single disconnect.
  EXPECT_EQ(f.report.disconnects, 1);
  // Data arrives in the next attempt, then it fails again: a second one.
  f.http.KeepRunning();
  f.timers.Advance(21000);
  // Receiving with bytes and a total lets the next poll see data. That ends the run of failures,
  // so the failure after it counts as a second disconnect.
  f.http.progress_status = WsStatusReceiving;
  f.http.received_bytes = 1000;
  f.http.total_size = 5000;
  f.timers.Advance(1000);
  FailNextPoll(f, WsErrorConnection);
  EXPECT_EQ(f.report.disconnects, 2);
  EXPECT_EQ(f.report.last_error, WsErrorConnection);
}

TEST_F(DialogTest, StatusLineShowsCalculatingForFiveUpdatesThenTheTime) {
  DialogFixture f;
  f.http.progress_status = WsStatusReceiving;
  f.http.received_bytes = 100;
  f.http.total_size = 1000;
  // With 91 seconds remaining, the sixth update is expected to read "2 minutes".
  f.http.seconds_remaining = 91;
  f.dialog.OnInitDialog();  // the first update is SetState's
  for (int i = 0; i < 6; ++i) f.timers.Advance(1000);
  // The first entry, written by SetState during OnInitDialog, is skipped. The seven that remain
  // are the initial progress update plus one for each of the six polls.
  std::vector<std::string> lines(f.view.status_history.begin() + 1, f.view.status_history.end());
  ASSERT_EQ(lines.size(), 7u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i], "Estimated time remaining: Calculating...") << i;
  EXPECT_EQ(lines[5], "Estimated time remaining: 2 minutes");
  // 100 of 1000 bytes gives the size text below and 10 percent on the bar.
  EXPECT_EQ(f.view.Text(kSizeText), "100 bytes (1000 bytes total)");
  EXPECT_EQ(f.view.progress, 10);
  // A new start counts again from zero.
  f.dialog.OnCommand(kActionButton);
  f.dialog.OnCommand(kActionButton);
  EXPECT_EQ(f.view.status_history.back(), "Estimated time remaining: Calculating...");
}

TEST_F(DialogTest, StatusLineFollowsTheSessionStatus) {
  struct Row {
    int32_t status;
    uint64_t total;
    const char* text;
  } rows[] = {
      {WsStatusSessionClosed, 0, "Connecting..."},
      {WsStatusSubmitting, 0, "Connecting..."},
      {WsStatusResuming, 100, "Resuming previous download..."},
      {WsStatusReceiving, 0, "Estimated time remaining: Unknown"},
      {WsStatusComplete, 100, ""},
  };
  SetLanguageForTesting(Language::kEnglish);
  for (const Row& row : rows) {
    // Each session status maps to a single line. Closed and submitting both read Connecting...,
    // Receiving with a total of 0 reads Unknown rather than an estimate, and Complete gives an
    // empty line.
    EXPECT_EQ(DownloadingStatusText(row.status, row.total, true, 10), row.text) << std::hex << row.status;
  }
}

TEST_F(DialogTest, NoLengthRunsTheMarqueeAndShowsOnlyTheBytes) {
  DialogFixture f;
  f.http.progress_status = WsStatusReceiving;
  f.http.received_bytes = 2048;
  f.dialog.OnInitDialog();
  // Without a total size there is no percentage to show, so the dialog switches the bar to a
  // marquee and arms the marquee timer.
  EXPECT_TRUE(f.dialog.marquee_on());
  EXPECT_TRUE(f.timers.Armed(kMarqueeTimer));
  f.timers.Advance(1000);
  // One second of virtual time moves the marquee four steps.
  EXPECT_EQ(f.view.steps, 4);
  EXPECT_EQ(f.view.status_history.back(), "Estimated time remaining: Unknown");
  EXPECT_EQ(f.view.Text(kSizeText), "2.00 KB");
  // Pause stops it and puts the bar back to 0.
  f.http.progress_status = WsStatusSessionClosed;
  f.dialog.OnCommand(kActionButton);
  EXPECT_FALSE(f.timers.Armed(kMarqueeTimer));
  EXPECT_EQ(f.view.progress, 0);
}

TEST_F(DialogTest, PauseShowsPausedUntilResumedAlsoAfterRestoreFromTray) {
  DialogFixture f;
  f.http.progress_status = WsStatusReceiving;
  f.http.total_size = 100;
  f.dialog.OnInitDialog();
  f.dialog.OnCommand(kActionButton);
  EXPECT_EQ(f.dialog.state(), Paused);
  // Pause cancels the request once. Resume later submits a new one, which takes the submit count
  // from 1 to 2.
  EXPECT_EQ(f.http.cancels, 1);
  EXPECT_EQ(f.view.Text(kStatusLine), "Download paused.");
  EXPECT_EQ(f.view.Text(kActionButton), "Resume");
  EXPECT_EQ(f.view.window_title, Title() + " (Paused)");
  f.timers.Advance(5000);
  // Hide puts the dialog in the notification area. A left click on the tray brings it back, and
  // the status line must still read paused rather than being refreshed from the idle transfer.
  f.dialog.OnCommand(kHideOrOpenButton);
  EXPECT_TRUE(f.dialog.hidden());
  f.dialog.OnTrayNotify(TrayEvent::kLeftButtonUp);
  EXPECT_FALSE(f.dialog.hidden());
  EXPECT_EQ(f.view.Text(kStatusLine), "Download paused.");
  f.dialog.OnCommand(kMenuResume);
  EXPECT_EQ(f.dialog.state(), Downloading);
  EXPECT_EQ(f.http.submits, 2);
}

TEST_F(DialogTest, CancelDuringCountdownStopsItAndActsOnTheAnswer) {
  // Each row gives the answer to the cancel question, the state afterwards, the end codes the view
  // receives and the submit count. Resume submits a third attempt at once; Keep and Delete end
  // from Paused without a new submit.
  struct Row {
    int answer;
    DownloadState state_after;
    std::vector<int> end_codes;
    int submits_after;
  } rows[] = {
      {CancelMessageBox::kResume, Downloading, {}, 3},
      {CancelMessageBox::kKeep, Paused, {kEndKept}, 2},
      {CancelMessageBox::kDelete, Paused, {kEndDeleted}, 2},
  };
  for (const Row& row : rows) {
    DialogFixture f;
    f.dialog.OnInitDialog();
    FailNextPoll(f, WsErrorConnection);
    f.http.KeepRunning();
    f.timers.Advance(11000);  // second attempt
    FailNextPoll(f, WsErrorConnection);
    ASSERT_EQ(f.dialog.state(), Retrying);
    f.view.question_answers = {row.answer};
    bool countdown_stopped_during_question = false;
    // The hook runs while the question is open and records whether the countdown timer is already
    // disarmed, so no retry can fire behind the question.
    f.view.on_question = [&] { countdown_stopped_during_question = !f.timers.Armed(kCountdownTimer); };
    f.dialog.OnCommand(kCancelButton);
    EXPECT_TRUE(countdown_stopped_during_question);
    EXPECT_EQ(f.dialog.state(), row.state_after);
    EXPECT_EQ(f.view.end_codes, row.end_codes);
    EXPECT_EQ(f.http.submits, row.submits_after);
    if (!row.end_codes.empty()) {
      // Only the answers that end the dialog mark the report as canceled.
      EXPECT_EQ(f.report.canceled, 1);
    }
  }
}

TEST_F(DialogTest, CancelWhilePausedAndResumeStaysPaused) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  // The user pauses before cancelling. The dialog asks once, remains Paused and sends no new
  // submit.
  f.dialog.OnCommand(kActionButton);
  f.dialog.OnCommand(CDownloaderDlg::kIdCancel);
  EXPECT_EQ(f.view.questions.size(), 1u);
  EXPECT_EQ(f.dialog.state(), Paused);
  EXPECT_EQ(f.http.submits, 1);
}

TEST_F(DialogTest, CompleteStateOffersOpenAndClosesWithoutQuestion) {
  // These are every route to closing: the Cancel button, the dialog's cancel id, the tray menu's
  // Close and the window's own close (the -1 selects OnClose). Each must end a complete dialog
  // with kEndComplete and ask no question.
  for (int command : {static_cast<int>(kCancelButton), CDownloaderDlg::kIdCancel, static_cast<int>(kMenuClose), -1}) {
    DialogFixture f;
    f.http.progress_status = WsStatusReceiving;
    f.http.total_size = 10;
    f.http.received_bytes = 10;
    f.dialog.OnInitDialog();
    // Outcome 0 ends the transfer without an error, and with 10 of 10 bytes received the dialog
    // reaches Complete.
    FailNextPoll(f, 0);
    ASSERT_EQ(f.dialog.state(), Complete);
    EXPECT_EQ(f.view.Text(kHideOrOpenButton), "Open");
    EXPECT_EQ(f.view.Text(kActionButton), "Open Folder");
    EXPECT_EQ(f.view.Text(kCancelButton), "Close");
    EXPECT_EQ(f.view.Text(kLabel), "Downloading " + Title() + " complete.");
    EXPECT_EQ(f.view.window_title, Title() + " (Complete)");
    EXPECT_TRUE(f.view.hidden_controls[kStatusLine]);
    EXPECT_EQ(f.view.progress, 100);
    EXPECT_EQ(f.view.flashes, 4);
    if (command < 0) {
      f.dialog.OnClose();
    } else {
      f.dialog.OnCommand(command);
    }
    EXPECT_TRUE(f.view.questions.empty());
    EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndComplete});
    EXPECT_EQ(f.report.canceled, 0);
  }
}

// The check waits a little; bytes that land during that wait belong to the
// end figures, whether the transfer completes or fails.
TEST_F(DialogTest, FiguresTakenAfterTheCheckThatEndsTheTransfer) {
  // Both a clean end (0) and a connection error must report the figures read after the check.
  for (int32_t outcome : {0, static_cast<int32_t>(WsErrorConnection)}) {
    DialogFixture f;
    f.http.progress_status = WsStatusReceiving;
    f.http.total_size = 100;
    f.http.received_bytes = 60;
    f.dialog.OnInitDialog();
    // during_check runs inside the fake's end check, raising the bytes from 60 to 100 while the
    // dialog is still waiting on that check.
    f.http.during_check = [&f] { f.http.received_bytes = 100; };
    FailNextPoll(f, outcome);
    EXPECT_EQ(f.report.data_received, 100u) << outcome;
    EXPECT_EQ(f.report.file_size, 100u) << outcome;
  }
}

TEST_F(DialogTest, OpeningTheFileNeedsAnAcceptedSignature) {
  DialogFixture f("/tmp/some/setup.exe");
  f.dialog.OnInitDialog();
  FailNextPoll(f, WsStatusComplete);
  // With the signature refused, Open opens nothing. It shows a single message about the digital
  // signature and leaves the dialog Complete and open.
  f.desktop.signature_ok = false;
  f.dialog.OnCommand(kHideOrOpenButton);
  EXPECT_TRUE(f.desktop.opened.empty());
  ASSERT_EQ(f.view.messages.size(), 1u);
  EXPECT_NE(f.view.messages[0].text.find("digital signature"), std::string::npos);
  EXPECT_EQ(f.dialog.state(), Complete);
  EXPECT_TRUE(f.view.end_codes.empty());
  // Open Folder is still offered and ends the dialog.
  f.dialog.OnCommand(kActionButton);
  EXPECT_EQ(f.desktop.shown, std::vector<std::string>{"/tmp/some/setup.exe"});
  EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndComplete});

  DialogFixture g("/tmp/some/setup.exe");
  g.dialog.OnInitDialog();
  FailNextPoll(g, 0);
  // The tray menu's Open, with signature_ok left as the fixture sets it, opens the file and ends
  // the dialog.
  g.dialog.OnCommand(kMenuOpen);
  EXPECT_EQ(g.desktop.opened, std::vector<std::string>{"/tmp/some/setup.exe"});
  EXPECT_EQ(g.view.end_codes, std::vector<int>{kEndComplete});
}

TEST_F(DialogTest, ErrorPathTable) {
  // The question and the message both end the dialog as failed and mark the report canceled; they
  // differ only in icon.
  enum Outcome { kRetry, kQuestionNoFails, kMessageFails };
  struct Row {
    int32_t error;
    bool data_seen;
    Outcome outcome;
    const char* message_part;
  } rows[] = {
      {WsErrorContentType, false, kQuestionNoFails, "could not connect to"},
      {WsErrorOpenSession, false, kQuestionNoFails, "could not connect to"},
      {WsErrorSendFailed, false, kQuestionNoFails, "could not connect to"},
      {WsErrorContentType, true, kRetry, nullptr},
      {WsErrorOpenSession, true, kRetry, nullptr},
      {WsErrorSendFailed, true, kRetry, nullptr},
      {WsErrorProxyAuthentication, false, kQuestionNoFails, "could not connect to"},
      {WsErrorProxyAuthentication, true, kRetry, nullptr},
      {WsErrorNotFound, false, kMessageFails, "again from"},
      {WsErrorNotFound, true, kMessageFails, "again from"},
      {WsErrorRequiresIe7, false, kMessageFails, "Internet Explorer 7 or later"},
      {WsErrorRequiresIe8, false, kMessageFails, "Internet Explorer 8 or later"},
      {WsErrorConnection, false, kRetry, nullptr},
      {WsErrorTimeout, false, kRetry, nullptr},
      {WsErrorServer, false, kRetry, nullptr},
      {WsErrorTargetFile, false, kRetry, nullptr},
      {WsErrorUnknown, false, kRetry, nullptr},
  };
  // Content type, open session, send failure and proxy authentication ask the connect question
  // only when no data was seen, and simply retry once data has been seen. Not found and the
  // browser requirements fail either way. The remaining errors retry.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.error << " data " << row.data_seen);
    DialogFixture f;
    // Having seen data is simulated by the status alone; no byte counts are set.
    if (row.data_seen) f.http.progress_status = WsStatusReceiving;
    f.dialog.OnInitDialog();
    FailNextPoll(f, row.error);
    EXPECT_EQ(f.report.last_error, row.error);
    switch (row.outcome) {
      case kRetry:
        EXPECT_EQ(f.dialog.state(), Retrying);
        EXPECT_TRUE(f.view.messages.empty());
        break;
      case kQuestionNoFails:
      case kMessageFails:
        ASSERT_EQ(f.view.messages.size(), 1u);
        EXPECT_NE(f.view.messages[0].text.find(row.message_part), std::string::npos);
        EXPECT_EQ(f.view.messages[0].icon, row.outcome == kMessageFails ? MessageIcon::kError : MessageIcon::kWarning);
        EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndFailed});
        EXPECT_EQ(f.report.canceled, 1);
        break;
    }
  }
}

TEST_F(DialogTest, FailureDeletesOnlyAnEmptyTarget) {
  crvn::testing::TempDir dir;
  for (const char* content : {"", "partial"}) {
    const std::string path = dir.file("target.bin");
    { std::ofstream(path) << content; }
    DialogFixture f(path);
    f.dialog.OnInitDialog();
    FailNextPoll(f, WsErrorNotFound);
    EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndFailed});
    // After a failure, the empty target is deleted and the partly written one is kept. The
    // expression *content != '\0' is true only for "partial".
    EXPECT_EQ(std::ifstream(path).good(), *content != '\0') << content;
  }
}

TEST_F(DialogTest, EndOfSessionPersistsAndMarksCanceledUnlessComplete) {
  for (bool complete : {false, true}) {
    DialogFixture f;
    f.dialog.OnInitDialog();
    if (complete) FailNextPoll(f, 0);
    // False means the session is not ending, so nothing ends.
    f.dialog.OnEndSession(false);
    EXPECT_TRUE(f.view.end_codes.empty());
    // With true the dialog ends with kEndSession and persists once. It cancels the request and
    // marks the report canceled only when the download is not complete.
    f.dialog.OnEndSession(true);
    EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndSession});
    EXPECT_EQ(f.report.canceled, complete ? 0 : 1);
    EXPECT_EQ(f.report.persists, 1);
    EXPECT_EQ(f.http.cancels, complete ? 0 : 1);
    f.timers.Advance(5000);  // no timer outlives the end
    EXPECT_EQ(f.view.end_codes.size(), 1u);
  }
}

// The file became whole after the last poll: the report built at the end
// of the session says so, with the last figures.
TEST_F(DialogTest, EndOfSessionReadsTheEndStateAndFiguresOnceMore) {
  DialogFixture f;
  f.http.total_size = 1000;
  f.http.received_bytes = 400;
  f.dialog.OnInitDialog();
  f.timers.Advance(1000);
  ASSERT_EQ(f.report.data_received, 400u);
  f.http.received_bytes = 1000;
  // The transfer ends without any poll seeing it. Only OnEndSession's own final read can find it
  // complete and take the 1000 bytes.
  f.http.EndTransferWith(0);
  f.dialog.OnEndSession(true);
  EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndSession});
  EXPECT_EQ(f.report.canceled, 0);
  EXPECT_EQ(f.report.data_received, 1000u);
  EXPECT_EQ(f.report.file_size, 1000u);
  // Because the end state is read as complete, the request is not cancelled.
  EXPECT_EQ(f.http.cancels, 0);
}

// The message about a failed transfer is open when the session ends: the
// request is idle by then, and that is no completion.
TEST_F(DialogTest, EndOfSessionWhileAMessageIsOpenEndsOnceAsCanceled) {
  for (int32_t error : {WsErrorOpenSession, WsErrorContentType, WsErrorNotFound, WsErrorRequiresIe8}) {
    SCOPED_TRACE(error);
    DialogFixture f;
    f.dialog.OnInitDialog();
    // The hook ends the session from inside the open message or question. The dialog must end
    // exactly once as canceled and not take the idle request for a completion.
    f.view.on_message = [&] { f.dialog.OnEndSession(true); };
    FailNextPoll(f, error);
    EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndSession});
    EXPECT_EQ(f.report.canceled, 1);
    EXPECT_EQ(f.report.last_error, error);
    EXPECT_NE(f.dialog.state(), Complete);
  }
}

TEST_F(DialogTest, DurationCountsOnlyRunningPolls) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  f.timers.Advance(3000);
  // Three polls at 1000 ms each add up to 3000 ms.
  EXPECT_EQ(f.report.duration, 3000u);
  f.dialog.OnCommand(kActionButton);  // pause
  f.timers.Advance(10000);
  f.dialog.OnCommand(kActionButton);  // resume
  f.timers.Advance(2000);
  // The 10 s spent paused are not counted, so the total is 3000 plus 2000.
  EXPECT_EQ(f.report.duration, 5000u);
}

// Repairs.

TEST_F(DialogTest, FailedSubmitGoesToTheErrorPathInsteadOfConnectingForever) {
  DialogFixture f;
  // A failing Submit has to reach the error path at the first poll, giving Retrying with a 10 s
  // countdown.
  f.http.submit_result = WsErrorConnection;
  f.dialog.OnInitDialog();
  f.timers.Advance(1000);
  EXPECT_EQ(f.dialog.state(), Retrying);
  EXPECT_EQ(f.report.last_error, WsErrorConnection);
  // The retry submits again; now it works.
  f.http.submit_result = 0;
  // 11 s covers the countdown and the new submit, which now succeeds. The three polls that follow
  // keep the dialog Downloading with the poll timer still armed.
  f.timers.Advance(11000);
  EXPECT_EQ(f.dialog.state(), Downloading);
  f.timers.Advance(3000);
  EXPECT_EQ(f.dialog.state(), Downloading);
  EXPECT_TRUE(f.timers.Armed(kPollTimer));
}

// A transfer can end inside the submit's own short wait (a file already
// whole, a loopback server): the request is idle at the first poll, and the
// dialog must reach its end instead of waiting in Downloading for good.
TEST_F(DialogTest, SubmitThatEndsAtOnceIsTakenAsTheTransfersEnd) {
  DialogFixture f;
  f.http.submit_ends_at_once = true;
  f.http.progress_status = WsStatusComplete;
  f.http.received_bytes = 4096;
  f.http.total_size = 4096;
  f.dialog.OnInitDialog();
  // The request is idle at the first poll with a complete status, so the dialog ends as Complete
  // and takes the final figures.
  f.timers.Advance(1000);
  EXPECT_EQ(f.dialog.state(), Complete);
  EXPECT_EQ(f.report.data_received, 4096u);
  EXPECT_EQ(f.view.progress, 100);
  // A pause leaves the request idle too, and stays paused.
  DialogFixture g;
  g.dialog.OnInitDialog();
  // A paused request is idle too, but the poll must not take that for the end of the transfer.
  g.dialog.OnCommand(kMenuPause);
  g.timers.Advance(3000);
  EXPECT_EQ(g.dialog.state(), Paused);
}

TEST_F(DialogTest, PercentStaysWithinZeroToHundred) {
  // A zero total gives 0. 999 of 1000 gives 99, so the percentage truncates rather than rounds.
  // Any count above the total, UINT64_MAX over 1 included, gives 100.
  EXPECT_EQ(PercentOf(0, 0), 0);
  EXPECT_EQ(PercentOf(5, 0), 0);
  EXPECT_EQ(PercentOf(999, 1000), 99);
  EXPECT_EQ(PercentOf(1000, 1000), 100);
  EXPECT_EQ(PercentOf(5000, 1000), 100);
  EXPECT_EQ(PercentOf(UINT64_MAX, 1), 100);
  DialogFixture f;
  f.http.progress_status = WsStatusReceiving;
  f.http.received_bytes = 3000;
  f.http.total_size = 1000;
  f.dialog.OnInitDialog();
  // 3000 of 1000 bytes shows 100 both in the dialog and on the bar.
  EXPECT_EQ(f.dialog.percent(), 100);
  EXPECT_EQ(f.view.progress, 100);
}

TEST_F(DialogTest, KeepWaitsForIdleWithinABound) {
  DialogFixture f;
  f.dialog.OnInitDialog();
  // The request never reports idle: the wait gives up after its bound.
  f.view.on_question = [&] {
    // Queuing 1000 running checks while the question is open means every idle check made during
    // Keep sees a running request.
    f.http.checks_queue.assign(1000, WsStatusRequestRunning);
  };
  f.view.question_answers = {CancelMessageBox::kKeep};
  f.dialog.OnCommand(kCancelButton);
  EXPECT_EQ(f.view.end_codes, std::vector<int>{kEndKept});
  // The wait sleeps 100 ms per check and gives up after kIdleWaitChecks of them. The dialog still
  // ends as kept.
  EXPECT_EQ(f.timers.slept_ms, 100 * CDownloaderDlg::kIdleWaitChecks);
}

}  // namespace
}  // namespace downloader::testing
