// TLS contexts of the network kernel (private): built from the station's
// certificate files with forward-secret AEAD suites only; peers must present a
// certificate that chains to the configured authority (or to the station's own
// certificate when none is set) and that names the station they claim to be.
#pragma once

#include <memory>
#include <string>

#include <boost/asio/ssl/context.hpp>

#include "kernel/netkernel.h"

namespace vq::nettls {

// True when the settings name both a certificate and a key file.
bool Enabled(const TNetSettings& settings);
// A context for the accepting (server) or dialling (client) side; raises
// ENetError when a file cannot be loaded or the key is enciphered and no pass
// phrase is set.
std::unique_ptr<boost::asio::ssl::context> MakeContext(const TNetSettings& settings, bool server);
// True when the peer's certificate names station (a DNS subject alternative
// name or the common name, ASCII case ignored).
bool CertificateNames(SSL* ssl, const std::string& station);
bool HasPeerCertificate(SSL* ssl);
// Why a handshake failed, with the certificate check's verdict when it refused.
std::string HandshakeFailure(SSL* ssl, const boost::system::error_code& ec);

}  // namespace vq::nettls
