// Generation of the test certificate authorities and server certificates.
#include "test_pki.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace http_test {

namespace {

// Each failed step throws at once with the step's name, so the constructor stops at the first
// failure and never hands out half-made certificates.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

// A fresh P-256 key for each call; the caller owns it, and the destructor frees all three.
EVP_PKEY* make_key() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // No config database is needed, and X509V3_set_ctx gives the context both certificates so "hash"
  // and "keyid:always" can read their keys. X509_add_ext stores its own copy, so the extension is
  // freed here.
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for key, signed by issuer_key (self-signed when issuer is
// null).
X509* make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                bool ca, const char* alt_names, long serial) {
  X509* cert = X509_new();
  check(cert != nullptr, "certificate");
  // Version 2 is zero-based and means an X.509 v3 certificate, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago until a week from now, so a small clock difference does not make a
  // fresh certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  // For a self-signed certificate the issuer name is the subject and the issuer certificate is the
  // certificate itself.
  X509* issuer_cert = issuer ? issuer : cert;
  if (ca) {
    add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, issuer_cert, NID_ext_key_usage, "serverAuth");
    add_extension(cert, issuer_cert, NID_subject_alt_name, alt_names);
  }
  add_extension(cert, issuer_cert, NID_subject_key_identifier, "hash");
  if (issuer) add_extension(cert, issuer_cert, NID_authority_key_identifier, "keyid:always");
  // Signing comes last, because the signature covers every extension added above.
  check(X509_sign(cert, issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

}  // namespace

TestPki::TestPki() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dl-pki-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern then holds the real folder
  // name.
  check(::mkdtemp(pattern.data()) != nullptr, "temporary folder");
  folder_ = pattern;
  ca_file_ = folder_ + "/test-ca.pem";

  ca_key_ = make_key();
  ca_cert_ = make_cert(ca_key_, "Downloader Test CA", nullptr, ca_key_, true, nullptr, 1);
  rogue_key_ = make_key();
  rogue_cert_ = make_cert(rogue_key_, "Untrusted Test CA", nullptr, rogue_key_, true, nullptr, 2);
  server_key_ = make_key();
  const char* loopback = "IP:127.0.0.1,DNS:localhost";
  // All three server certificates share server_key_, so server_key() fits whichever one the server
  // uses.
  good_ = make_cert(server_key_, "127.0.0.1", ca_cert_, ca_key_, false, loopback, 10);
  wrong_host_ = make_cert(server_key_, "wrong-host.invalid", ca_cert_, ca_key_, false,
                          "DNS:wrong-host.invalid", 11);
  // The rogue certificate is never written out, so a client that trusts only ca_file() rejects
  // this one.
  unknown_ca_ = make_cert(server_key_, "127.0.0.1", rogue_cert_, rogue_key_, false, loopback, 12);

  FILE* file = std::fopen(ca_file_.c_str(), "wb");
  check(file != nullptr, "CA file");
  // The result is kept so the file is closed before check may throw.
  bool written = PEM_write_X509(file, ca_cert_) == 1;
  std::fclose(file);
  check(written, "CA file write");
}

TestPki::~TestPki() {
  X509_free(good_);
  X509_free(wrong_host_);
  X509_free(unknown_ca_);
  X509_free(ca_cert_);
  X509_free(rogue_cert_);
  EVP_PKEY_free(ca_key_);
  EVP_PKEY_free(rogue_key_);
  EVP_PKEY_free(server_key_);
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

X509* TestPki::certificate(TestCert which) const {
  switch (which) {
    case TestCert::kGood:
      return good_;
    case TestCert::kWrongHost:
      return wrong_host_;
    case TestCert::kUnknownCa:
      return unknown_ca_;
  }
  return good_;
}

}  // namespace http_test
