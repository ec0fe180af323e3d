#include "refserv/refservcustprops.h"

#include <string>
#include <vector>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/menu/prices.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/employees.h"
#include "domain/stations/stations.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/refremote.h"
#include "refserv/refservaccounts.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "refserv/reportinghooks.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eCopySameType{
    .Code = 5115, .Raise = 1, .NoLastError = 1, .Format = "%s: price type %d can not be copied into itself"};

namespace {

constexpr const char* kCopyValuesFromInto = "copyValuesFromInto";
constexpr const char* kSetSyncFlagValue = "setSyncFlagValue";
// The privilege of the reference-book menu's "Save References".
constexpr std::int32_t kSaveReferencesPrivilege = 75;

// Stores a changed item and tells the subscribed stations, as every
// server-side write does.
void Announce(TReferentCollection* collection, TReferentItem* item) {
  collection->StepLocalVersion();
  collection->SendItemModifiedEvent(item->GetIdent(), seItemModifiedWithProps, item, 0, std::string(),
                                    CurrentRPCFromServer());
}

}  // namespace

void CopyPriceValuesFromInto(std::int32_t from, std::int32_t into) {
  const TServerUser user = SessionUser();
  TReferentCollection* prices = CollectionByRefNo(kPricesRefNo);
  if (prices == nullptr || CollectionByRefNo(kPriceTypesRefNo) == nullptr)
    ProcessErrorDescr(eNotAvailable, {TVarRec(std::string(kCopyValuesFromInto)), TVarRec(std::string("prices"))});
  if (!SessionUserHasPrivilege(prices->GetUpdateRight()))
    ProcessErrorDescr(eNoUpdateRight, {TVarRec(user.Name), TVarRec(prices->GetCollectionName())});
  for (std::int32_t type : {into, from})
    if (RefItemOf<TPriceType>(kPriceTypesRefNo, type) == nullptr)
      ProcessErrorDescr(eNoEmployee, {TVarRec(std::string(kCopyValuesFromInto)), TVarRec("price type"), type});
  if (from == into) ProcessErrorDescr(eCopySameType, {TVarRec(std::string(kCopyValuesFromInto)), from});

  // The sources first: the copy adds items to the same collection.
  std::vector<TCommonPriceValue*> sources;
  for (int32_t i = 0; i < prices->GetCount(); ++i)
    if (auto* price = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(prices->Item(i))))
      if (price->FPriceType.Value() == from) sources.push_back(price);
  IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(prices);
  for (TCommonPriceValue* source : sources) {
    const std::int32_t object = source->FObjectID.Value();
    if (TCommonPriceValue* target = FindPriceValue(object, into, source->FSpecies)) {
      if (target->FValue == source->FValue && target->FModifiers == source->FModifiers) continue;
      target->FValue = source->FValue;
      target->FModifiers = source->FModifiers;
      if (store) store->saveItem(target);
      Announce(prices, target);
      continue;
    }
    auto* made = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(prices->CreateNewItem(0, source->ClassType())));
    if (made == nullptr) continue;
    made->FPriceType = TLinkToPriceType(into);
    made->FObjectID = source->FObjectID;
    made->FSpecies = source->FSpecies;
    made->FModifiers = source->FModifiers;
    made->FValue = source->FValue;
    // The server's post tells the subscribed stations itself.
    ScopeFail cancel([&] { made->Cancel(); });
    made->Post();
  }
}

void SetCashGroupsSyncFlag(const std::string& command) {
  const TServerUser user = SessionUser();
  TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
  if (groups == nullptr)
    ProcessErrorDescr(eNotAvailable, {TVarRec(std::string(kSetSyncFlagValue)), TVarRec(std::string("cash groups"))});
  if (!SessionUserHasPrivilege(groups->GetUpdateRight()))
    ProcessErrorDescr(eNoUpdateRight, {TVarRec(user.Name), TVarRec(groups->GetCollectionName())});
  TStringList lines;
  lines.SetText(command);
  const auto number = [](const std::string& text, std::int32_t& value) {
    std::size_t used = 0;
    try {
      value = std::stoi(text, &used);
    } catch (const std::exception&) {
      return false;
    }
    return used == text.size();
  };
  std::int32_t flag = -1;
  const std::string data = lines.Values("data");
  if (!number(lines.Values("flag"), flag) || flag < 0 || flag > ssfMonitorConnect ||
      (data != "True" && data != "False"))
    ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kSetSyncFlagValue))});
  TStringList list;
  list.SetCommaText(lines.Values("list"));
  // Every group named is checked before any is changed.
  std::vector<TCashGroup*> targets;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    std::int32_t ident = 0;
    if (!number(list[i], ident)) ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kSetSyncFlagValue))});
    TCashGroup* group = RefItemOf<TCashGroup>(kCashGroupsRefNo, ident);
    if (group == nullptr)
      ProcessErrorDescr(eNoEmployee, {TVarRec(std::string(kSetSyncFlagValue)), TVarRec("cash group"), ident});
    targets.push_back(group);
  }
  IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(groups);
  for (TCashGroup* group : targets) {
    const TSyncStatesFlags before = group->FSyncStatesFlags;
    group->SetSyncFlag(flag, data == "True");
    if (group->FSyncStatesFlags == before) continue;
    if (store) store->saveItem(group);
    Announce(groups, group);
  }
}

bool VerifyCubeDataOkay(std::int32_t cube, const std::string& serverName) {
  auto* item = RefItemOf<Tvq7OlapCube>(kOlapCubesRefNo, cube);
  if (item == nullptr) ProcessErrorDescr(eNoEmployee, {TVarRec(std::string(kVerifyDataOkay)), TVarRec("cube"), cube});
  TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
  TReferentCollection* statuses = CollectionByRefNo(kOlapCubeStatusesRefNo);
  std::int32_t server = 0;
  for (std::int32_t i = 0; servers != nullptr && i < servers->GetCount() && server == 0; ++i)
    if (auto* s = ObjectAs<TVQReportServer>(static_cast<TObject*>(servers->Item(i))))
      if (SameText(std::string(s->FNetworkName), serverName)) server = s->GetIdent();
  // A server this one does not know has built nothing either.
  for (std::int32_t i = 0; server != 0 && statuses != nullptr && i < statuses->GetCount(); ++i) {
    auto* status = ObjectAs<Tvq7OLAPCubeStatus>(static_cast<TObject*>(statuses->Item(i)));
    if (status != nullptr && status->FRepsServerID.Value() == server && status->FrefNo == kOlapCubesRefNo &&
        status->FobjID.Value() == cube && status->FDataVer != 0 && !status->FWasError)
      return true;
  }
  ProcessErrorDescr(eCubeDataNotReady, {TVarRec(item->GetItemName()), TVarRec(serverName)});
  return false;
}

void RefuseCubeBuild(std::int32_t) {
  ProcessErrorDescr(eNotAvailable, {TVarRec(std::string("recalcuateCube")), TVarRec(std::string("cube builder"))});
}

void RegisterCustPropFunctions() {
  RegisterOwnServerFunction(kRefItemFunction, [](const TArrayOfConst& args, TArrayOfConst& results) {
    CheckSessionPrivilege(0);
    const std::string function = GetConstArgStr(args, 2, "");
    if (function != kVerifyDataOkay || GetConstArgInt(args, 0, 0) != kOlapCubesRefNo)
      ProcessErrorDescr(eNotAvailable, {TVarRec(function), TVarRec(std::string("item functions"))});
    results.emplace_back(VerifyCubeDataOkay(GetConstArgInt(args, 1, 0), GetConstArgStr(args, 3, "")));
  });
  RegisterOwnServerFunction("RPCRefSetCustProp", [](const TArrayOfConst& args, TArrayOfConst& results) {
    CheckSessionPrivilege(0);
    const std::string operation = GetConstArgStr(args, 2, "");
    if (operation == kUserSidProp && GetConstArgInt(args, 0, 0) == kEmployeesRefNo) {
      SetEmployeeSid(GetConstArgInt(args, 1, 0), GetConstArgStr(args, 3, ""));
      results.emplace_back(true);
      return;
    }
    if (GetConstArgInt(args, 0, 0) == kReportServersRefNo) {
      // The references are written at every commit; saving them folds the
      // database's journal into its file, so the file alone holds them all.
      if (operation == "SaveReferences") {
        CheckSessionPrivilege(kSaveReferencesPrivilege);
        TvqdbSQLiteCMN::Class().executeCommand(TRefsBaseIntf::GetAlias(), "PRAGMA wal_checkpoint(TRUNCATE)", {});
        results.emplace_back(true);
        return;
      }
      // Said as it is: this server gathers nothing from cash servers.
      if (operation == "CollectMidData")
        ProcessErrorDescr(eNotAvailable,
                          {TVarRec(operation), TVarRec(std::string("cash servers to collect data from"))});
    }
    // A synchronisation flag switched for the listed cash groups at once.
    if (operation == kSetSyncFlagValue && GetConstArgInt(args, 0, 0) == kCashGroupsRefNo) {
      SetCashGroupsSyncFlag(GetConstArgStr(args, 3, ""));
      results.emplace_back(true);
      return;
    }
    // A cube built again by this report server now.
    if (operation == "recalcuateCube" && GetConstArgInt(args, 0, 0) == kOlapCubesRefNo) {
      RecalculateCubeHook(GetConstArgInt(args, 1, 0));
      results.emplace_back(true);
      return;
    }
    if (operation != kCopyValuesFromInto || GetConstArgInt(args, 0, 0) != kPriceTypesRefNo)
      ProcessErrorDescr(eNotAvailable, {TVarRec(operation), TVarRec(std::string("item operations"))});
    const std::string value = GetConstArgStr(args, 3, "");
    std::int32_t from = 0;
    try {
      std::size_t used = 0;
      from = std::stoi(value, &used);
      if (used != value.size()) from = 0;
    } catch (const std::exception&) {
      from = 0;
    }
    if (from == 0) ProcessErrorDescr(eBadRequest, {TVarRec(operation)});
    CopyPriceValuesFromInto(from, GetConstArgInt(args, 1, 0));
    results.emplace_back(true);
  });
}

}  // namespace vq
