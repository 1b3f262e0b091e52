// WsHttpSession: the target file, the placing of an answer against the
// bytes already held (resume, start over, complete), and the read loop with
// its progress figures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/http_headers.h"
#include "wshttp/ws_files.h"
#include "wshttp/ws_http_session.h"
#include "wshttp/ws_http_support.h"
#include "wshttp/ws_lock.h"
#include "wshttp/ws_resume_rules.h"
#include "wshttp/ws_resume_store.h"
#include "wshttp/ws_text.h"

using namespace dl::platform;

namespace {

// The target, locked against a second writer while it is open.
int OpenForAppend(const WsString& path) { return OpenExclusiveForWriting(path, O_WRONLY | O_APPEND, false); }

}  // namespace

void WsHttpSession::AskForHeldBytesAtOnce() {
  if (!streamToFile) return;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    if (progress.bytesReceived > 0) return;  // within a run the count asks already
  }
  struct stat info;
  if (::stat(targetPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return;
  const WsString stored = validator_.empty() ? StoredResumeValidator(targetPath) : validator_;
  if (stored.empty()) return;
  validator_ = stored;
  SetBytesReceived(static_cast<uint64_t>(info.st_size));
}

void WsHttpSession::OpenTargetFile() {
  LibraryLog("\t[Submit]: Streaming to file enabled.  Creating file...");
  fileHandle = OpenForAppend(targetPath);
  if (fileHandle < 0) {
    if (errno == EWOULDBLOCK) ReportError("The target file is being written by another program.");
    throw WsErrorTargetFile;
  }
  struct stat info;
  if (::fstat(fileHandle, &info) == 0) {
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    LibraryLog("\t[Submit]: File already exists: " + FormatDecimal64(static_cast<int64_t>(size)));
    SetBytesReceived(size);
    // Bytes held from an earlier run: their validator was stored with them.
    if (size > 0 && validator_.empty()) validator_ = StoredResumeValidator(targetPath);
  }
}

void WsHttpSession::AdoptValidator(const WsString& validator) {
  validator_ = validator;
  StoreResumeValidator(targetPath, validator_);
}

// Empties the target file and counts nothing held; the answer's body then
// starts the file, and total is its size (0: unknown).
// Emptied in place: the file stays open and locked, so no other writer
// can take it between a removal and a new open.
void WsHttpSession::StartFileOver(uint64_t total) {
  if (fileHandle < 0 || ::ftruncate(fileHandle, 0) != 0) {
    ReportError("Could not empty the target file: " + WsString(std::strerror(errno)));
    throw WsErrorTargetFile;
  }
  std::lock_guard<std::mutex> lock(progressMutex_);
  progress.bytesReceived = 0;
  progress.totalSize = total;
}

void WsHttpSession::KeepValidatorOfAnswer() {
  WsString etag;
  WsString lastModified;
  const bool hasEtag = QueryHeaderText("ETag", etag);
  const bool hasDate = QueryHeaderText("Last-Modified", lastModified);
  AdoptValidator(SelectValidator(hasEtag ? &etag : nullptr, hasDate ? &lastModified : nullptr));
}

// Decides how the answer at hand meets the bytes already in the target
// file. An answer to an unranged request is the file from byte 0: with
// nothing held it is simply read; with a partial file it is replaced by a
// ranged request (If-Range with the validator), and a held file that is
// as long as announced is already complete. An answer to a ranged request
// continues the file only as a 206 starting at the held bytes.
void WsHttpSession::PlaceAnswer(const WsString& path, uint32_t flags, bool present) {
  answerWithoutBody_ = false;
  for (int round = 0; round < 3; ++round) {
    uint64_t held;
    uint64_t total;
    {
      std::lock_guard<std::mutex> lock(progressMutex_);
      held = progress.bytesReceived;
      total = progress.totalSize;
    }
    if (rangeOffset_ > 0) {
      WsString contentRange;
      const bool hasRange = QueryHeaderText("Content-Range", contentRange);
      const uint64_t length = present && total >= rangeOffset_ ? total - rangeOffset_ : 0;
      WsRangeAnswer answer = JudgeRangedAnswer(answerStatus_, hasRange ? &contentRange : nullptr,
                                               present, length, rangeOffset_);
      if (held != rangeOffset_) answer.verdict = WsRangeVerdict::kRetryWhole;
      switch (answer.verdict) {
        case WsRangeVerdict::kResume:
          SetTotalSize(answer.total);
          return;
        case WsRangeVerdict::kComplete:
          LibraryLog("\t[Submit]: The held file is already complete.");
          SetTotalSize(held);
          answerWithoutBody_ = true;
          return;
        case WsRangeVerdict::kWhole:
          LibraryLog("\t[Submit]: The server sends the whole file, so start the file over.");
          StartFileOver(present ? length : 0);
          KeepValidatorOfAnswer();
          return;
        case WsRangeVerdict::kRetryWhole:
          LibraryLog("\t[Submit]: The range answer does not fit the file, so start it over.");
          StartFileOver(0);
          ResubmitGetRequest(path, flags);  // no range now: nothing is held
          {
            WsString text;
            present = QueryHeaderText("Content-Length", text);
          }
          continue;
      }
    }
    if (answerStatus_ == 206) {
      // A server that answers every request with 206: its body is the file
      // from byte 0 only when its Content-Range starts there.
      WsString text;
      dl::platform::ContentRange range;
      if (!QueryHeaderText("Content-Range", text) || !dl::platform::parse_content_range(text, &range) ||
          !range.has_range || range.first != 0)
        throw WsErrorHttpStatus;
      if (range.has_complete) {
        total = range.complete;
        SetTotalSize(total);
        present = true;
      }
    } else if (answerStatus_ != 200) {
      throw WsErrorHttpStatus;
    }
    if (held == 0) {
      KeepValidatorOfAnswer();
      return;
    }
    if (!present) {
      LibraryLog("\t[Submit]: Resume not available, so create new file.");
      StartFileOver(0);
      KeepValidatorOfAnswer();
      return;
    }
    WsString etag;
    WsString lastModified;
    const bool hasEtag = QueryHeaderText("ETag", etag);
    const bool hasDate = QueryHeaderText("Last-Modified", lastModified);
    const WsString current = SelectValidator(hasEtag ? &etag : nullptr, hasDate ? &lastModified : nullptr);
    const bool changed = !validator_.empty() && !current.empty() && current != validator_;
    if (held < total && !changed) {
      if (validator_.empty()) AdoptValidator(current);
      SetStatus(WsStatusResuming);
      LibraryLog("\t[Submit]: Resuming download with partial file...");
      ResubmitGetRequest(path, flags);
      WsString text;
      present = QueryHeaderText("Content-Length", text);
      continue;
    }
    if (held == total && !changed) return;  // already complete: nothing to read
    // Longer than the file, or from another version of it.
    LibraryLog("\t[Submit]: The held file does not match the server's, so start it over.");
    StartFileOver(total);
    AdoptValidator(current);
    return;
  }
  throw WsErrorHttpStatus;
}

// After a failed or partial write: the file holds exactly the bytes
// counted, so the next attempt's range starts where the file ends.
void WsHttpSession::CutFileToCount() {
  uint64_t counted;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    counted = progress.bytesReceived;
  }
  if (::ftruncate(fileHandle, static_cast<off_t>(counted)) != 0)
    ReportError("Could not cut the target file back: " + WsString(std::strerror(errno)));
}

bool WsHttpSession::TargetIsTheFileWritten() const {
  struct stat open_file;
  struct stat at_path;
  return fileHandle >= 0 && ::fstat(fileHandle, &open_file) == 0 && open_file.st_nlink > 0 &&
         ::stat(targetPath.c_str(), &at_path) == 0 && open_file.st_dev == at_path.st_dev &&
         open_file.st_ino == at_path.st_ino;
}

void WsHttpSession::ReadBody(WsString& response) {
  WsReadPhase phase;
  uint64_t held;
  uint64_t total;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    phase = WsBeginReadPhase(progress, Now());
    held = progress.bytesReceived;
    total = progress.totalSize;
  }
  startTick = lastTick = phase.startTick;
  if (answerWithoutBody_ || !(total == 0 || held < total)) return;

  LibraryLog("\tStarting download...");
  bool ok = true;
  uint32_t error = 0;
  for (;;) {
    uint32_t n = 0;
    if (!requestHandle->read(buffer_.data(), kChunkSize, &n)) {
      ok = false;
      error = inet_last_error();
      break;
    }
    if (n == 0) break;
    if (streamToFile) {
      if (!WriteBuffer(fileHandle, buffer_.data(), n)) {
        ReportError("Failed to write the target file: " + WsString(std::strerror(errno)));
        CutFileToCount();
        throw WsErrorTargetFile;
      }
    } else {
      response.append(buffer_.data(), n);
    }
    const uint32_t now = Now();
    std::lock_guard<std::mutex> lock(progressMutex_);
    WsAccountChunk(progress, phase, n, now);
    lastTick = phase.lastTick;
  }
  uint32_t elapsed;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    elapsed = progress.elapsedMs;
    held = progress.bytesReceived;
    total = progress.totalSize;
  }
  LibraryLog("\tDownload complete.  Time elapsed: " + FormatDecimal32(static_cast<int32_t>(elapsed)));
  if (!ok) EvaluateInternetErrorCode(error, WsErrorConnection);
  if (!IsAborted() && held < total) {
    LibraryLogError("Connection error detected.  Response is incomplete.");
    throw WsErrorConnection;
  }
}
