// vq7refserv's HTTP side on its station port, so that a station's default
// DB-sync source ("<AUTOUPLINK>", the address of its server connection)
// leads somewhere. Of the connections the network kernel hands over (those
// that do not speak its own protocol), one whose first request is under
// "/vq7api/v1/dbsync/" is relayed byte for byte to the WebDAV server that
// serves the publication (lighttpd, run by scripts/dbsync-webdav, whose work
// folder's "address" file names it); a backup request,
// "/vq7api/v1/dbsapi/<alias>/makebackup.xml?tranid=N", is answered here once
// its Basic credentials pass the same password-hash file ("htpasswd" there).
// Anything else gets 404. Each connection runs on a thread of its own, off
// the task kernel. While the station port speaks TLS a plain connection is
// refused with 403: it would carry the stations' passwords in the clear.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vq {

class TNetExtConnection;

// What a backup request for alias up to transaction comes to.
struct TRelayBackupAnswer {
  int Status = 500;          // the HTTP status: 200, 404 unknown alias, 500 not reached or failed
  std::int64_t Backup = -1;  // the backup's version with 200
  std::string Message;       // a reason with the other statuses
};

class TRefServRelay {
 public:
  using TBackupRequest = std::function<TRelayBackupAnswer(const std::string& alias, std::int64_t transaction)>;

  // webdavFolder: the WebDAV server's work folder ("address", "htpasswd");
  // tlsRequired: asked per connection whether only TLS ones are served.
  TRefServRelay(std::string webdavFolder, TBackupRequest backup, std::function<bool()> tlsRequired = {});
  ~TRefServRelay();
  TRefServRelay(const TRefServRelay&) = delete;
  TRefServRelay& operator=(const TRefServRelay&) = delete;

  // Takes over a connection; refused with 503 beyond the connection limit
  // or after Stop.
  void Serve(std::unique_ptr<TNetExtConnection> connection);
  // Ends the connections under way and waits for their threads.
  void Stop();
  // Connections being served now.
  int Active() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> d_;
};

// Whether user and password pass a file of "user:hash" lines whose hashes
// are crypt(3) strings (SHA-256 crypt from scripts/dbsync-webdav).
bool PasswordFileAccepts(const std::string& file, const std::string& user, const std::string& password);

}  // namespace vq
