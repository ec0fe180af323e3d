#include "domain/halls/screenformrules.h"

#include <algorithm>

#include "core/system/errors.h"
#include "domain/halls/operations.h"
#include "domain/halls/screenforms.h"
#include "domain/model/itemsof.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eFormVariantNeedsTemplate{
    5111, 1, 0, 0, 1, 0, "To create a new item use right mouse click on existing item."};

void CheckFormVariantAdd(TReferentItem* owner, bool hasTemplate) {
  if (hasTemplate) return;
  auto* form = ObjectAs<TVQ7Form>(owner);
  // Walk up the form classes; a cycle ends the walk.
  std::vector<int32_t> seen;
  for (int32_t parent = form ? form->FParent.Value() : 0; parent != 0;) {
    if (std::find(seen.begin(), seen.end(), parent) != seen.end()) break;
    seen.push_back(parent);
    if (parent == kFormsWithoutTemplate) return;
    auto* up = RefItemOf<TVQ7Form>(kFormsRefNo, parent);
    parent = up != nullptr ? up->FParent.Value() : 0;
  }
  ProcessErrorDescrNoArgs(eFormVariantNeedsTemplate);
}

bool ShowScreenFormProperty(const std::string& name, const std::vector<TReferentItem*>& groups) {
  if (!SameText(name, "TouchScreen")) return true;
  for (TReferentItem* g : groups)
    if (auto* form = ObjectAs<TVQ7Form>(g); form != nullptr && form->FFormType == ftForm) return true;
  return false;
}

std::vector<TVQ7Operation*> OperationsForNewKeys(const std::vector<TReferentItem*>& dropped) {
  std::vector<TVQ7Operation*> operations;
  for (TReferentItem* item : dropped)
    if (auto* op = ObjectAs<TVQ7Operation>(item); op != nullptr && op->GetStatus() == rsActive)
      operations.push_back(op);
  return operations;
}

}  // namespace vq
