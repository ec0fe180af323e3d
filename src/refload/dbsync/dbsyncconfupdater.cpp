#include "refload/dbsync/dbsyncconfupdater.h"

#include <atomic>

#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncdownloader.h"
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
    const std::string url = resolver_ && resolver_(server_, ip, port, tls) ? DBSyncUplinkURL(ip, port, tls) : "";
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

std::shared_ptr<IDBSyncOnDownloadStop> CreateConfUpdater(const std::string& serverName, TUplinkResolver resolver) {
  return std::make_shared<TConfUpdater>(serverName, std::move(resolver));
}

}  // namespace vq
