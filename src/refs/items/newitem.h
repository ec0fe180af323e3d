// Making one new item of a collection in code: made, filled, linked under its
// parent and posted, or, when any step fails, its edit cancelled and the
// failure passed on.
#pragma once

#include <cstdint>
#include <string>

#include "refs/items/classif.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

template <class T, class Fill>
T* MakeNewItem(int32_t refNo, TReferentItem* parent, Fill fill) {
  TReferentCollection* collection = GetCollectionByRefNo(refNo, true, true);
  auto* item = ObjectAs<T>(static_cast<TObject*>(collection->CreateNewItem(0, T::StaticClass())));
  if (item == nullptr) throw Exception(std::string("A ") + T::StaticClass()->ClassName() + " can not be made");
  ScopeFail cancel([item] {
    if (item->IsEditing()) item->Cancel();
  });
  fill(*item);
  if (auto* node = dynamic_cast<TClassifierItem*>(parent)) node->LinkChild(item);
  item->Post();
  return item;
}

}  // namespace vq
