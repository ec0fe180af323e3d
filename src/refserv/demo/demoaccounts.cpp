// The employees' cards of the demo chain (a card-reader algorithm of the
// employees that reads four-digit codes, and the first waiter's card) and
// the privileges the roles hold, in groups, with the privileges each includes.
#include "domain/menu/menuitems.h"
#include "domain/meta/reftables.h"
#include "domain/staff/privileges.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "refserv/refservaccounts.h"

namespace vq {

namespace {

constexpr int32_t kDemoCardReaderType = 1;

struct TDemoPrivilege {
  int32_t Ident;
  int32_t Group;
  const char* Name;
  int32_t Includes[2];
};
// A privilege's details are the finer privileges that need it: switching a
// detail on switches its privilege on, switching a privilege off switches
// its details off. Viewing references is needed to edit them, editing to
// delete them: a chain of two, and editing roles needs editing employees.
constexpr TDemoPrivilege kPrivileges[] = {
    {1, 1, "Edit employees", {3, 0}},      {3, 1, "Edit roles", {0, 0}},          {4, 1, "Change passwords", {0, 0}},
    {5, 2, "Open shifts", {0, 0}},         {83, 2, "Backup and restore", {0, 0}}, {92, 1, "Change card codes", {0, 0}},
    {240, 2, "View references", {241, 0}}, {241, 2, "Edit references", {242, 0}}, {242, 2, "Delete references", {0, 0}},
};

struct TDemoWarnGroup {
  const char* Name;
  const char* Description;
};
constexpr TDemoWarnGroup kWarnGroups[] = {
    {"Broken links", "Items that refer to items that do not exist"},
    {"Employee card codes", "Employees whose card codes no card reader of the chain reads"},
    {"Discount codes", "Discounts whose codes the cash stations do not support"},
    {"Screen forms", "Screen-form instances older than their form"},
    {"Links to deleted items", "Items that refer to deleted items"},
    {"Reserved", ""},
};

// The card reader and the scanner, and algorithms of each kind beside the
// staff cards: discount cards by prefix, currency vouchers by script (over a
// shared script header) and guest cards checked against the stop list
// (whose rows the look-up demo makes).
int32_t BuildDemoInputDevices() {
  const struct {
    int32_t Ident;
    const char* Name;
    const char* Const;
  } types[] = {{kDemoCardReaderType, "Card reader", "DEV_MCR"}, {2, "Scanner", "DEV_SCANNER"}};
  for (const auto& t : types) {
    auto* type = NewDemoItemOfCollection<TInpDevType>(kInpDevTypesRefNo, t.Ident);
    type->SetName(dynstr040(t.Name));
    type->FDeviceSignalConst = t.Const;
    type->Post();
  }
  auto algorithm = [](int32_t ident, const char* name, TMcrObjectType object, TMcrType kind) {
    auto* a = NewDemoItemOfCollection<TMcrAlgorithm>(kMcrAlgorithmsRefNo, ident);
    a->SetName(dynstr040(name));
    a->SetObjType(object);
    a->SetAlgType(kind);
    a->GetMcrDevTypes()->SetBit(kDemoCardReaderType, true);
    a->SetStatus(rsActive);
    return a;
  };
  TMcrAlgorithm* prefix = algorithm(2, "Discount cards", mtDiscount, mcrCheckPrefix);
  prefix->FPrefix = String35(";77");
  prefix->Post();
  TMcrAlgorithm* header = algorithm(3, "Voucher marks", mtScriptHeader, mcrScript70);
  header->GetMcrScrpt()->SetText("const VoucherMark = '%V';");
  header->Post();
  TMcrAlgorithm* script = algorithm(4, "Currency vouchers", mtCurrency, mcrScript70);
  script->GetMcrScrpt()->SetText(
      "begin\n  Result := (DeviceSignal = DEV_MCR) and (Copy(Parameter, 1, 2) = '%V');\n"
      "  if Result then Parameter := Copy(Parameter, 3, Length(Parameter) - 2);\nend;");
  script->Post();
  TMcrAlgorithm* guests = algorithm(5, "Guest cards", mtEntrance, mcrCheckPrefix);
  guests->FPrefix = String35("GC");
  guests->FLookUpTableMode = ltmBlockList;
  guests->Post();
  return 2 + 4;
}

}  // namespace

int BuildAccountsDemo() {
  int items = 0;
  for (int32_t g = 1; g <= 6; ++g) {
    auto* group = NewDemoItemOfCollection<TWarnGroup>(kWarnGroupsRefNo, g);
    group->SetName(dynstr040(kWarnGroups[g - 1].Name));
    group->FWarnDesc = kWarnGroups[g - 1].Description;
    group->Post();
    ++items;
  }
  items += BuildRefLinksDemo();
  const char* const groups[] = {"Staff and accounts", "Restaurant"};
  for (int32_t g = 1; g <= 2; ++g) {
    auto* group = NewDemoItemOfCollection<TPrivilegeGroup>(kPrivilegeGroupsRefNo, g);
    group->SetName(dynstr040(groups[g - 1]));
    group->Post();
    ++items;
  }
  for (const TDemoPrivilege& p : kPrivileges) {
    auto* privilege = NewDemoItemOfCollection<TPrivilege>(kPrivilegesRefNo, p.Ident);
    privilege->SetName(dynstr040(p.Name));
    privilege->SetParent(TLinkToPrivilegeGroup(p.Group));
    for (int32_t included : p.Includes)
      if (included != 0) privilege->GetDetails()->CreateItem(included);
    privilege->Post();
    ++items;
  }
  auto* reader = NewDemoItemOfCollection<TMcrAlgorithm>(kMcrAlgorithmsRefNo, kDemoEmployeeCardReader);
  reader->SetName(dynstr040("Staff cards"));
  reader->SetObjType(mtEmployee);
  reader->SetAlgType(mcrCheckMask);
  reader->FMCRMask = String35(kDemoEmployeeCardMask);
  reader->FOvalisPreset = pmOvalis;
  reader->GetMcrDevTypes()->SetBit(kDemoCardReaderType, true);
  reader->SetStatus(rsActive);
  reader->Post();
  StoreEmployeeCardCode(kDemoCardHolder, kDemoCardCode);
  return items + 1 + BuildDemoInputDevices();
}

}  // namespace vq
