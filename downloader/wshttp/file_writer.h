// FileWriter: the plain text-file writer under the HTTP library's logs. Open
// recreates the file (an existing one is emptied); every write is one system
// call, so lines written from two threads may interleave but are never split.
// A file that cannot be opened leaves the writer without a file, and every
// later write then does nothing: logging never reports or raises a failure.
#pragma once

#include <atomic>

#include "wshttp/ws_string.h"

class FileWriter {
 public:
  // Stores the path; opens nothing.
  explicit FileWriter(const WsString& path);
  // Closes the file if the owner has not (the owner is expected to Close).
  virtual ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates the file anew for writing, readers allowed. Fails (and the writer
  // stays without a file) when the path is empty, its folder does not exist,
  // or another writer holds the file open: that writer's content is then left
  // untouched. Returns whether a file is open.
  virtual bool Open();
  // Closes the file; harmless when none is open.
  virtual void Close();

  // Writes the bytes of text, nothing added.
  void Write(const WsString& text);
  // Writes text followed by one line feed, in a single write.
  void WriteLine(const WsString& text);
  // Writes the separator line: 48 hyphens and a line feed.
  void WriteSeparator();

  bool IsOpen() const { return fileHandle_.load() >= 0; }
  const WsString& GetPath() const { return path_; }

 private:
  WsString path_;
  std::atomic<int> fileHandle_{-1};
};

// The separator line of both logs, without its line feed.
extern const char kLogSeparator[];
