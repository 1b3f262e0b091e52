// The credential prompt that a proxy's demand for authentication (407)
// opens. The transport calls it on the transfer's thread; the view that
// implements it may show a window on another thread and wait for the
// answer, but must give up as soon as the cancel token says so, because an
// abort of the transfer cancels the prompt. Credentials live in memory for
// the transport session only and never reach a log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dl::platform {

class ProxyPromptCancel {
 public:
  ProxyPromptCancel();
  virtual ~ProxyPromptCancel() = default;
  virtual bool cancelled() const = 0;
  // Waits up to milliseconds for the cancel; true when cancelled.
  virtual bool wait_for_cancel(unsigned milliseconds) const = 0;
  // Tells one transport session from every other of the process (a new
  // session may take the address of one that has gone).
  uint64_t session_serial() const { return serial_; }

 private:
  uint64_t serial_;
};

struct ProxyChallenge {
  std::string target_host;  // the server the request is for
  std::string realm;        // from Proxy-Authenticate, empty when none is given
};

struct ProxyCredentials {
  std::string user;
  std::string password;
};

class ProxyCredentialPrompt {
 public:
  virtual ~ProxyCredentialPrompt() = default;
  // True with credentials filled in when the user gave them; false when the
  // user declined or cancel.cancelled() became true.
  virtual bool ask(const ProxyChallenge& challenge, const ProxyPromptCancel& cancel,
                   ProxyCredentials* credentials) = 0;
  // From this call on, ask() shows the user nothing: it answers only with
  // credentials the user gave earlier, or declines; a question still open
  // is declined. Safe from any thread. A prompt that never shows anything
  // has nothing to do here.
  virtual void stop_asking() {}
};

// The prompt the transport uses; none (every demand declined) until one is
// installed. Safe to call from any thread.
void set_proxy_credential_prompt(std::shared_ptr<ProxyCredentialPrompt> prompt);
std::shared_ptr<ProxyCredentialPrompt> proxy_credential_prompt();
// stop_asking() on the installed prompt, when there is one.
void stop_proxy_credential_questions();

}  // namespace dl::platform
