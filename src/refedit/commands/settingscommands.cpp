#include "refedit/commands/settingscommands.h"

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "domain/menu/prices.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/propstore.h"

namespace vq {

VQ_BEGIN_CLASS(TCopyPriceTypeValuesSettings)
VQ_PROP(CopyFromPriceType, &Self::FCopyFromPriceType, &Self::FCopyFromPriceType);
VQ_PROP(CopyIntoPriceType, &Self::FCopyIntoPriceType, &Self::FCopyIntoPriceType);
VQ_END_CLASS

VQ_BEGIN_CLASS(TSendWaiterMessageSettings)
VQ_PROP(CashGroup, &Self::GetCashGroup, &Self::SetCashGroup);
VQ_PROP(Waiter, &Self::FWaiter, &Self::FWaiter);
VQ_PROP(MessageTxt, &Self::FMessageTxt, &Self::FMessageTxt);
VQ_END_CLASS

namespace {

constexpr int32_t kWaiterMessageTimeOut = 30000;

// An integer argument by position: 0 when missing; another kind raises.
int32_t IntegerArg(const TArrayOfConst& args, int index) {
  if (index >= static_cast<int>(args.size())) return 0;
  TVarRecScalar scalar;
  if (VarRecScalarValue(args[size_t(index)], scalar) != vrkInteger)
    throw EConvertError("The settings' argument " + std::to_string(index) + " is not an integer");
  return GetConstArgInt(args, index, 0);
}

}  // namespace

TCopyPriceTypeValuesSettings::TCopyPriceTypeValuesSettings() { Caption = "Price values copying"; }

void TCopyPriceTypeValuesSettings::SetArgs(const TArrayOfConst& args) {
  FCopyFromPriceType = TLinkToPriceTypeUsual(IntegerArg(args, 0));
  FCopyIntoPriceType = TLinkToPriceTypeUsual(IntegerArg(args, 1));
}

bool TCopyPriceTypeValuesSettings::CanApply() {
  const int32_t from = FCopyFromPriceType.Value(), into = FCopyIntoPriceType.Value();
  return from != 0 && into != 0 && from != into;
}

TSendWaiterMessageSettings::TSendWaiterMessageSettings() {
  Caption = "Send message to waiter";
  AddAction("Okay", "", [this] { Send(); });
}

void TSendWaiterMessageSettings::SetArgs(const TArrayOfConst& args) {
  SetCashGroup(TLinkToMidServer(IntegerArg(args, 0)));
}

TLinkToMidServer TSendWaiterMessageSettings::GetCashGroup() const {
  return TLinkToMidServer(cashGroup_ != nullptr ? cashGroup_->GetIdent() : 0);
}

void TSendWaiterMessageSettings::SetCashGroup(TLinkToMidServer ident) {
  cashGroup_ = nullptr;
  if (TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo))
    cashGroup_ = dynamic_cast<TCashGroup*>(groups->Find(ident.Value()));
}

bool TSendWaiterMessageSettings::CanApply() {
  return cashGroup_ != nullptr && FWaiter.Value() != 0 && !FMessageTxt.empty();
}

void TSendWaiterMessageSettings::StoreProperty(const std::string& name, bool& store) {
  store = !SameText(name, "CashGroup");
}

void SendWaiterMessage(const std::string& cashServer, int32_t user, int32_t waiter, const std::string& text) {
  TRPCResults results;
  RPCExecChecked(cashServer, "RPCWaiterNotifyMessage",
                 {TVarRec(user), TVarRec(waiter), TVarRec(text), TVarRec(0), TVarRec(13), TVarRec(0)}, results,
                 kWaiterMessageTimeOut);
}

void TSendWaiterMessageSettings::Send() {
  if (cashGroup_ != nullptr)
    SendWaiterMessage(cashGroup_->FNetName, CurrentUserIdentHook(), FWaiter.Value(), FMessageTxt);
}

namespace {

std::string SettingsFile() { return StoreBaseFolder() + "/user.ini"; }

class TPriceTypeCopyValues : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {TPriceType::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TPriceTypeCopyValues"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Copy &values from...");
    info.Hint = Translate("Copy values from...");
    info.Enabled = info.Visible = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1) return;
    TUserDialogs& dialogs = info.UserDialogs();
    std::unique_ptr<TSettingsItem> settings =
        EditSettingsItem(dialogs, std::make_unique<TCopyPriceTypeValuesSettings>(),
                         {TVarRec(0), TVarRec(info.Items.front()->GetIdent())}, 0, SettingsFile());
    if (!settings) return;
    auto& copy = static_cast<TCopyPriceTypeValuesSettings&>(*settings);
    if (!SettingsConfirm(dialogs,
                         Translate("Are you sure want to copy price values (this will affect a lot of items)?")))
      return;
    TReferentCollection* types = GetCollectionByRefNo(kPriceTypesRefNo, true, true);
    TReferentItem* into = types->Find(copy.FCopyIntoPriceType.Value());
    if (into == nullptr)
      throw Exception("Price type " + std::to_string(copy.FCopyIntoPriceType.Value()) + " is not found");
    TWaitWindowOptions options;
    options.Count = 1;
    options.Avi = aviCopyFile;
    RunWithWaitWindow(
        [&] { SetServerCustProp(into, "copyValuesFromInto", std::to_string(copy.FCopyFromPriceType.Value()), 600000); },
        Translate(copy.Caption), options);
  }
};

class TCashGroupSendWaiterMassage : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {TCashGroup::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TCashGroupSendWaiterMassage"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Send Waiter &Message");
    info.Hint = Translate("Send Waiter Message");
    info.Enabled = info.Visible = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.empty()) return;
    EditSettingsItem(info.UserDialogs(), std::make_unique<TSendWaiterMessageSettings>(),
                     {TVarRec(info.Items.front()->GetIdent())}, sfFreeAfterOk, SettingsFile());
  }
};

}  // namespace

void RegisterSettingsCommands() {
  static TPriceTypeCopyValues copyValues;
  static TCashGroupSendWaiterMassage waiterMessage;
  for (TRefEditActionCommon* action : std::initializer_list<TRefEditActionCommon*>{&waiterMessage, &copyValues})
    if (action->Index() < 0) action->Register();
}

}  // namespace vq
