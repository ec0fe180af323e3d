// Item commands for cash servers: "S&ynchronization" on a restaurant switches
// the on-line flag of its cash groups from a sub-menu, and "Open &FTP Client"
// on a cash group or a report server asks that server for its FTP service's
// configuration and opens the system's FTP client on its best address. The
// FTP configuration and status classes the servers answer with live here
// too. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/hook.h"

namespace vq {

class TUserDialogs;

struct tErrorDescr;
extern tErrorDescr eFTPServerNotRunning;  // 4113

class TFTPServerConfig : public TCollectionItem {
  VQ_OBJECT(TFTPServerConfig, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  std::string FFTPServerAddr;
  int32_t FFTPServerPort = 21;
  int32_t FFilesDataPort = 20;
  int32_t FMinPASVPort = 0;
  int32_t FMaxPASVPort = 0;
};

class TFTPServerConfigs : public TCollection {
  VQ_OBJECT(TFTPServerConfigs, TCollection)

 public:
  TFTPServerConfigs() : TCollection(TFTPServerConfig::StaticClass()) {}
  TFTPServerConfig* At(int32_t index) const { return static_cast<TFTPServerConfig*>(Items(index)); }
};

class TFTPInfoWithConf : public TPersistent {
  VQ_OBJECT(TFTPInfoWithConf, TPersistent)

 public:
  TFTPServerConfigs* GetServerConfigs() { return &configs_; }
  void SetServerConfigs(TFTPServerConfigs* value) { configs_.Assign(value); }

 private:
  TFTPServerConfigs configs_;
};

class TFTPServerStatus : public TFTPInfoWithConf {
  VQ_OBJECT(TFTPServerStatus, TFTPInfoWithConf)

 public:
  bool FServerRunning = false;
  std::string FLastErrorText;
};

// Flags of GetFTPServerStatus.
enum : int { kFTPRaiseStopped = 1, kFTPRaiseUnreachable = 2 };
// Whether the FTP service of server runs: a ping first (unreachable: false,
// or Exception "Server unreachable" with kFTPRaiseUnreachable), then
// "RPCGetFTPServerStatus", whose XML answer is read into status only (its
// "TFTPServerStatus" elements); stopped with kFTPRaiseStopped raises 4113.
bool GetFTPServerStatus(const std::string& server, TFTPServerStatus& status, int flags);

// "ftp://host:port" for an address that is an IP literal or a host name and
// a port of 1-65535; "" otherwise.
std::string FTPClientURL(const std::string& address, int32_t port);

// Opens an address with the system's handler (QDesktopServices::openUrl).
void DefaultOpenUrl(const std::string& url);
// The string selection dialog ("Select FTP Server Address"): the chosen index, -1 when cancelled.
int DefaultSelectFTPAddress(const std::string& caption, const std::vector<std::string>& choices);

// The FTP command's work for the server of that network name: nothing for
// an empty name; with chooseByHand (Ctrl held) every configuration is
// offered, else the first address by route order is taken (none: nothing
// happens). The choice and the URL go through dialogs. Raises as
// GetFTPServerStatus does.
void OpenFTPClientOf(TUserDialogs& dialogs, const std::string& server, bool chooseByHand);

// Registers both commands once.
void RegisterCashServerActions();

}  // namespace vq
