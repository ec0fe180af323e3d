// The parent index that shows employees (collection 63) as children of roles
// (the roles classifier, 61) while the memberships live in EMPLOYEEROLES
// (203): its entries are the links, keyed by (role, link), each handing out
// its employee. Made by the reference loader once the collections exist;
// used on the task that owns the collections.
#pragma once

#include "refs/items/childreferent.h"

namespace vq {

class TClassifier;
class TEmployeeRoleItems;
class TReferentCollection;
struct TNotifyArgs;

class TEmployeeRoleParentIndex : public TCustomChildReferentCollectionHelper {
  VQ_OBJECT(TEmployeeRoleParentIndex, TCustomChildReferentCollectionHelper)

 public:
  // Joins the helpers of roles; follows the changes of links.
  TEmployeeRoleParentIndex(TClassifier* roles, TEmployeeRoleItems* links, TReferentCollection* employees);
  ~TEmployeeRoleParentIndex() override;

  int32_t GetParentIdent(TReferentItem* link) override;
  // The employee of the link (raising when missing).
  TReferentItem* ChildToItem(TReferentItem* link) override;
  bool IsOwnCollection(TReferentCollection* collection) override { return collection == employees_; }
  bool IsChildOf(TReferentItem* parent, TReferentItem* child) override;
  // Into a role: the employee's memberships follow AddEmployeeToRole.
  void SetChildParent(TReferentItem* parent, TReferentItem* child) override;
  // Out of a role: the link goes; a missing one is logged (4151).
  void ClearChildParent(TReferentItem* parent, TReferentItem* child, bool alreadyEditing) override;

 private:
  void LinksChanged(const TNotifyArgs&) { Invalidate(); }
  TEmployeeRoleItems* links_;
  TReferentCollection* employees_;
};

}  // namespace vq
