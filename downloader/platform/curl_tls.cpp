// TLS trust and close-notify watch for the libcurl transport.
#include "platform/curl_tls.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <mutex>

#include "platform/http_transport.h"

namespace dl::platform {

namespace {

std::mutex g_ca_mutex;
bool g_ca_set = false;
std::string g_ca_file;

int watch_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Sees every TLS record as it crosses the wire (OpenSSL's own notion of a
// shutdown also covers a bare TCP close under some options, so only a real
// alert record counts).
void on_tls_message(int write_p, int, int content_type, const void* buf, size_t len, SSL* ssl,
                    void*) {
  if (write_p || content_type != SSL3_RT_ALERT || len < 2) return;
  if (static_cast<const unsigned char*>(buf)[1] != SSL_AD_CLOSE_NOTIFY) return;
  auto* watch = static_cast<TlsWatch*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), watch_index()));
  if (watch) watch->close_notify.store(true);
}

CURLcode on_ssl_context(CURL*, void* ssl_context, void* user_data) {
  SSL_CTX* context = static_cast<SSL_CTX*>(ssl_context);
  auto* watch = static_cast<TlsWatch*>(user_data);
  SSL_CTX_set_ex_data(context, watch_index(), watch);
  SSL_CTX_set_msg_callback(context, &on_tls_message);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
  // A bare TCP close must not pass for a close-notify.
  SSL_CTX_clear_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
  if (!watch->additional_ca_file.empty()) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    if (!store || X509_STORE_load_file(store, watch->additional_ca_file.c_str()) != 1)
      return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

}  // namespace

void set_additional_ca_file(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_ca_mutex);
  g_ca_file = path;
  g_ca_set = true;
}

std::string additional_ca_file() {
  std::lock_guard<std::mutex> lock(g_ca_mutex);
  if (!g_ca_set) {
    const char* env = std::getenv("DOWNLOADER_EXTRA_CA_FILE");
    return env ? std::string(env) : std::string();
  }
  return g_ca_file;
}

void configure_tls(CURL* easy, TlsWatch* watch) {
  watch->additional_ca_file = additional_ca_file();
  watch->close_notify.store(false);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, watch);
}

}  // namespace dl::platform
