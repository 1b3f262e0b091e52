// Mapping of libcurl's results to the transport's error numbers. Certificate
// failures are told apart by the verification result OpenSSL left.
#include <openssl/x509_vfy.h>

#include "platform/curl_session_core.h"
#include "platform/inet_errors.h"

namespace dl::platform {

namespace {

uint32_t map_verify_result(long result) {
  switch (result) {
    // The chain verified and curl's own host-name check failed: curl leaves
    // OK or "unspecified" as the result then.
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return kInetSecCertCnInvalid;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return kInetSecCertDateInvalid;
    case X509_V_ERR_CERT_REVOKED:
      return kInetSecCertRevoked;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kInetInvalidCa;
    default:
      return kInetSecInvalidCert;
  }
}

}  // namespace

uint32_t map_curl_error(CURLcode code, CURL* easy) {
  switch (code) {
    case CURLE_OK:
      return kInetOk;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kInetNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kInetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kInetTimeout;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long result = X509_V_OK;
      if (easy) curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &result);
      return map_verify_result(result);
    }
    case CURLE_SSL_CONNECT_ERROR: {
      long result = X509_V_OK;
      if (easy) curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &result);
      return result == X509_V_OK ? kInetSecurityChannelError : map_verify_result(result);
    }
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return kInetSecurityChannelError;
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return kInetSecInvalidCert;
    case CURLE_SSL_CLIENTCERT:
      return kInetClientAuthCertNeeded;
    case CURLE_PARTIAL_FILE:
      return kInetConnectionAborted;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return kInetConnectionReset;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return kInetInvalidServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
      return kInetRedirectFailed;
    case CURLE_OUT_OF_MEMORY:
      return kInetNotEnoughMemory;
    case CURLE_ABORTED_BY_CALLBACK:
      return kInetOperationCancelled;
    default:
      return kInetInternalError;
  }
}

}  // namespace dl::platform
