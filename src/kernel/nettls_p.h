// TLS contexts of the network kernel (private): built from the station's
// certificate files; peers must present a certificate that chains to the
// configured authority, or to the station's own certificate when none is set.
#pragma once

#include <memory>

#include <boost/asio/ssl/context.hpp>

#include "kernel/netkernel.h"

namespace vq::nettls {

// True when the settings name both a certificate and a key file.
bool Enabled(const TNetSettings& settings);
// A context for the accepting (server) or dialling (client) side; raises
// ENetError when a file cannot be loaded.
std::unique_ptr<boost::asio::ssl::context> MakeContext(const TNetSettings& settings, bool server);

}  // namespace vq::nettls
