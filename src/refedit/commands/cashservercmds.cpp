#include "refedit/commands/cashservercmds.h"

#include <arpa/inet.h>

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "kernel/netkernel.h"
#include "kernel/programcontext.h"
#include "kernel/routeorder.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/streams/xmlreader.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/smalldlgs.h"

namespace vq {

tErrorDescr eFTPServerNotRunning{
    .Code = 4113, .Raise = 1, .NoLastError = 1, .Format = "FTP server service is not running on server '%s'"};

namespace {

constexpr int32_t kFTPStatusTimeout = 300000;
constexpr int32_t kPingTimeout = 5000;
constexpr uint32_t kCtrl = 4;

bool PingServer(const std::string& server) {
  TNetKernel* kernel = NetKernel();
  if (kernel == nullptr || server.empty()) return false;
  try {
    kernel->Call(server, "RPCPing", {}, kPingTimeout);
    return true;
  } catch (const ENetRemoteError&) {
    return true;  // it answered, if only with a refusal
  } catch (const ENetError&) {
    return false;
  }
}

bool IsHostName(const std::string& name) {
  if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

}  // namespace

bool GetFTPServerStatus(const std::string& server, TFTPServerStatus& status, int flags) {
  if (!PingServer(server)) {
    if (flags & kFTPRaiseUnreachable) throw Exception(Translate("Server unreachable"));
    return false;
  }
  TRPCResults results;
  RPCExecChecked(server, "RPCGetFTPServerStatus", {}, results, kFTPStatusTimeout);
  const std::string xml = results.empty() ? std::string() : VarRecToStr(results[0]);
  LoadObjectFromXMLText(status, xml, status.ClassName());
  if (!status.FServerRunning && (flags & kFTPRaiseStopped)) ProcessErrorDescr(eFTPServerNotRunning, {TVarRec(server)});
  return status.FServerRunning;
}

std::string FTPClientURL(const std::string& address, int32_t port) {
  if (port < 1 || port > 65535) return {};
  unsigned char bytes[16];
  if (inet_pton(AF_INET6, address.c_str(), bytes) == 1) return "ftp://[" + address + "]:" + std::to_string(port);
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1 || IsHostName(address))
    return "ftp://" + address + ":" + std::to_string(port);
  return {};
}

void DefaultOpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

int DefaultSelectFTPAddress(const std::string& caption, const std::vector<std::string>& choices) {
  return SelectStringFromList(caption, choices);
}

void OpenFTPClientOf(TUserDialogs& dialogs, const std::string& server, bool chooseByHand) {
  if (server.empty()) return;
  TFTPServerStatus status;
  GetFTPServerStatus(server, status, kFTPRaiseStopped | kFTPRaiseUnreachable);
  TFTPServerConfigs* configs = status.GetServerConfigs();
  const TFTPServerConfig* chosen = nullptr;
  if (chooseByHand) {
    std::vector<std::string> choices;
    for (int32_t i = 0; i < configs->Count(); ++i)
      choices.push_back(configs->At(i)->FFTPServerAddr + ":" + std::to_string(configs->At(i)->FFTPServerPort));
    const int index = dialogs.RunModal(&DefaultSelectFTPAddress, Translate("Select FTP Server Address"), choices);
    if (index < 0 || index >= configs->Count()) return;
    chosen = configs->At(index);
  } else {
    std::vector<std::string> addresses, ordered;
    for (int32_t i = 0; i < configs->Count(); ++i) addresses.push_back(configs->At(i)->FFTPServerAddr);
    if (!OrderAddressesByRoute(addresses, ordered)) return;
    // Several configurations of one address: the first of them.
    for (int32_t i = 0; i < configs->Count() && chosen == nullptr; ++i)
      if (configs->At(i)->FFTPServerAddr == ordered.front()) chosen = configs->At(i);
  }
  const std::string url = FTPClientURL(chosen->FFTPServerAddr, chosen->FFTPServerPort);
  if (!url.empty()) dialogs.RunModal(&DefaultOpenUrl, url);
}

namespace {

class TShowFTPServerConfig : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override {
    return {TCashGroup::StaticClass(), TVQReportServer::StaticClass()};
  }
  std::string_view ActionClassName() const override { return "TShowFTPServerConfig"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Open &FTP Client");
    info.Hint = Translate("Open FTP Client");
    info.Enabled = info.Visible = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1) return;
    std::string server;
    if (auto* group = ObjectAs<TCashGroup>(info.Items.front()))
      server = group->FNetName;
    else if (auto* reports = ObjectAs<TVQReportServer>(info.Items.front()))
      server = reports->FNetworkName.Value();
    OpenFTPClientOf(info.UserDialogs(), server, (info.Shift & kCtrl) != 0);
  }
};

// One entry of the synchronisation sub-menu: a restaurant's "On/Off for all
// Cash Servers" or one cash group's switch.
class TVQ7RestaurantViewSyncState4MidServ : public TRefEditActionCommon {
 public:
  TVQ7RestaurantViewSyncState4MidServ(int32_t refNo, int32_t ident, bool value) : refNo_(refNo), ident_(ident) {
    if (FindItemByRefNo(refNo, ident, false) == nullptr)
      throw EBaseReferentException("No item " + std::to_string(ident) + " in collection " + std::to_string(refNo));
    value_ = value;
  }
  std::string_view ActionClassName() const override { return "TVQ7RestaurantViewSyncState4MidServ"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    TReferentItem* item = FindItemByRefNo(refNo_, ident_, false);
    info.Visible = item != nullptr && RefItemIsUsable(item) && info.Items.size() == 1 &&
                   ObjectAs<TVQ7Restaurant>(info.Items.front()) != nullptr &&
                   (item == info.Items.front() || ItemHasChild(info.Items.front(), item));
    if (!info.Visible) return;
    if (auto* group = ObjectAs<TCashGroup>(item)) {
      info.Caption = Format(group->FOnLine ? "(ON) %s" : "(OFF) %s", {TVarRec(item->GetCaption(false))});
    } else {
      info.Caption = Translate(value_ ? "O&n for all Cash Servers" : "O&ff for all Cash Servers");
      info.Hint = Translate(value_ ? "On for all Cash Servers" : "Off for all Cash Servers");
    }
    info.Enabled = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo&) override {
    TReferentItem* item = FindItemByRefNo(refNo_, ident_, false);
    if (auto* group = ObjectAs<TCashGroup>(item)) {
      value_ = !group->FOnLine;
      Write(group);
      return;
    }
    if (item == nullptr) return;
    for (int32_t i = 0; i < GetChildCount(item); ++i) Write(GetChildItem(item, i));
  }

 private:
  void Write(TReferentItem* item) const {
    auto* group = ObjectAs<TCashGroup>(item);
    if (group == nullptr || !RefItemIsUsable(item)) return;
    group->BeginEdit();
    ScopeFail cancel([group] { group->Cancel(); });
    group->FOnLine = value_;
    group->Post();
  }
  int32_t refNo_, ident_;
  bool value_ = false;
};

class TVQ7RestaurantViewSyncState : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 19; }
  std::vector<TClass> GetItemClasses() const override { return {TVQ7Restaurant::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TVQ7RestaurantViewSyncState"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("S&ynchronization");
    info.Hint = Translate("Synchronization");
    info.Enabled = info.Items.size() == 1;
  }
  void BuildSubActions() override {
    built_.clear();
    versions_ = Versions();
    TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
    TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
    for (bool value : {true, false})
      for (int32_t i = 0; restaurants != nullptr && i < restaurants->GetCount(); ++i)
        Add(kRestaurantsRefNo, restaurants->Item(i)->GetIdent(), value);
    for (int32_t i = 0; groups != nullptr && i < groups->GetCount(); ++i)
      Add(kCashGroupsRefNo, groups->Item(i)->GetIdent(), false);
  }
  // Restaurants and cash groups added or removed since the build make the entries anew.
  bool SubActionsStale() override { return Versions() != versions_; }

 private:
  static std::pair<uint32_t, uint32_t> Versions() {
    TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
    TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
    return {restaurants ? restaurants->GetVersionValue() : 0, groups ? groups->GetVersionValue() : 0};
  }
  void Add(int32_t refNo, int32_t ident, bool value) {
    built_.push_back(std::make_unique<TVQ7RestaurantViewSyncState4MidServ>(refNo, ident, value));
    AddSubAction(built_.back().get());
  }
  std::vector<std::unique_ptr<TVQ7RestaurantViewSyncState4MidServ>> built_;
  std::pair<uint32_t, uint32_t> versions_{0, 0};
};

}  // namespace

void RegisterCashServerActions() {
  static TVQ7RestaurantViewSyncState sync;
  static TShowFTPServerConfig ftp;
  if (sync.Index() < 0) sync.Register();
  if (ftp.Index() < 0) ftp.Register();
}

VQ_BEGIN_CLASS(TFTPServerConfig)
VQ_PROP(FTPServerAddr, &Self::FFTPServerAddr, &Self::FFTPServerAddr);
VQ_PROP(FTPServerPort, &Self::FFTPServerPort, &Self::FFTPServerPort);
VQ_PROP(FilesDataPort, &Self::FFilesDataPort, &Self::FFilesDataPort);
VQ_PROP(MinPASVPort, &Self::FMinPASVPort, &Self::FMinPASVPort);
VQ_PROP(MaxPASVPort, &Self::FMaxPASVPort, &Self::FMaxPASVPort);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFTPServerConfigs)
VQ_END_CLASS

VQ_BEGIN_CLASS(TFTPInfoWithConf)
VQ_PROP(ServerConfigs, &Self::GetServerConfigs, &Self::SetServerConfigs);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFTPServerStatus)
VQ_PROP(ServerRunning, &Self::FServerRunning, &Self::FServerRunning);
VQ_PROP(LastErrorText, &Self::FLastErrorText, &Self::FLastErrorText);
VQ_END_CLASS

}  // namespace vq
