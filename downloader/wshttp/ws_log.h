// WsLog: the log writer of the HTTP library, and the library log reached
// through g_libraryLog. Lines may carry a time stamp "[MM/DD/YY HH:MM:SS]: ";
// errors carry the prefix "**ERROR: "; closing a log with summaryOnClose
// writes the "***SUMMARY***" section. Nothing here reports a failure.
#pragma once

#include "wshttp/file_writer.h"
#include "wshttp/ws_string.h"

class WsLog : public FileWriter {
 public:
  // As FileWriter; all three flags start false.
  explicit WsLog(const WsString& path);
  ~WsLog() override;

  // Writes the summary section when summaryOnClose is set, then closes.
  void Close() override;
  // Opens (recreating the file), then writes title (never time-stamped) and
  // the separator.
  virtual void Start(const WsString& title);

  // One line: the time stamp (when timestamps is set) followed by text.
  void Write(const WsString& text);
  // Separator, Write(text), separator.
  void WriteSection(const WsString& text);
  // WriteSection("***SUMMARY***").
  void WriteSummary();
  // Write("**ERROR: " + text).
  void LogError(const WsString& text);

  void SetTimestamps(bool on) { timestamps_ = on; }
  void SetEnabled(bool on) { enabled_ = on; }
  void SetSummaryOnClose(bool on) { summaryOnClose_ = on; }
  bool IsEnabled() const { return enabled_; }

 private:
  bool timestamps_ = false;
  bool enabled_ = false;
  bool summaryOnClose_ = false;
};

// "[" + GetDateString() + " " + GetTimeString() + "]: ".
WsString GetLogTimestamp();

// The library log, null while there is none. Set once before any worker
// thread exists (by the request manager) and only read afterwards.
extern WsLog* g_libraryLog;

void SetLibraryLog(WsLog* log);
// True when there is a library log and it is enabled.
bool IsLibraryLogging();
// Write(text) on the library log while IsLibraryLogging; otherwise nothing.
void LibraryLog(const WsString& text);
// LogError(text) on the library log while IsLibraryLogging; otherwise nothing.
void LibraryLogError(const WsString& text);

// Tag lines: "<Class::Method>" when a method starts, "</Class::Method>" when it
// returns normally. tag is "Class::Method".
void LibraryLogOpenTag(const char* tag);
void LibraryLogCloseTag(const char* tag);

// Brackets a method with its tag lines: the opening tag when built, the
// closing tag when destroyed on a normal return, none while an exception
// passes or after SkipClosingTag (for the paths that return without one).
class WsLogTagScope {
 public:
  explicit WsLogTagScope(const char* tag);
  ~WsLogTagScope();
  WsLogTagScope(const WsLogTagScope&) = delete;
  WsLogTagScope& operator=(const WsLogTagScope&) = delete;
  void SkipClosingTag() { skip_ = true; }

 private:
  const char* tag_;
  int exceptionsAtEntry_;
  bool skip_ = false;
};
