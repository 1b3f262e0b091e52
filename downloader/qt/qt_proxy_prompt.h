// The credential prompt for a proxy that demands authentication (407), as
// a small Qt dialog: the text names the server to reach and the proxy's
// realm; a user name and a masked password field; OK and Cancel. The
// transfer's thread asks and waits; the dialog runs on the interface
// thread and closes as soon as the transfer is aborted. Credentials stay in
// this process's memory: never shown again, written or logged. A session
// that meets the demand again gets the credentials given last without a
// new question; a second demand in the same session (a wrong password)
// asks again, saying that the last attempt failed, with the user name
// kept. Once stop_asking() was called nothing is shown any more.
#pragma once

#include <memory>
#include <mutex>

#include "platform/proxy_prompt.h"

namespace downloader::qt {

class QtProxyPrompt : public dl::platform::ProxyCredentialPrompt {
 public:
  // What the asking thread and the dialog of one question share.
  struct Answer;

  bool ask(const dl::platform::ProxyChallenge& challenge, const dl::platform::ProxyPromptCancel& cancel,
           dl::platform::ProxyCredentials* credentials) override;
  void stop_asking() override;

 private:
  std::mutex mutex_;
  dl::platform::ProxyCredentials last_;
  bool have_last_ = false;
  uint64_t last_session_ = 0;           // the serial of the session that last got credentials
  bool stopped_ = false;
  std::shared_ptr<Answer> open_;        // the question now shown, if any
};

}  // namespace downloader::qt
