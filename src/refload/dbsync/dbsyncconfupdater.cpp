#include "refload/dbsync/dbsyncconfupdater.h"

#include <atomic>
#include <cctype>

#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncdownloader.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

class TExtConf final : public IDBSyncExtConf {
 public:
  explicit TExtConf(std::string url) : url_(std::move(url)) {}
  std::string GetURL() const override { return url_; }

 private:
  std::string url_;
};

class TConfUpdater final : public IDBSyncOnDownloadStop {
 public:
  TConfUpdater(std::string server, TUplinkResolver resolver)
      : server_(std::move(server)), resolver_(std::move(resolver)) {}

  void DownloadStopped(IDBSyncDownloader&, IDBSyncDownloadConf& conf, std::uint8_t state) override {
    if ((state & dssFailed) == 0) return;
    // One update at a time; reports during one are dropped.
    if (running_.exchange(true)) return;
    ScopeExit done([this] { running_.store(false); });
    std::string ip;
    int port = 0;
    bool tls = false;
    const std::string url =
        resolver_ && resolver_(server_, ip, port, tls) ? DBSyncUplinkURLFor(server_, ip, port, tls) : "";
    if (!url.empty()) conf.SetResolvedURL(TExtConf(url));
  }

 private:
  const std::string server_;
  const TUplinkResolver resolver_;
  std::atomic<bool> running_{false};
};

}  // namespace

std::string DBSyncUplinkURL(const std::string& ip, int port, bool tls) {
  return Format("%s://%s:%d/vq7api/v1/dbsync", {tls ? "https" : "http", ip, port});
}

std::string DBSyncUplinkURLFor(const std::string& server, const std::string& ip, int port, bool tls) {
  // Labels of letters, digits and inner hyphens.
  bool hostName = !server.empty() && server.size() <= 253;
  std::size_t label = 0;
  for (std::size_t i = 0; hostName && i <= server.size(); ++i) {
    const char c = i < server.size() ? server[i] : '.';
    if (c == '.') {
      hostName = label > 0 && label <= 63 && server[i - 1] != '-';
      label = 0;
    } else {
      hostName = std::isalnum(static_cast<unsigned char>(c)) || (c == '-' && label > 0);
      ++label;
    }
  }
  if (!tls || !hostName) return DBSyncUplinkURL(ip, port, tls);
  SetWebDAVHostAddress(server, port, ip);
  return DBSyncUplinkURL(server, port, tls);
}

std::shared_ptr<IDBSyncOnDownloadStop> CreateConfUpdater(const std::string& serverName, TUplinkResolver resolver) {
  return std::make_shared<TConfUpdater>(serverName, std::move(resolver));
}

}  // namespace vq
