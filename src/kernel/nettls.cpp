#include "kernel/nettls_p.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <iterator>

namespace vq::nettls {

namespace ssl = boost::asio::ssl;

namespace {

// Forward-secret AEAD suites only; TLS 1.3 suites all qualify.
constexpr const char* kCipherList =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256";
constexpr const char* kTls13Suites = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";

bool KeyFileEnciphered(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("ENCRYPTED") != std::string::npos;
}

bool SameNameIgnoringCase(const unsigned char* data, int size, const std::string& name) {
  if (size < 0 || static_cast<std::size_t>(size) != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; };
    if (lower(data[i]) != lower(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

bool Enabled(const TNetSettings& settings) { return !settings.CertFile.empty() && !settings.KeyFile.empty(); }

std::unique_ptr<ssl::context> MakeContext(const TNetSettings& settings, bool server) {
  auto ctx = std::make_unique<ssl::context>(server ? ssl::context::tls_server : ssl::context::tls_client);
  // Without a pass phrase an enciphered key would make OpenSSL ask on the terminal.
  if (settings.KeyPassphrase.empty() && KeyFileEnciphered(settings.KeyFile))
    throw ENetError(kNetErrConnection,
                    "The private key " + settings.KeyFile + " is enciphered and no pass phrase (KeyPassphrase) is set");
  try {
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    SSL_CTX* native = ctx->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    // Renegotiation asked by a peer would redo the costly handshake at its will: refused.
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_security_level(native, 2);
    if (SSL_CTX_set_cipher_list(native, kCipherList) != 1 || SSL_CTX_set_ciphersuites(native, kTls13Suites) != 1)
      throw ENetError(kNetErrConnection, "The TLS library offers none of the station's cipher suites");
    std::string passphrase = settings.KeyPassphrase;
    ctx->set_password_callback([passphrase](std::size_t, ssl::context::password_purpose) { return passphrase; });
    ctx->use_certificate_chain_file(settings.CertFile);
    ctx->use_private_key_file(settings.KeyFile, ssl::context::pem);
    ctx->load_verify_file(settings.CAFile.empty() ? settings.CertFile : settings.CAFile);
    // Stations prove themselves with a certificate. The accepting side asks for
    // one but lets a connection without it finish the handshake, so other
    // protocols on the port (HTTPS) work; the hello then requires it.
    ctx->set_verify_mode(server ? ssl::verify_peer : ssl::verify_peer | ssl::verify_fail_if_no_peer_cert);
  } catch (const boost::system::system_error& e) {
    throw ENetError(kNetErrConnection, std::string("Can not load TLS certificate files: ") + e.what());
  }
  return ctx;
}

bool CertificateNames(SSL* ssl, const std::string& name) {
  X509* cert = SSL_get0_peer_certificate(ssl);
  if (!cert) return false;
  bool found = false;
  auto* alt = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; alt && !found && i < sk_GENERAL_NAME_num(alt); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(alt, i);
    if (g->type == GEN_DNS)
      found = SameNameIgnoringCase(ASN1_STRING_get0_data(g->d.dNSName), ASN1_STRING_length(g->d.dNSName), name);
  }
  GENERAL_NAMES_free(alt);
  X509_NAME* subject = X509_get_subject_name(cert);
  for (int i = -1; !found && (i = X509_NAME_get_index_by_NID(subject, NID_commonName, i)) >= 0;) {
    ASN1_STRING* cn = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
    found = SameNameIgnoringCase(ASN1_STRING_get0_data(cn), ASN1_STRING_length(cn), name);
  }
  return found;
}

bool HasPeerCertificate(SSL* ssl) { return SSL_get0_peer_certificate(ssl) != nullptr; }

std::string HandshakeFailure(SSL* ssl, const boost::system::error_code& ec) {
  std::string reason = ec.message();
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) reason += " (certificate: " + std::string(X509_verify_cert_error_string(verify)) + ")";
  return reason;
}

}  // namespace vq::nettls
