#include "inspector/domainrows/rightseditors.h"

#include <set>

#include "core/values/longset.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/selectortypes.h"
#include "domain/model/itemsof.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "domain/stations/stations.h"
#include "inspector/base/propreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The restaurant whose roles change every right.
constexpr int32_t kAllRightsRestaurant = 2;

TVQ7Operation* AsOperation(TReferentItem* item) { return ObjectAs<TVQ7Operation>(static_cast<TObject*>(item)); }

bool IsActive(TReferentItem* item) { return item != nullptr && GetItemStatus(item) == rsActive; }

struct TSetRow {
  const char* Owner;
  const char* Property;
  int32_t RefNo;
  TvqPropertyEditorClass (*Editor)();
};

// The rows bound here; the shell's link rows name the same editors.
const TSetRow kSetRows[] = {
    {"TRole", "Rights", kRightGroupsRefNo, &TRightsEdit::StaticEditorClass},
    {"TRole", "OpRights", kOperationClassesRefNo, &TRoleOpRightsEdit::StaticEditorClass},
    {"TRole", "Privileges", kPrivilegesRefNo, &TPrivilegesEdit::StaticEditorClass},
    {"TRole", "Reports", kObjectRightsRefNo, &TObjectRightsEdit::StaticEditorClass},
    {"TRole", "ReportServs", kReportServersRefNo, &TRoleReportServersProperty::StaticEditorClass},
    {"TCashStation", "Rights", kRightGroupsRefNo, &TLongSetProperty::StaticEditorClass},
    {"TVQ7FunctionKey", "SlctTypes", kSelectorTypesRefNo, &TLongSetProperty::StaticEditorClass},
    {"TVQReportServer", "ItemsRights", kObjectRightsRefNo, &TLongSetProperty::StaticEditorClass},
};

}  // namespace

// --- operation rights

bool TRoleOpRightsEdit::LongSetSuitableItem(TReferentItem* item, bool listing) {
  if (!TLongSetProperty::LongSetSuitableItem(item, listing)) return false;
  TVQ7Operation* operation = AsOperation(item);
  return !listing || (operation != nullptr && operation->GetSysFlag(ofAccessControl));
}

std::vector<TReferentItem*> TRoleOpRightsEdit::Propagation(TReferentItem* operation, bool on) {
  std::vector<TReferentItem*> found;
  TReferentCollection* operations = CollectionByRefNo(kOperationsRefNo);
  if (operations == nullptr || AsOperation(operation) == nullptr) return found;
  std::set<int32_t> seen{operation->GetIdent()};
  std::vector<TVQ7Operation*> pending{AsOperation(operation)};
  while (!pending.empty()) {
    TVQ7Operation* current = pending.back();
    pending.pop_back();
    std::vector<TVQ7Operation*> next;
    if (on) {
      // Switching on: every active operation that contains the switched one.
      for (TVQ7Operation* candidate : RefItemsOf<TVQ7Operation>(kOperationsRefNo))
        if (IsActive(candidate) && candidate->GetDetails()->FindItem(current->GetIdent()) != nullptr)
          next.push_back(candidate);
    } else {
      // Switching off: every active operation the switched one contains.
      TVQ7OperationDetails* details = current->GetDetails();
      for (int32_t k = 0; k < details->GetCount(); ++k) {
        const int32_t ident = details->GetItem(k)->GetIdent();
        auto* contained = operations->Find<TVQ7Operation>(ident);
        if (contained == nullptr)
          throw EBaseReferentException(
              Format("Operation %d, contained in operation %d, not found", {ident, current->GetIdent()}));
        if (IsActive(contained)) next.push_back(contained);
      }
    }
    for (TVQ7Operation* n : next)
      if (seen.insert(n->GetIdent()).second) {
        found.push_back(n);
        pending.push_back(n);
      }
  }
  return found;
}

// The whole chain is worked out before a bit changes, so a missing
// operation leaves the set as it was.
void TRoleOpRightsEdit::BeforeBitChange(TReferentItem* element, TLongSet* set, bool on) {
  for (TReferentItem* operation : Propagation(element, on)) {
    const int32_t bit = GetItemBit(operation);
    if (bit < 0 || bit > set->GetMaxIndex() || set->GetBit(bit) == on) continue;
    set->SetBit(bit, on);
    ValueChanged(operation, set);
  }
}

std::string TRoleOpRightsEdit::GetCurrentHelp(TReferentItem* item) {
  if (TVQ7Operation* operation = AsOperation(item)) {
    TReferentCollection* classes = CollectionByRefNo(kOperationClassesRefNo);
    TReferentItem* cls =
        classes != nullptr && classes->IsLoaded() ? classes->Find(operation->FParent.Value()) : nullptr;
    return "[" + (cls != nullptr ? cls->GetName() : std::string()) + "] " + operation->GetName() + ":\n" +
           operation->GetCurrentDescription();
  }
  if (ObjectAs<TVQ7OperationClass>(static_cast<TObject*>(item)) != nullptr) return "[" + item->GetName() + "]";
  return {};
}

// --- report rights

void TObjectRightsEdit::BeforeBitChange(TReferentItem*, TLongSet*, bool) {
  TReferentCollection* rights = CollectionByRefNo(kObjectRightsRefNo);
  if (rights != nullptr) CheckPrivilege(rights->GetUpdateRight());
}

// --- rights

bool TRightsEdit::CanChangeItem(TReferentItem* item) {
  bool allOfRestaurant = true;
  for (int i = 0; i < PropCount; ++i) {
    auto* role = ObjectAs<TRole>(GetComponent(i));
    if (role == nullptr) continue;
    if (role->HasFlag(TReferentItem::rfNew)) return false;
    allOfRestaurant = allOfRestaurant && role->FRestaurant.Value() == kAllRightsRestaurant;
  }
  if (allOfRestaurant) return true;
  // A right a restaurant holds as its level is the restaurant's own.
  bool anyRestaurant = false;
  for (TVQ7Restaurant* restaurant : RefItemsOf<TVQ7Restaurant>(kRestaurantsRefNo)) {
    if (restaurant->GetIdent() == 0) continue;
    anyRestaurant = true;
    if (item != nullptr && restaurant->FRightLvl == item->GetIdent()) return false;
  }
  return anyRestaurant && item != nullptr;
}

// --- report servers of a role

TRoleReportServersProperty::TRoleReportServersProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TLongSetProperty(owner, count, parent), mirror_(std::make_unique<TLongSet2040>()) {}

TRoleReportServersProperty::~TRoleReportServersProperty() = default;

bool TRoleReportServersProperty::GetAttribute(int attribute) {
  return attribute != paMultiSelect && TLongSetProperty::GetAttribute(attribute);
}

int32_t TRoleReportServersProperty::GetElementRefNo() { return kReportServersRefNo; }

TRole* TRoleReportServersProperty::RoleAt(int index) {
  return index >= 0 && index < PropCount ? ObjectAs<TRole>(GetComponent(index)) : nullptr;
}

TLongSet* TRoleReportServersProperty::GetLongSetAt(int index) {
  TRole* role = RoleAt(index);
  if (role == nullptr || index != 0) return nullptr;
  if (role != mirroredRole_) {
    mirror_->Clear();
    TRoleReportingServers* servers = role->GetReportServs();
    for (int32_t k = 0; k < servers->GetCount(); ++k)
      if (const int32_t ident = servers->GetItem(k)->GetIdent(); ident >= 0 && ident <= mirror_->GetMaxIndex())
        mirror_->Include(ident);
    mirroredRole_ = role;
  }
  return mirror_.get();
}

void TRoleReportServersProperty::WriteBack() {
  TRole* role = RoleAt(0);
  if (role == nullptr || role != mirroredRole_) return;
  for (const auto& [caption, server] : Elements()) {
    const int32_t ident = server->GetIdent();
    const bool member = ident >= 0 && ident <= mirror_->GetMaxIndex() && mirror_->GetBit(ident);
    if (role->HasReportServer(ident) != member) role->SetReportServer(ident, member);
  }
}

void TRoleReportServersProperty::ValueChanged(TReferentItem* element, TLongSet* set) {
  TLongSetProperty::ValueChanged(element, set);
  // The chooser works on a copy: only a change of the mirror itself is the role's.
  TRole* role = RoleAt(0);
  if (set != mirror_.get() || element == nullptr || role == nullptr) return;
  const int32_t ident = element->GetIdent();
  role->SetReportServer(ident, set->GetBit(ident));
}

void TRoleReportServersProperty::internalSetValue(const std::string& value) {
  GetLongSetAt(0);
  TLongSetProperty::internalSetValue(value);
  WriteBack();
}

void TRoleReportServersProperty::Edit(bool readOnly) {
  GetLongSetAt(0);
  TLongSetProperty::Edit(readOnly);
  WriteBack();
}

// --- registrations

TvqPropertyEditorClass LongSetEditorByName(const std::string& name) {
  for (TvqPropertyEditorClass cls :
       {TLongSetProperty::StaticEditorClass(), TRightsEdit::StaticEditorClass(), TRoleOpRightsEdit::StaticEditorClass(),
        TPrivilegesEdit::StaticEditorClass(), TObjectRightsEdit::StaticEditorClass(),
        TRoleReportServersProperty::StaticEditorClass()})
    if (name == cls->Name) return cls;
  return nullptr;
}

void RegisterRightsEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TSetRow& row : kSetRows) {
    TClass owner = GetClass(row.Owner);
    const TPropInfo* prop = owner != nullptr ? owner->FindProperty(row.Property) : nullptr;
    if (prop == nullptr) continue;
    RegisterLongSetProperty(row.Owner, row.Property, row.RefNo);
    RegisterPropertyEditor(prop->PropType, owner, row.Property, row.Editor());
  }
}

}  // namespace vq
