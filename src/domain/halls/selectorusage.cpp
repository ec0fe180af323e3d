#include "domain/halls/selectorusage.h"

#include "domain/halls/selectors.h"
#include "domain/meta/reftables.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {

TSelectorUsageTable BuildSelectorUsageTable() {
  TSelectorUsageTable table{};
  TReferentCollection* rows = CollectionByRefNo(kSelectorTypeVSTradeObjRefNo);
  if (rows == nullptr) return table;
  for (int32_t i = 0; i < rows->GetCount(); ++i) {
    auto* row = ObjectAs<TSelectorTypeVSTradeObj>(static_cast<TObject*>(rows->GetItem(i)));
    if (row == nullptr || row->IsDeleted()) continue;
    const int type = row->FSelectorType.Value();
    const int kind = static_cast<int>(row->FTradeObj);
    if (kind == toNone) {
      for (int k = 1; k < kTradeObjKinds; ++k) table[size_t(type)].set(size_t(k));
    } else if (kind > 0 && kind < kTradeObjKinds) {
      table[size_t(type)].set(size_t(kind));
    }
  }
  return table;
}

bool SelectorTypeIsUsed(int32_t selectorType) {
  if (selectorType <= 0 || selectorType > 255) return false;
  return BuildSelectorUsageTable()[size_t(selectorType)].any();
}

}  // namespace vq
