// The only way DB sync reaches the files a server publishes: WebDAV listings
// of its journal and backup collections, journals fetched into memory,
// backups fetched into a temporary file in resumable ranges, the alias's
// filter file, and the request for a new backup. Over libcurl; one connection
// per client object, used under its request lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncstoragetools.h"

namespace vq {

class IDBSyncDownloadConf;

VQ_DECLARE_EXCEPTION(EWebDAVClientException, Exception);
// No usable URL exists yet, or a file to transfer is empty.
VQ_DECLARE_EXCEPTION(EWebDAVDefaultURLException, EWebDAVClientException);

class IDBSyncRemoteFilesClient;
using IDBSyncRemoteFilesClientPtr = std::shared_ptr<IDBSyncRemoteFilesClient>;

class IDBSyncRemoteFilesClient {
 public:
  virtual ~IDBSyncRemoteFilesClient() = default;
  // The newest backup on the server; version -1 and size 0 when there is none.
  virtual void GetLastRemoteBackup(std::int64_t& version, std::int64_t& size) = 0;
  // The consecutive journals after fromVersion, up to toVersion (-1: no bound).
  virtual TDBSyncJournalRange GetJournalRange(std::int64_t fromVersion, std::int64_t toVersion) = 0;
  virtual void GetBackupFile(IDBSyncSimpleStorage& destination, std::int64_t version) = 0;
  // False when the server does not have the journal.
  virtual bool GetJournalFile(IDBSyncSimpleStorage& destination, std::int64_t version) = 0;
  virtual void Reconnect() = 0;
  // Refreshes "filter.dat" in the alias folder; never raises.
  virtual void GetFilterFile() = 0;
  virtual std::string GetDescription() = 0;
  virtual void SetURL(const std::string& url) = 0;
  virtual void RequestNewBackup(std::int64_t transaction) = 0;
  // A client with the current URL, login and folders and its own connection.
  virtual IDBSyncRemoteFilesClientPtr Clone() = 0;
};

// How the client reaches a server beyond the configuration.
struct TWebDAVClientOptions {
  // Sent in the From header: the station's own network name.
  std::string StationName;
  // Certificates that an https server must chain to; empty: the system store.
  std::string CAFile;
  // Time-out of connecting and of a stalled transfer.
  std::int32_t TimeoutMs = 30000;
  // Called on the requesting thread about once a second while a request
  // runs; its false aborts the request (EWebDAVClientException). May be empty.
  std::function<bool()> KeepAlive;
};

inline constexpr std::int64_t kWebDAVBlockSize = 524288;
inline constexpr std::int64_t kWebDAVResumeStepBack = 4096;

// The client of an alias: the configuration's resolved URL with a trailing
// "/", the alias and "/" (unless it is still "<AUTOUPLINK>"); the alias folder
// is the input path + alias + "/".
IDBSyncRemoteFilesClientPtr CreateWebDAVClient(const IDBSyncDownloadConf& conf, const std::string& alias,
                                               const TWebDAVClientOptions& options = {});
// The same from explicit parts; url is stored as it stands.
IDBSyncRemoteFilesClientPtr CreateWebDAVClient(const std::string& url, const std::string& aliasFolder,
                                               const std::string& login, const TWebDAVClientOptions& options = {});

// Where an https server named by its station name is reached: every client
// of the process connects to address for host:port (the certificate is then
// checked against the name, not the address). A later call for the same
// host and port replaces the address.
void SetWebDAVHostAddress(const std::string& host, int port, const std::string& address);
// "host:port:address" of each, as given to libcurl.
std::vector<std::string> WebDAVHostAddresses();

// The URL of the backup request: base + "makebackup.xml?tranid=N" with the
// first "/dbsync/" turned into "/dbsapi/".
std::string WebDAVMakeBackupURL(const std::string& baseURL, std::int64_t transaction);

}  // namespace vq
