// Fakes for the download dialog's ports: a scripted request, a recording
// window, timers and a clock in virtual time, a recording desktop, tray
// shell and report.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/cancel_message_box.h"
#include "app/dialog_view.h"
#include "app/download_dialog.h"
#include "app/http_port.h"
#include "app/report_port.h"
#include "app/tray_icon.h"
#include "wshttp/ws_status.h"

namespace downloader::testing {

// FakeHttp is a scripted request: every call is counted or recorded, and each result comes from a
// public field the test sets beforehand. Submit, Check, Cancel and EndTransferWith share the
// running flag and outcome_when_done. Together they drive a transfer from started to ended.
class FakeHttp : public HttpPort {
 public:
  // Handles are numbered per fake, so the first success gives 1 and the next gives 2. A failed
  // open writes handle 0 and leaves last_handle alone. The product and version are recorded joined
  // by one space: "KV Downloader" and "1.0.1" give "KV Downloader 1.0.1".
  int32_t Open(const std::string& product, const std::string& version, RequestHandle* handle) override {
    opens.push_back(product + " " + version);
    if (open_result != 0) {
      *handle = 0;
      return open_result;
    }
    *handle = ++last_handle;
    return 0;
  }
  int32_t Close(RequestHandle handle) override {
    closed.push_back(handle);
    return 0;
  }
  int32_t Cancel(RequestHandle) override {
    ++cancels;
    running = false;
    return 0;
  }
  // Only a successful submit marks the transfer running, and not when submit_ends_at_once is set.
  // A failing submit leaves running as it was.
  int32_t Submit(RequestHandle, uint32_t) override {
    ++submits;
    if (submit_result == 0 && !submit_ends_at_once) running = true;
    return submit_result;
  }
  // The order matters. The during_check hook runs first, so it can change the queue or the state
  // for this same check. Queued results then win over the running state. A running transfer with
  // an outcome returns that outcome once and becomes idle; without an outcome it reports running
  // forever.
  int32_t Check(RequestHandle, uint32_t) override {
    ++checks;
    if (during_check) during_check();
    if (!checks_queue.empty()) {
      const int32_t r = checks_queue.front();
      checks_queue.pop_front();
      return r;
    }
    if (running) {
      if (outcome_when_done.has_value) {
        running = false;
        return outcome_when_done.value;
      }
      return WsStatusRequestRunning;
    }
    return WsStatusRequestIdle;
  }
  // Elapsed time is always reported as 0; the other four values come straight from the fields.
  int32_t GetDownloadProgress(RequestHandle, int32_t* status, uint64_t* received, uint64_t* total,
                              uint32_t* elapsed, uint32_t* remaining) override {
    *status = progress_status;
    *received = received_bytes;
    *total = total_size;
    *elapsed = 0;
    *remaining = seconds_remaining;
    return 0;
  }
  // Disabling clears stream_path whatever path is passed. The result is stream_result either way.
  int32_t SetStreamToFile(RequestHandle, bool enable, const std::string& path) override {
    stream_path = enable ? path : std::string();
    return stream_result;
  }
  int32_t SetUrl(RequestHandle, const std::string& value) override {
    url = value;
    return url_result;
  }
  // The flag is written only when the check itself succeeds, so on a failure the caller's variable
  // keeps its previous value.
  int32_t IsValidUrl(RequestHandle, const std::string&, bool* valid) override {
    if (valid_result == 0) *valid = url_valid;
    return valid_result;
  }

  // Makes the running transfer end with this result at the next check.
  void EndTransferWith(int32_t result) { outcome_when_done = {true, result}; }
  // Clears any scheduled end, so Check keeps answering running until EndTransferWith is called.
  void KeepRunning() { outcome_when_done = {false, 0}; }

  // A small optional value: has_value false means no end is scheduled.
  struct Outcome {
    bool has_value = false;
    int32_t value = 0;
  };
  Outcome outcome_when_done;
  std::function<void()> during_check;  // what happens while Check waits
  bool running = false;
  std::deque<int32_t> checks_queue;
  int32_t progress_status = WsStatusSubmitting;
  uint64_t received_bytes = 0;
  uint64_t total_size = 0;
  uint32_t seconds_remaining = 0;
  int32_t submit_result = 0;
  // The submit's own wait already saw the end: the request is idle at once.
  bool submit_ends_at_once = false;
  int32_t open_result = 0;
  int32_t stream_result = 0;
  int32_t url_result = 0;
  int32_t valid_result = 0;
  bool url_valid = true;
  int submits = 0;
  int cancels = 0;
  int checks = 0;
  RequestHandle last_handle = 0;
  std::vector<std::string> opens;
  std::vector<RequestHandle> closed;
  std::string stream_path;
  std::string url;
};

// Timers and a clock in virtual time; Advance fires due timers in order.
class VirtualTimers : public TimerPort {
 public:
  // Setting an id that is already armed replaces its period and restarts it from now. At now
  // 100000 with a period of 500, it is first due at 100500.
  void SetTimer(int id, int period_ms) override { timers[id] = {period_ms, now + static_cast<uint64_t>(period_ms)}; }
  void KillTimer(int id) override { timers.erase(id); }
  // The 64-bit virtual clock is truncated to 32 bits, as a tick count would be.
  uint32_t TickCount() override { return static_cast<uint32_t>(now); }
  // Sleep only moves the clock; no timer fires here, because only Advance delivers ticks.
  void Sleep(int ms) override {
    now += static_cast<uint64_t>(ms);
    slept_ms += ms;
  }
  bool Armed(int id) const { return timers.count(id) != 0; }

  // Moves time forward by ms, delivering each tick to the dialog.
  void Advance(uint64_t ms) {
    // Repeatedly picks the earliest due timer; on equal due times the lowest id wins, since the
    // map is ordered and the comparison is strict. With timer 1 every 250 ms at now 100000,
    // Advance(600) fires at 100250 and 100500, then leaves now at 100600.
    const uint64_t end = now + ms;
    for (;;) {
      int next_id = 0;
      // Starting one past the end lets a timer due exactly at the end still fire.
      uint64_t next_due = end + 1;
      for (const auto& [id, timer] : timers) {
        if (timer.due < next_due) {
          next_due = timer.due;
          next_id = id;
        }
      }
      if (next_due > end) break;
      now = next_due;
      // The timer is rescheduled before OnTimer runs, so a handler that kills or re-sets this id
      // has the last word.
      timers[next_id].due = now + static_cast<uint64_t>(timers[next_id].period);
      if (dialog != nullptr) dialog->OnTimer(next_id);
    }
    // The clock always lands on the end, even when nothing fired.
    now = end;
  }

  struct Timer {
    int period = 0;
    uint64_t due = 0;
  };
  std::map<int, Timer> timers;
  // Virtual time starts at 100000 rather than 0, so the first tick counts are well above zero.
  uint64_t now = 100000;
  int slept_ms = 0;
  CDownloaderDlg* dialog = nullptr;
};

struct ShownMessage {
  std::string caption;
  std::string text;
  MessageIcon icon;
  MessageButtons buttons;
};

// FakeView is a recording window. Answers to messages and questions come from queues, falling back
// to defaults when a queue is empty.
class FakeView : public DownloadDialogView {
 public:
  // Setting a text also unhides the control. Every text sent to the status line is kept in order
  // in status_history.
  void SetControlText(int control, const std::string& text) override {
    texts[control] = text;
    hidden_controls.erase(control);
    if (control == kStatusLine) status_history.push_back(text);
  }
  void HideControl(int control) override { hidden_controls[control] = true; }
  void FocusControl(int control) override { focus = control; }
  void SetWindowTitle(const std::string& title) override { window_title = title; }
  void SetProgressPosition(int position) override { progress = position; }
  // The position wraps to 0 once it passes 100, as a marquee bar would.
  void StepProgress() override {
    progress += kProgressStep;
    if (progress > 100) progress = 0;
    ++steps;
  }
  void FlashTaskbar(int count) override { flashes += count; }
  // on_message runs before an answer is taken, so it can queue one or act on the dialog. With
  // nothing queued, yes/no boxes answer No and all others answer Ok.
  int ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon,
                  MessageButtons buttons) override {
    messages.push_back({caption, text, icon, buttons});
    if (on_message) on_message();
    if (message_answers.empty()) return buttons == MessageButtons::kYesNo ? kResultNo : kResultOk;
    const int answer = message_answers.front();
    message_answers.pop_front();
    return answer;
  }
  // With no answer queued, the question answers resume.
  int RunQuestion(const CancelMessageBox& question) override {
    questions.push_back(question.text());
    if (on_question) on_question();
    if (question_answers.empty()) return CancelMessageBox::kResume;
    const int answer = question_answers.front();
    question_answers.pop_front();
    return answer;
  }
  // The command is forwarded to the dialog's handler, as a real window would do; minimized tracks
  // only the last command.
  void SendSysCommand(SysCommand command) override {
    minimized = command == SysCommand::kMinimize;
    if (dialog != nullptr) dialog->OnSysCommand(command);
  }
  void HideWindow() override { window_visible = false; }
  void ShowWindow() override { window_visible = true; }
  void BringToForeground() override { ++foregrounds; }
  void ShowTrayMenu(const std::vector<int>& commands) override { tray_menus.push_back(commands); }
  // End codes are only recorded, and the window stays as it is.
  void EndDialog(int code) override { end_codes.push_back(code); }

  std::string Text(int control) const {
    auto it = texts.find(control);
    return it == texts.end() ? std::string() : it->second;
  }

  std::map<int, std::string> texts;
  std::map<int, bool> hidden_controls;
  std::vector<std::string> status_history;
  std::string window_title;
  int focus = 0;
  int progress = -1;
  int steps = 0;
  int flashes = 0;
  int foregrounds = 0;
  bool minimized = false;
  bool window_visible = true;
  std::vector<ShownMessage> messages;
  std::deque<int> message_answers;
  std::function<void()> on_message;
  std::vector<std::string> questions;
  std::deque<int> question_answers;
  std::function<void()> on_question;
  std::vector<std::vector<int>> tray_menus;
  std::vector<int> end_codes;
  CDownloaderDlg* dialog = nullptr;
};

// FakeDesktop records every path it receives. Opening always succeeds, and the signature result is
// signature_ok.
class FakeDesktop : public DesktopPort {
 public:
  bool VerifySignature(const std::string& path) override {
    verified.push_back(path);
    return signature_ok;
  }
  bool OpenFile(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  void ShowInFolder(const std::string& path) override { shown.push_back(path); }
  bool signature_ok = true;
  std::vector<std::string> verified, opened, shown;
};

// Calls are kept in order with their kind, and Count tallies them by kind, for example "add".
class FakeTrayShell : public TrayShell {
 public:
  bool LoadIcon() override { return available; }
  void Add(const NotifyIconRecord& record) override { calls.push_back({"add", record}); }
  void Modify(const NotifyIconRecord& record) override { calls.push_back({"modify", record}); }
  void Delete(const NotifyIconRecord& record) override { calls.push_back({"delete", record}); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& call : calls) n += call.first == what;
    return n;
  }
  bool available = true;
  std::vector<std::pair<std::string, NotifyIconRecord>> calls;
};

// canceled starts at -1, so a test can tell "never set" from 0. Send counts the attempt before it
// throws, when throwing is asked for.
class FakeReport : public ReportPort {
 public:
  void SetFileSize(uint64_t size) override { file_size = size; }
  void SetDataReceived(uint64_t bytes) override { data_received = bytes; }
  void SetLastError(int32_t status) override { last_error = status; }
  void SetCanceled(int32_t value) override { canceled = value; }
  void AddDuration(uint32_t ms) override { duration += ms; }
  void AddDisconnect() override { ++disconnects; }
  void Persist() override { ++persists; }
  void Send() override {
    ++sends;
    if (throw_on_send) throw 42;
  }
  uint64_t file_size = 0, data_received = 0;
  int32_t last_error = 0;
  int32_t canceled = -1;
  uint64_t duration = 0;
  int disconnects = 0, persists = 0, sends = 0;
  bool throw_on_send = false;
};

// One dialog wired to fresh fakes.
struct DialogFixture {
  // The fakes are declared before the dialog, so they already exist when Services() hands the
  // constructor their addresses. The dialog pointer is given to the timers and the view only
  // afterwards, so ticks and system commands reach it. The default target path does not exist.
  explicit DialogFixture(std::string target = "/nonexistent/target.bin", RequestHandle handle = 1)
      : dialog(Services(), handle, std::move(target), &report) {
    timers.dialog = &dialog;
    view.dialog = &dialog;
  }
  CDownloaderDlg::Services Services() { return {&http, &view, &timers, &desktop, &tray}; }
  FakeHttp http;
  FakeView view;
  VirtualTimers timers;
  FakeDesktop desktop;
  FakeTrayShell tray;
  FakeReport report;
  CDownloaderDlg dialog;
};

}  // namespace downloader::testing
