// osslsigncode-based signature check of the downloaded file.
#include "platform/signature_check.h"

#include "platform/process_spawn.h"

namespace dl::platform {

bool verify_code_signature(const std::string& path, const SignatureCheckOptions& options) {
  // An empty path is refused without starting the tool.
  if (path.empty()) return false;
  // The trust store serves both as the authority for the signer's chain and for any time-stamp
  // countersignature; the tool gets a plain argument vector and the time-out.
  const int status = run_and_wait({options.program, "verify", "-CAfile", options.trust_store, "-TSA-CAfile",
                                   options.trust_store, "-in", path},
                                  options.timeout_ms);
  // Only exit status 0 counts as accepted; every other status is refused.
  return status == 0;
}

}  // namespace dl::platform
