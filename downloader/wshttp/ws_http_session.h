// WsHttpSession: one HTTP transaction of the download program's HTTP
// library over the HTTP transport. It opens a transport session with the
// library's user agent, cracks the URL, connects, sends a GET (ranged when
// part of the body is held), answers a proxy's demand for credentials
// through the transport's prompt, maps the status code to a WsStatus,
// learns the body's size and reads the body in 16384-byte chunks into the
// response text or, when streaming, into the target file, which it resumes
// across attempts. Other threads copy its progress record while it runs.
//
// Threads: Submit runs on the request's worker thread; Abort, ResetAbort
// and GetProgress come from the thread that owns the request. Everything
// else is called while no Submit runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/http_transport.h"
#include "wshttp/ws_log.h"
#include "wshttp/ws_progress_meter.h"
#include "wshttp/ws_status.h"
#include "wshttp/ws_string.h"

class WsHttpSession {
 public:
  static constexpr uint32_t kChunkSize = 16384;
  static constexpr uint32_t kReceiveTimeoutMs = 300000;

  WsHttpSession();
  ~WsHttpSession();
  WsHttpSession(const WsHttpSession&) = delete;
  WsHttpSession& operator=(const WsHttpSession&) = delete;

  // Appends a comment to the user agent; an empty text is ignored.
  void AddUserAgentInfo(const WsString& text);
  // Stream the body into path (or not); both forms replace the path.
  void SetStreamToFile(bool enable, const WsString& path);
  void SetStreamToFile(bool enable);

  // The whole transaction for url (query included). response receives the
  // body, or the target path when streaming. Returns when the transfer
  // completed or was aborted; throws a WsStatus on failure.
  void Submit(const WsString& url, WsString& response);
  // Breaks a running transfer off from another thread: closes the transport
  // session, which ends a blocked connect, send, read or prompt. An abort
  // that comes before Submit has opened its session is remembered, and
  // that Submit ends at once (throwing WsErrorConnection) instead of
  // running on; ResetAbort forgets it.
  void Abort();
  // Call before starting a new Submit (the request does so each time it
  // starts a worker), so that an abort of an earlier attempt does not
  // carry over.
  void ResetAbort();
  // Stores status as sessionStatus and closes file, request, connection and
  // session, in that order.
  void Close(int32_t status);
  // One consistent copy of the progress record.
  void GetProgress(WsDownloadProgress& out) const;

  // Cracks url; each output is optional. True when it cracks (http and
  // https only; a missing port is the scheme's default).
  static bool CrackUrl(const WsString& url, WsString* host, WsString* path, uint16_t* port);

  // The validator (strong ETag, else Last-Modified) of the answer the held
  // bytes came from; sent as If-Range with every ranged request. The
  // application may keep it with the download across runs and give it back
  // before the first Submit. Empty when unknown.
  WsString GetResumeValidator() const;
  void SetResumeValidator(const WsString& validator);

  // Seams for tests: the transport (null: the default one), the
  // millisecond tick source (null: the monotonic clock) and the receive
  // time-out of later connections.
  void SetTransport(dl::platform::HttpTransport* transport);
  void SetTickSource(std::function<uint32_t()> ticks);
  void SetReceiveTimeout(uint32_t milliseconds);

 private:
  // Steps of Submit.
  void OpenSession();
  void OpenConnection(const WsString& host, uint16_t port);
  void SendGetRequest(const WsString& path, uint32_t flags);
  int32_t CheckStatusCode();
  bool AskForAuthentication();
  bool GetTotalDataSize();
  void ResubmitGetRequest(const WsString& path, uint32_t flags);
  void CheckContentType();
  static void EvaluateInternetErrorCode(uint32_t error, WsStatus status);
  void ReportError(const WsString& text);

  // Sends until the answer is not a 407 the prompt resolves; a 407 the
  // user declines throws WsErrorContentType for a text page while
  // streaming, else WsErrorProxyAuthentication.
  void SendWithAuthentication(const WsString& path, uint32_t flags);
  // Target file and resume (body file).
  // At a run's first request: bytes held in the target whose validator is
  // stored are counted at once, so that request carries Range and If-Range.
  void AskForHeldBytesAtOnce();
  void OpenTargetFile();
  void CutFileToCount();
  // The open target is still the file at targetPath (not deleted, not
  // replaced by another file).
  bool TargetIsTheFileWritten() const;
  void StartFileOver(uint64_t total);
  void PlaceAnswer(const WsString& path, uint32_t flags, bool present);
  void ReadBody(WsString& response);
  // total: the whole length the answer announced (0: unknown).
  void KeepValidatorOfAnswer(uint64_t total);
  // Keeps the validator of the bytes now held, with the whole length their
  // version announced, for this run and the next.
  void AdoptValidator(const WsString& validator, uint64_t total);
  // An answer of the held bytes' version announced its whole length: kept
  // with the validator (current: the answer's, for bytes that had none).
  void KeepAnnouncedTotal(const WsString& current, uint64_t total);
  // The validator of the answer at hand, empty when it has none.
  WsString ValidatorOfAnswer();
  // The answer's ETag as sent (weak or strong), empty when it has none.
  WsString EtagOfAnswer();
  // The stored validator and length of a file held from an earlier run.
  void LoadStoredValidator();
  // Fails the transfer when the next n body bytes would pass the end the
  // answer announced, keeping the bytes held before this answer.
  void CheckWithinAnswer(uint32_t n);
  bool QueryHeaderText(const char* name, WsString& value);
  bool IsAborted();
  uint32_t Now() const;

  void SetStatus(int32_t status);
  void SetBytesReceived(uint64_t bytes);
  void SetTotalSize(uint64_t total);
  uint64_t TotalSize() const;
  void ForgetRefusedAnswerTotal();

  WsDownloadProgress progress;
  uint32_t lastTick = 0;
  uint32_t startTick = 0;
  bool streamToFile = false;
  WsString targetPath;
  std::unique_ptr<dl::platform::HttpTransportSession> sessionHandle;
  std::unique_ptr<dl::platform::HttpTransportRequest> requestHandle;
  std::unique_ptr<dl::platform::HttpTransportConnection> connectionHandle;
  int fileHandle = -1;
  std::vector<WsString> userAgentComments;
  WsLog sessionLog;

  mutable std::mutex progressMutex_;  // guards progress against GetProgress
  bool abortRequested_ = false;       // under SessionAbortLock
  uint64_t rangeOffset_ = 0;          // the offset the answer at hand was asked from (0: none)
  uint32_t answerStatus_ = 0;         // the answer's HTTP status
  bool answerWithoutBody_ = false;    // the answer completes the file without a body
  WsString validator_;
  WsString heldTag_;                  // the ETag (weak too) of the answer the held bytes came from in this run
  uint64_t announcedTotal_ = 0;       // the whole length validator_'s version announced (0: unknown)
  uint64_t answerStart_ = 0;          // the bytes held when the answer at hand began its body
  uint64_t answerEnd_ = 0;            // the offset the answer's body may not pass (0: no bound)
  uint64_t totalBeforeAnswer_ = 0;    // the total before this transfer's first answer
  dl::platform::HttpTransport* transport_ = nullptr;
  std::function<uint32_t()> ticks_;
  uint32_t receiveTimeoutMs_ = kReceiveTimeoutMs;
};
