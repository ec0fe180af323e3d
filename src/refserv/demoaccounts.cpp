// The employees' cards of the demo chain (a card-reader algorithm of the
// employees that reads four-digit codes, and the first waiter's card) and
// the privileges the roles hold, in groups, with the privileges each includes.
#include "domain/cardreaders.h"
#include "domain/menuitems.h"
#include "domain/prices.h"
#include "domain/privileges.h"
#include "domain/reftables.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refserv/demodata.h"
#include "refserv/demoitem.h"
#include "refserv/refservaccounts.h"

namespace vq {

namespace {

struct TDemoPrivilege {
  int32_t Ident;
  int32_t Group;
  const char* Name;
  int32_t Includes[2];
};
// Editing includes viewing, deleting includes editing: a chain of two.
constexpr TDemoPrivilege kPrivileges[] = {
    {1, 1, "Edit employees", {0, 0}},    {3, 1, "Edit roles", {1, 0}},          {4, 1, "Change passwords", {0, 0}},
    {5, 2, "Open shifts", {0, 0}},       {83, 2, "Backup and restore", {0, 0}}, {92, 1, "Change card codes", {0, 0}},
    {240, 2, "View references", {0, 0}}, {241, 2, "Edit references", {240, 0}}, {242, 2, "Delete references", {241, 0}},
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
  // The reference links the chain's checks read: a dish's fiscal group, a price's type.
  struct TDemoLink {
    int32_t Table, Number;
    const char* Props;
    int32_t Target;
  } links[] = {{kMenuItemsRefNo, 1, "TaxDishType", kTaxDishTypesRefNo},
               {kPricesRefNo, 1, "PriceType", kPriceTypesRefNo}};
  for (const TDemoLink& l : links) {
    auto* link = NewDemoItemOfCollection<TRefLink>(kRefLinksRefNo, MakeRefLinkIdent(l.Table, l.Number));
    link->SetTableNames(l.Props);
    link->FLinkTable = static_cast<int16_t>(l.Target);
    link->Post();
    ++items;
  }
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
  reader->SetStatus(rsActive);
  reader->Post();
  StoreEmployeeCardCode(kDemoCardHolder, kDemoCardCode);
  return items + 1;
}

}  // namespace vq
