// Verification of a downloaded program's code signature (Authenticode)
// before it is opened: "osslsigncode verify" against the system's trust
// store, started with an argument vector. Fails closed: a missing tool, a
// file it cannot read, an unsigned or untrusted file, a crash or a time-out
// all count as refused.
#pragma once

#include <string>

namespace dl::platform {

struct SignatureCheckOptions {
  std::string program = "osslsigncode";
  // The system's bundle of trusted certificate authorities.
  std::string trust_store = "/etc/ssl/certs/ca-certificates.crt";
  int timeout_ms = 120000;
};

// True only when the tool ran and accepted the file's signature.
bool verify_code_signature(const std::string& path, const SignatureCheckOptions& options = {});

}  // namespace dl::platform
