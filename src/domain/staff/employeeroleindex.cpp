#include "domain/staff/employeeroleindex.h"

#include "domain/staff/employees.h"
#include "refs/items/classif.h"
#include "refs/items/refregistry.h"

namespace vq {

TEmployeeRoleParentIndex::TEmployeeRoleParentIndex(TClassifier* roles, TEmployeeRoleItems* links,
                                                   TReferentCollection* employees)
    : TCustomChildReferentCollectionHelper(roles, links), links_(links), employees_(employees) {
  links_->Notifications().Add(false, NotifyMethod<&TEmployeeRoleParentIndex::LinksChanged>(this));
}

TEmployeeRoleParentIndex::~TEmployeeRoleParentIndex() { links_->Notifications().RemoveAllOf(this); }

int32_t TEmployeeRoleParentIndex::GetParentIdent(TReferentItem* link) {
  return static_cast<TEmployeeRoleItem*>(link)->FParent.Value();
}

TReferentItem* TEmployeeRoleParentIndex::ChildToItem(TReferentItem* link) {
  return FindItem(employees_, static_cast<TEmployeeRoleItem*>(link)->FChild.Value(), true);
}

bool TEmployeeRoleParentIndex::IsChildOf(TReferentItem* parent, TReferentItem* child) {
  return parent && child && child->GetCollection() == employees_ &&
         links_->FindLink(parent->GetIdent(), child->GetIdent()) != nullptr;
}

void TEmployeeRoleParentIndex::SetChildParent(TReferentItem* parent, TReferentItem* child) {
  auto* role = ObjectAs<TRole>(parent);
  auto* employee = ObjectAs<TEmployee>(child);
  if (role == nullptr || employee == nullptr) return;
  AddEmployeeToRole(role, employee);
  Invalidate();
}

void TEmployeeRoleParentIndex::ClearChildParent(TReferentItem* parent, TReferentItem* child, bool) {
  auto* role = ObjectAs<TRole>(parent);
  auto* employee = ObjectAs<TEmployee>(child);
  if (role == nullptr || employee == nullptr) return;
  RemoveEmployeeFromRole(role, employee);
  Invalidate();
}

VQ_BEGIN_CLASS(TEmployeeRoleParentIndex)
VQ_END_CLASS

}  // namespace vq
