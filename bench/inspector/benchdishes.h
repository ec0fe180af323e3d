// The dish collection of the inspector benchmarks: active dishes, a run of
// them past the first quarter selected.
#pragma once

#include <vector>

#include "domain/menu/menuitems.h"

namespace vq {

template <class T>
TVQ7MenuItems* MakeActiveDishes(int count, int selectedCount, std::vector<T*>& selected) {
  auto* dishes = new TVQ7MenuItems;
  dishes->SetName("MENUITEMS");
  for (int d = 1; d <= count; ++d) {
    auto* dish = static_cast<TVQ7MenuItem*>(dishes->CreateItem(d));
    dish->FStatus = rsActive;
    if (d > count / 4 && int(selected.size()) < selectedCount) selected.push_back(dish);
  }
  dishes->MarkLoaded();
  return dishes;
}

}  // namespace vq
