// The plain text-file writer of the HTTP library's logs. A writer takes an
// exclusive advisory lock on the file it created, so a second writer on the
// same path finds it busy and neither truncates nor writes into it, as a file
// that is shared for reading only behaves.
#include "wshttp/file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char kLogSeparator[] = "------------------------------------------------";

FileWriter::FileWriter(const WsString& path) : path_(path) {}

FileWriter::~FileWriter() { FileWriter::Close(); }

bool FileWriter::Open() {
  FileWriter::Close();
  // An empty path would name no file of ours; never fall back to a default.
  if (path_.empty()) return false;
  // O_NONBLOCK: a FIFO at the path fails at once instead of blocking the
  // program; for a regular file it changes nothing.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return false;
  // Truncate only once the file is ours, so a busy log keeps its lines (this
  // also refuses anything but a regular file).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  fileHandle_.store(fd);
  return true;
}

void FileWriter::Close() {
  const int fd = fileHandle_.exchange(-1);
  if (fd >= 0) ::close(fd);  // closing also releases the lock
}

void FileWriter::Write(const WsString& text) {
  const int fd = fileHandle_.load();
  if (fd < 0) return;
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write results are not reported
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void FileWriter::WriteLine(const WsString& text) {
  WsString line(text);
  line.push_back('\n');
  Write(line);
}

void FileWriter::WriteSeparator() { WriteLine(kLogSeparator); }
