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

void stop_proxy_credential_questions() {
  if (std::shared_ptr<ProxyCredentialPrompt> prompt = proxy_credential_prompt()) prompt->stop_asking();
}

}  // namespace dl::platform
