#include "refserv/refservfuncs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "core/values/version.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/selectors.h"
#include "domain/model/itemsof.h"
#include "domain/staff/employees.h"
#include "kernel/netkernel.h"
#include "refload/collversions.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/server/eventjournal.h"
#include "refs/server/refhandlers.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/itemsaveload.h"
#include "refs/streams/netreader.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/refremote.h"
#include "refserv/refservaccounts.h"
#include "refserv/refservcustprops.h"
#include "refserv/refservhistory.h"
#include "refserv/refservlogin.h"
#include "refserv/refservwarehouse.h"
#include "refserv/refservwmtemplates.h"
#include "refserv/refservxmlexchange.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eNotAvailable{
    .Code = 5112, .Raise = 1, .NoLastError = 1, .Format = "%s is not available on this reference server: it has no %s"};
tErrorDescr eNoViewRight{
    .Code = 221, .Raise = 1, .NoLastError = 1, .Format = "User %s has no right to read collection %s"};
tErrorDescr eNoEmployee{.Code = 5113, .Raise = 1, .NoLastError = 1, .Format = "%s: there is no %s %d"};
tErrorDescr eNoUpdateRight{
    .Code = 221, .Raise = 1, .NoLastError = 1, .Format = "User %s has no right to change collection %s"};
tErrorDescr eBadRequest{.Code = 5114, .Raise = 1, .NoLastError = 1, .Format = "%s: the request can not be read"};

namespace {

std::string ReadFileText(const std::string& file) {
  if (file.empty()) return {};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

// A served collection the session user may read; 405 for an unknown one.
void CheckCanLoad(TReferentCollection* collection, const std::string& name) {
  const TServerUser user = SessionUser();
  if (collection == nullptr) ProcessErrorDescr(eNotFound, {TVarRec(name)});
  if (!SessionUserHasPrivilege(collection->GetViewRight()))
    ProcessErrorDescr(eNoViewRight, {TVarRec(user.Name), TVarRec(collection->GetCollectionName())});
}

// The largest answer RefGetCollections builds before it stops, whatever the caller asks.
constexpr std::int64_t kMaxCollectionsAnswer = 16 * 1024 * 1024;

// The code a refused step of RefGetCollections answers with: the error's own, 1 when it has none.
std::int32_t RefusalCode() {
  try {
    throw;
  } catch (const ProcessErrorException& e) {
    return e.Code != 0 ? e.Code : 1;
  } catch (const ENetError& e) {
    return e.Code != 0 ? e.Code : 1;
  }
}

// (station, subscribe, byte budget, name, client version, name, client
// version, ...) -> 8 values per answered name: name, code (0, or the refusal's:
// 405 for an unknown collection, 221 without the right), read-only, locked,
// data, version, blob fields, event number. Each name gets the can-load check
// and then RefGetCollection for the whole collection; the answer stops once its
// data passes the budget (after one name at least), and the caller asks again
// for the names left.
void GetCollections(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string station = CallingStation(args, 0);
  const bool subscribe = GetConstArgBool(args, 1, false);
  const std::int64_t budget = std::clamp<std::int64_t>(GetConstArgInt(args, 2, 0), 1, kMaxCollectionsAnswer);
  std::int64_t bytes = 0;
  for (std::size_t i = 3; i + 1 < args.size() && (i == 3 || bytes < budget); i += 2) {
    const std::string name = GetConstArgStr(args, static_cast<int>(i), "");
    TArrayOfConst one;
    std::int32_t code = 0;
    try {
      CheckCanLoad(name.empty() ? nullptr : FindCollectionByName(name, false, false), name);
      ServeCollection({TVarRec(name), args[i + 1], TVarRec(station), TVarRec(false), TVarRec(std::string()),
                       TVarRec(kWholeCollection), TVarRec(0), TVarRec(subscribe), TVarRec(0), TVarRec(false)},
                      one);
    } catch (const ProcessErrorException&) {
      code = RefusalCode();
    } catch (const ENetError&) {
      code = RefusalCode();
    }
    if (code != 0 || one.size() < 6) {
      if (code == 0) code = 1;
      one = {TVarRec(true), TVarRec(true), TVarRec(std::string()), TVarRec(0), TVarRec(std::string()), TVarRec(0)};
    }
    bytes += static_cast<std::int64_t>(one[2].VString().size());
    results.emplace_back(name);
    results.emplace_back(code);
    for (std::size_t k = 0; k < 6; ++k) results.push_back(std::move(one[k]));
  }
}

void RegisterRefusal(const std::string& name, std::int32_t privilege, const char* missing) {
  RegisterOwnServerFunction(name, [name, privilege, missing](const TArrayOfConst&, TArrayOfConst&) {
    CheckSessionPrivilege(privilege);
    ProcessErrorDescr(eNotAvailable, {TVarRec(name), TVarRec(std::string(missing))});
  });
}

// (employee ident, restaurant ident): the employee's default restaurant, for
// the user's own employee or with the right to change employees.
void SetEmployeeRest(const TArrayOfConst& args, TArrayOfConst&) {
  const TServerUser user = SessionUser();
  const std::int32_t ident = GetConstArgInt(args, 0, 0);
  const std::int32_t restaurant = GetConstArgInt(args, 1, 0);
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  auto* employee = RefItemOf<TEmployee>(kEmployeesRefNo, ident);
  if (employee == nullptr) ProcessErrorDescr(eNoEmployee, {TVarRec(kRPCSetEmployeeRest), TVarRec("employee"), ident});
  if (RefItemOf<TReferentItem>(kRestaurantsRefNo, restaurant) == nullptr)
    ProcessErrorDescr(eNoEmployee, {TVarRec(kRPCSetEmployeeRest), TVarRec("restaurant"), restaurant});
  if (ident != user.Ident && !SessionUserHasPrivilege(employees->GetUpdateRight()))
    ProcessErrorDescr(eNoUpdateRight, {TVarRec(user.Name), TVarRec(employees->GetCollectionName())});
  if (employee->FDefaultRestaurant.Value() == restaurant) return;
  employee->FDefaultRestaurant = TLinkToRestaurant(restaurant);
  if (IPtr<IItemSaveLoadIntf> store = GetItemSaveLoadIntf(employees)) store->saveItem(employee);
  employees->StepLocalVersion();
  employees->SendItemModifiedEvent(ident, seItemModifiedWithProps, employee, 0, std::string(), CurrentRPCFromServer());
}

// (page ident, control idents, form text): the selector designer's save of a
// page, for users who may change selector pages.
void SaveSelectorForm(const TArrayOfConst& args, TArrayOfConst&) {
  const TServerUser user = SessionUser();
  TReferentCollection* pages = CollectionByRefNo(kSelectorsRefNo);
  if (pages == nullptr) ProcessErrorDescr(eNotFound, {TVarRec(std::string("SELECTORS"))});
  if (!SessionUserHasPrivilege(pages->GetUpdateRight()))
    ProcessErrorDescr(eNoUpdateRight, {TVarRec(user.Name), TVarRec(pages->GetCollectionName())});
  const std::int32_t ident = GetConstArgInt(args, 0, 0);
  auto* page = RefItemOf<TSelector>(kSelectorsRefNo, ident);
  if (page == nullptr) ProcessErrorDescr(eNoEmployee, {TVarRec(kRefSaveSelectorForm), TVarRec("selector page"), ident});
  const std::optional<std::vector<std::int32_t>> controls = UnpackControlIdents(GetConstArgStr(args, 1, ""));
  if (!controls) ProcessErrorDescr(eBadRequest, {TVarRec(kRefSaveSelectorForm)});
  StoreSelectorForm(page, *controls, GetConstArgStr(args, 2, ""));
}

}  // namespace

void RegisterCatalogueFunctions(const TRefServFuncSettings& settings, TServerEventJournal* journal) {
  RegisterOwnServerFunction(kRefCanLoadCollection, [](const TArrayOfConst& args, TArrayOfConst& results) {
    const std::int32_t refNo = GetConstArgInt(args, 0, 0);
    TReferentCollection* c = refNo == 0 ? nullptr : CollectionByRefNo(refNo);
    CheckCanLoad(c, "#" + std::to_string(refNo));
    results.emplace_back(true);
    results.emplace_back(CollectionReadOnlyFor(c, CallingStation(args, -1)));
  });
  RegisterOwnServerFunction(kRefCanLoadCollectionStrName, [](const TArrayOfConst& args, TArrayOfConst& results) {
    const std::string name = GetConstArgStr(args, 0, "");
    TReferentCollection* c = name.empty() ? nullptr : FindCollectionByName(name, false, false);
    CheckCanLoad(c, name);
    results.emplace_back(true);
    results.emplace_back(CollectionReadOnlyFor(c, CallingStation(args, -1)));
  });
  RegisterOwnServerFunction(kRefGetCollections, GetCollections);
  // (versions) -> [events, more, reload names]; collections the user may not
  // read are named for a reload, whose load the server then refuses.
  RegisterOwnServerFunction(kRefGetEventsFrom, [journal](const TArrayOfConst& args, TArrayOfConst& results) {
    SessionUser();
    TCollVersions request;
    bool read = false;
    try {
      read = NetStringToObject(request, GetConstArgStr(args, 0, ""));
    } catch (const Exception&) {
      read = false;
    }
    if (!read) ProcessErrorDescr(eBadRequest, {TVarRec(kRefGetEventsFrom)});
    std::vector<TCollVersion> versions;
    for (int32_t i = 0; i < request.GetCount(); ++i)
      versions.push_back({request.At(i)->FRefName, request.At(i)->FVersion});
    TEventsAnswer answer = journal->EventsSince(versions, [](const std::string& name) -> std::optional<uint32_t> {
      TReferentCollection* c = FindCollectionByName(name, false, false);
      if (c == nullptr || !c->IsLoaded() || !SessionUserHasPrivilege(c->GetViewRight())) return std::nullopt;
      return c->GetVersionValue();
    });
    results.emplace_back(std::move(answer.Events));
    results.emplace_back(answer.More);
    results.emplace_back(std::move(answer.Reload));
  });
  RegisterOwnServerFunction("GetLangFiles", [settings](const TArrayOfConst&, TArrayOfConst& results) {
    SessionUser();
    results.emplace_back(ReadFileText(settings.MainDataDict));
    results.emplace_back(ReadFileText(settings.AltDataDict));
    results.emplace_back(std::filesystem::path(settings.MainDataDict).filename().string());
    results.emplace_back(std::filesystem::path(settings.AltDataDict).filename().string());
  });
  // 0 server, 1 references DB, 2 checks DB, 3 dealer presets DB, 4 modules
  // (path and version lines), 5 cube library.
  RegisterOwnServerFunction(kRPCGetManVersions, [settings](const TArrayOfConst&, TArrayOfConst& results) {
    SessionUser();
    results.emplace_back(std::string(kProgramVersion));
    results.emplace_back(settings.DatabaseText.empty() ? std::string("N/A") : settings.DatabaseText);
    results.emplace_back(std::string("N/A"));
    results.emplace_back(std::string("N/A"));
    results.emplace_back(std::string());
    results.emplace_back(std::string("N/A"));
  });
  // No price calculation queue exists here: state 0, nothing waiting.
  RegisterOwnServerFunction(kRPCGetPriceCalcQueueSize, [](const TArrayOfConst&, TArrayOfConst& results) {
    SessionUser();
    results.emplace_back(int32_t(0));
    results.emplace_back(int32_t(0));
    results.emplace_back(int32_t(0));
  });
  RegisterOwnServerFunction(kRPCSetEmployeeRest, SetEmployeeRest);
  RegisterOwnServerFunction(kRefSaveSelectorForm, SaveSelectorForm);
  RegisterRefusal(kRefRecalcAllPrices, 0, "price calculation");
  RegisterRefusal(kRefSwitchMidServers, 0, "mid servers");
  // No cash station listens to this server, so a remote view fails at once
  // instead of waiting out its long time-out.
  RegisterRefusal(kRPCRefSrvRequestCashSpy, 0, "cash station to stream its screen");
  RegisterRefusal(kRefImportMenuFromFile, 0, "menu import");
  RegisterRefusal(kRPCRefGetSalesData, kPrivExports, "sales data");
  for (const char* book : {"ExpendsBook", "COTsBook", "UOTsBook", "MenuGroupsBook", "ModiGroupsBook", "MenuBook"}) {
    RegisterRefusal(std::string(kRPCRefGetPrefix) + book, kPrivExports, "sales data");
  }
  RegisterWarehouseFunctions();
  RegisterCustPropFunctions();
  StartItemHistory(settings.DataFolder);
  RegisterWMTemplateFunctions();  // its table is in the private database attached above
  RegisterAccountFunctions();
  RegisterXMLExchangeFunctions();
}

}  // namespace vq
