// The process-wide proxy credential prompt.
#include "platform/proxy_prompt.h"

#include <mutex>

namespace dl::platform {

namespace {
std::mutex g_prompt_mutex;
std::shared_ptr<ProxyCredentialPrompt> g_prompt;
}  // namespace

void set_proxy_credential_prompt(std::shared_ptr<ProxyCredentialPrompt> prompt) {
  std::lock_guard<std::mutex> lock(g_prompt_mutex);
  g_prompt = std::move(prompt);
}

std::shared_ptr<ProxyCredentialPrompt> proxy_credential_prompt() {
  std::lock_guard<std::mutex> lock(g_prompt_mutex);
  return g_prompt;
}

}  // namespace dl::platform
