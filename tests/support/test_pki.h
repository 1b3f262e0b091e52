// Test certificates made at set-up with OpenSSL: a test certificate
// authority and server certificates for 127.0.0.1 (one signed by the test
// authority, one naming another host, one signed by an authority nobody
// trusts). The authority's certificate is written as a PEM file into a
// temporary folder for the client's additional-CA setting.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace http_test {

enum class TestCert {
  kGood,        // CN and SAN 127.0.0.1 / localhost, signed by the test CA
  kWrongHost,   // SAN wrong-host.invalid, signed by the test CA
  kUnknownCa,   // SAN 127.0.0.1, signed by an authority that is not trusted
};

class TestPki {
 public:
  TestPki();  // generates everything; throws std::runtime_error on failure
  ~TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  // The PEM file of the test CA's certificate.
  const std::string& ca_file() const { return ca_file_; }
  X509* certificate(TestCert which) const;
  EVP_PKEY* server_key() const { return server_key_; }

 private:
  std::string folder_;
  std::string ca_file_;
  EVP_PKEY* ca_key_ = nullptr;
  X509* ca_cert_ = nullptr;
  EVP_PKEY* rogue_key_ = nullptr;
  X509* rogue_cert_ = nullptr;
  EVP_PKEY* server_key_ = nullptr;
  X509* good_ = nullptr;
  X509* wrong_host_ = nullptr;
  X509* unknown_ca_ = nullptr;
};

}  // namespace http_test
