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
  if (validator_.empty()) LoadStoredValidator();
  if (validator_.empty()) return;
  SetBytesReceived(static_cast<uint64_t>(info.st_size));
}

void WsHttpSession::OpenTargetFile() {
  LibraryLog("\t[Submit]: Streaming to file enabled.  Creating file...");
  fileHandle = OpenForAppend(targetPath);
  if (fileHandle < 0) {
    if (errno == EWOULDBLOCK) ReportError("The target file is being written by another program.");
    if (errno == EINVAL || errno == EISDIR || errno == ENXIO) ReportError("The target is not a regular file.");
    throw WsErrorTargetFile;
  }
  struct stat info;
  if (::fstat(fileHandle, &info) == 0) {
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    LibraryLog("\t[Submit]: File already exists: " + FormatDecimal64(static_cast<int64_t>(size)));
    SetBytesReceived(size);
    // Bytes held from an earlier run: their validator was stored with them.
    if (size > 0 && validator_.empty()) LoadStoredValidator();
  }
}

void WsHttpSession::LoadStoredValidator() {
  validator_ = StoredResumeValidator(targetPath);
  announcedTotal_ = validator_.empty() ? 0 : StoredResumeTotal(targetPath);
}

void WsHttpSession::AdoptValidator(const WsString& validator, uint64_t total) {
  validator_ = validator;
  announcedTotal_ = total;
  // Not kept: a later run finds the held bytes without it and fetches the
  // file whole (or, under a validator kept before, the server's If-Range
  // decides); the log says so.
  if (!StoreResumeValidator(targetPath, validator_, total))
    ReportError("Could not store the resume state of the target file; a later run fetches it whole.");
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
  heldTag_ = EtagOfAnswer();  // the answer at hand now starts the file
  std::lock_guard<std::mutex> lock(progressMutex_);
  progress.bytesReceived = 0;
  progress.totalSize = total;
}

WsString WsHttpSession::EtagOfAnswer() {
  WsString etag;
  return QueryHeaderText("ETag", etag) ? etag : WsString();
}

WsString WsHttpSession::ValidatorOfAnswer() {
  WsString etag;
  WsString lastModified;
  const bool hasEtag = QueryHeaderText("ETag", etag);
  const bool hasDate = QueryHeaderText("Last-Modified", lastModified);
  return SelectValidator(hasEtag ? &etag : nullptr, hasDate ? &lastModified : nullptr);
}

void WsHttpSession::KeepAnnouncedTotal(const WsString& current, uint64_t total) {
  if (validator_.empty()) {
    AdoptValidator(current, total);
  } else if (announcedTotal_ != total) {
    AdoptValidator(validator_, total);
  }
}

void WsHttpSession::KeepValidatorOfAnswer(uint64_t total) {
  heldTag_ = EtagOfAnswer();
  AdoptValidator(ValidatorOfAnswer(), total);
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
    answerEnd_ = 0;
    uint64_t held;
    uint64_t total;
    {
      std::lock_guard<std::mutex> lock(progressMutex_);
      held = progress.bytesReceived;
      total = progress.totalSize;
    }
    answerStart_ = held;
    if (rangeOffset_ > 0 && held != rangeOffset_) {
      // The file is no longer as long as when the request went out (another
      // writer grew or cut it): ask again from its real length, and judge
      // that answer as for a file found at opening, so a file grown whole
      // is complete and never emptied.
      LibraryLog("\t[Submit]: The file changed its length meanwhile, so ask again from its end.");
      ResubmitGetRequest(path, flags);
      WsString text;
      present = QueryHeaderText("Content-Length", text);
      continue;
    }
    if (rangeOffset_ > 0) {
      WsString contentRange;
      const bool hasRange = QueryHeaderText("Content-Range", contentRange);
      const WsString version = ValidatorOfAnswer();
      WsRangedAnswerFacts facts;
      facts.status = answerStatus_;
      facts.contentRange = hasRange ? &contentRange : nullptr;
      facts.lengthPresent = present;
      facts.length = present && total >= rangeOffset_ ? total - rangeOffset_ : 0;
      facts.held = rangeOffset_;
      facts.announced = announcedTotal_;
      // A tag that changed since the held bytes came (a weak one too) says
      // the answer is of another version, whatever the validator says.
      facts.sameVersion = (version.empty() || version == validator_) && !EtagsDiffer(heldTag_, EtagOfAnswer());
      const WsRangeAnswer answer = JudgeRangedAnswer(facts);
      switch (answer.verdict) {
        case WsRangeVerdict::kResume:
          SetTotalSize(answer.total);
          announcedTotal_ = answer.total;
          answerEnd_ = answer.end;
          return;
        case WsRangeVerdict::kMalformed:
          ReportError("The range answer's length is not the length of its range.");
          ForgetRefusedAnswerTotal();
          throw WsErrorConnection;
        case WsRangeVerdict::kComplete:
          LibraryLog("\t[Submit]: The held file is already complete.");
          SetTotalSize(held);
          answerWithoutBody_ = true;
          return;
        case WsRangeVerdict::kWhole:
          LibraryLog("\t[Submit]: The server sends the whole file, so start the file over.");
          StartFileOver(present ? facts.length : 0);
          KeepValidatorOfAnswer(present ? facts.length : 0);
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
      if (present && total - held != range.last + 1) {
        ReportError("The range answer's length is not the length of its range.");
        ForgetRefusedAnswerTotal();
        throw WsErrorConnection;
      }
      answerEnd_ = range.last + 1;
      if (range.has_complete) {
        total = range.complete;
        SetTotalSize(total);
        present = true;
      }
    } else if (answerStatus_ != 200) {
      throw WsErrorHttpStatus;
    }
    if (held == 0) {
      KeepValidatorOfAnswer(present ? total : 0);
      return;
    }
    if (!present) {
      LibraryLog("\t[Submit]: Resume not available, so create new file.");
      StartFileOver(0);
      KeepValidatorOfAnswer(0);
      return;
    }
    const WsString current = ValidatorOfAnswer();
    const bool changed = !validator_.empty() && !current.empty() && current != validator_;
    if (validator_.empty() && held != total) {
      // Bytes held from an earlier run without a validator stored with
      // them (the store could not be written, or the server gave none, or
      // only a weak one): nothing tells that they are of the version this
      // answer sends, so they are never continued. This answer is the whole
      // file: it starts the file over.
      LibraryLog("\t[Submit]: The held file has no validator, so start it over.");
      StartFileOver(total);
      AdoptValidator(current, total);
      return;
    }
    if (held < total && !changed) {
      KeepAnnouncedTotal(current, total);
      SetStatus(WsStatusResuming);
      LibraryLog("\t[Submit]: Resuming download with partial file...");
      ResubmitGetRequest(path, flags);
      WsString text;
      present = QueryHeaderText("Content-Length", text);
      continue;
    }
    if (held == total && !changed) {  // already complete: nothing to read
      // A validator is kept only for bytes known to be of its version.
      if (!validator_.empty()) KeepAnnouncedTotal(current, total);
      return;
    }
    // Longer than the file, or from another version of it.
    LibraryLog("\t[Submit]: The held file does not match the server's, so start it over.");
    StartFileOver(total);
    AdoptValidator(current, total);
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

void WsHttpSession::CheckWithinAnswer(uint32_t n) {
  if (answerEnd_ == 0) return;
  uint64_t held;
  {
    std::lock_guard<std::mutex> lock(progressMutex_);
    held = progress.bytesReceived;
  }
  if (held <= answerEnd_ && n <= answerEnd_ - held) return;
  // More than the answer announced: its bytes cannot be trusted, so the
  // file goes back to what it held before this answer.
  ReportError("The answer runs past the range it announced.");
  SetBytesReceived(answerStart_);
  CutFileToCount();
  throw WsErrorConnection;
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
  // Each chunk is written on from where the transport received it.
  const bool ok = requestHandle->read_body(kChunkSize, [&](const char* chunk, uint32_t n) {
    if (streamToFile) {
      CheckWithinAnswer(n);
      if (!WriteBuffer(fileHandle, chunk, n)) {
        ReportError("Failed to write the target file: " + WsString(std::strerror(errno)));
        CutFileToCount();
        throw WsErrorTargetFile;
      }
    } else {
      response.append(chunk, n);
    }
    const uint32_t now = Now();
    std::lock_guard<std::mutex> lock(progressMutex_);
    WsAccountChunk(progress, phase, n, now);
    lastTick = phase.lastTick;
  });
  const uint32_t error = ok ? 0 : inet_last_error();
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
