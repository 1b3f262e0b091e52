// The HTTP library's log writer and the library-log functions.
#include "wshttp/ws_log.h"

#include <exception>

#include "wshttp/ws_time.h"

// Null until SetLibraryLog is called; every LibraryLog function checks it through
// IsLibraryLogging, so lines sent before a log is set are dropped.
WsLog* g_libraryLog = nullptr;

WsLog::WsLog(const WsString& path) : FileWriter(path) {}

WsLog::~WsLog() = default;

void WsLog::Close() {
  // The summary goes out before the base class closes the file, so that it still has an open file
  // to land in.
  if (summaryOnClose_) WriteSummary();
  FileWriter::Close();
}

void WsLog::Start(const WsString& title) {
  Open();
  // Going through FileWriter::WriteLine rather than Write is what keeps the title free of a time
  // stamp.
  FileWriter::WriteLine(title);
  WriteSeparator();
}

void WsLog::Write(const WsString& text) {
  if (timestamps_) {
    FileWriter::WriteLine(GetLogTimestamp() + text);
  } else {
    FileWriter::WriteLine(text);
  }
}

void WsLog::WriteSection(const WsString& text) {
  WriteSeparator();
  Write(text);
  WriteSeparator();
}

void WsLog::WriteSummary() { WriteSection("***SUMMARY***"); }

void WsLog::LogError(const WsString& text) { Write("**ERROR: " + text); }

WsString GetLogTimestamp() { return "[" + GetDateString() + " " + GetTimeString() + "]: "; }

void SetLibraryLog(WsLog* log) { g_libraryLog = log; }

bool IsLibraryLogging() { return g_libraryLog != nullptr && g_libraryLog->IsEnabled(); }

void LibraryLog(const WsString& text) {
  if (IsLibraryLogging()) g_libraryLog->Write(text);
}

void LibraryLogError(const WsString& text) {
  if (IsLibraryLogging()) g_libraryLog->LogError(text);
}

void LibraryLogOpenTag(const char* tag) {
  if (IsLibraryLogging()) g_libraryLog->Write(WsString("<") + tag + ">");
}

void LibraryLogCloseTag(const char* tag) {
  if (IsLibraryLogging()) g_libraryLog->Write(WsString("</") + tag + ">");
}

WsLogTagScope::WsLogTagScope(const char* tag)
    : tag_(tag), exceptionsAtEntry_(std::uncaught_exceptions()) {
  LibraryLogOpenTag(tag_);
}

WsLogTagScope::~WsLogTagScope() {
  // Skipped after SkipClosingTag, or when more exceptions are in flight than at entry, so an
  // unwinding method gets no closing tag.
  if (skip_ || std::uncaught_exceptions() > exceptionsAtEntry_) return;
  try {
    LibraryLogCloseTag(tag_);
  } catch (...) {
    // A log line that cannot be built is dropped; a destructor must not throw.
  }
}
