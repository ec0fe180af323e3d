#include "kernel/nettls_p.h"

#include <openssl/ssl.h>

namespace vq::nettls {

namespace ssl = boost::asio::ssl;

bool Enabled(const TNetSettings& settings) {
  return !settings.CertFile.empty() && !settings.KeyFile.empty();
}

std::unique_ptr<ssl::context> MakeContext(const TNetSettings& settings, bool server) {
  auto ctx = std::make_unique<ssl::context>(server ? ssl::context::tls_server : ssl::context::tls_client);
  try {
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    ctx->use_certificate_chain_file(settings.CertFile);
    ctx->use_private_key_file(settings.KeyFile, ssl::context::pem);
    ctx->load_verify_file(settings.CAFile.empty() ? settings.CertFile : settings.CAFile);
    // Both sides prove themselves: stations are peers, not anonymous clients.
    ctx->set_verify_mode(ssl::verify_peer | ssl::verify_fail_if_no_peer_cert);
  } catch (const boost::system::system_error& e) {
    throw ENetError(kNetErrConnection, std::string("Can not load TLS certificate files: ") + e.what());
  }
  return ctx;
}

}  // namespace vq::nettls
