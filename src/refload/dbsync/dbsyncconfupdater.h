// Finds the WebDAV address of the journals when the source URL is left to
// "<AUTOUPLINK>": the address of the reference server the station is
// connected to. Runs when the reference database's downloader reports a
// failed pass, so a server that moved is picked up without a restart.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vq {

class IDBSyncOnDownloadStop;

// The live connection to a server: pings it (re-establishing the
// connection), then answers its peer address, port and whether it runs over
// TLS; false when the server is not reached over TCP.
using TUplinkResolver = std::function<bool(const std::string& server, std::string& ip, int& port, bool& tls)>;

// The URL the resolver's answer leads to: https over TLS, else http (the
// only form a plain connection can reach), then "/vq7api/v1/dbsync".
std::string DBSyncUplinkURL(const std::string& ip, int port, bool tls);
// Over TLS a server whose station name is a host name is named by it (its
// certificate names the station), the WebDAV clients connecting to ip for
// it; otherwise DBSyncUplinkURL.
std::string DBSyncUplinkURLFor(const std::string& server, const std::string& ip, int port, bool tls);

std::shared_ptr<IDBSyncOnDownloadStop> CreateConfUpdater(const std::string& serverName, TUplinkResolver resolver);

}  // namespace vq
