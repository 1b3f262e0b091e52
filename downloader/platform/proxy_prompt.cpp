// The process-wide proxy credential prompt.
#include "platform/proxy_prompt.h"

#include <atomic>
#include <mutex>

namespace dl::platform {

namespace {
// Guards g_prompt. Readers take a shared_ptr copy, so a prompt in use outlives its replacement.
std::mutex g_prompt_mutex;
std::shared_ptr<ProxyCredentialPrompt> g_prompt;
// Starts at 1, and each ProxyPromptCancel takes the next value.
std::atomic<uint64_t> g_next_session_serial{1};
}  // namespace

ProxyPromptCancel::ProxyPromptCancel() : serial_(g_next_session_serial.fetch_add(1)) {}

void set_proxy_credential_prompt(std::shared_ptr<ProxyCredentialPrompt> prompt) {
  std::lock_guard<std::mutex> lock(g_prompt_mutex);
  g_prompt = std::move(prompt);
}

std::shared_ptr<ProxyCredentialPrompt> proxy_credential_prompt() {
  std::lock_guard<std::mutex> lock(g_prompt_mutex);
  return g_prompt;
}

void stop_proxy_credential_questions() {
  // stop_asking runs outside the lock, on the copy taken under it.
  if (std::shared_ptr<ProxyCredentialPrompt> prompt = proxy_credential_prompt()) prompt->stop_asking();
}

}  // namespace dl::platform
