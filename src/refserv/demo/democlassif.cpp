// The demo's menu classification: a kitchen classification whose cold and
// hot categories hold the dishes of four menu categories; the other dishes
// stay outside it, as a classification without required grouping allows.
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"

namespace vq {

namespace {

// A classification at the top, its categories below it: the classes the
// classification editors list and make.
TClassificatorGroup* NewGroup(int32_t ident, const char* name, int32_t parent) {
  TClassificatorGroup* group =
      parent == 0 ? static_cast<TClassificatorGroup*>(NewDemoItem<TClassification>(kClassificatorGroupsRefNo, ident))
                  : NewDemoItem<TCategory>(kClassificatorGroupsRefNo, ident);
  group->SetName(dynstr040(name));
  if (parent != 0) group->SetParent(TLinkToClassificatorGroup(parent));
  group->SetStatus(rsActive);
  group->Post();
  return group;
}

}  // namespace

int BuildClassificationDemo() {
  NewGroup(kDemoKitchenClassification, "Kitchen", 0);
  NewGroup(kDemoColdCategory, "Cold kitchen", kDemoKitchenClassification);
  NewGroup(kDemoHotCategory, "Hot kitchen", kDemoKitchenClassification);
  NewGroup(kDemoBarClassification, "Bar", 0);
  NewGroup(kDemoBarClassification + 1, "Drinks", kDemoBarClassification);
  int made = 5;
  // Menu categories 1 and 3 (starters, salads) are cold, 2 and 4 (soups, grill) hot.
  const int32_t categoryOf[4] = {kDemoColdCategory, kDemoHotCategory, kDemoColdCategory, kDemoHotCategory};
  int32_t link = 0;
  for (int32_t c = 1; c <= 4; ++c) {
    for (int32_t n = 1; n <= kDemoDishesPerCategory; ++n) {
      auto* placement = NewDemoItemOfCollection<TDishGroupItem>(kDishGroupsRefNo, ++link);
      placement->FParent = TLinkToClassificatorGroup(categoryOf[c - 1]);
      placement->FChild = TLinkToVQ7MenuItem((c - 1) * kDemoDishesPerCategory + n);
      placement->Post();
      ++made;
    }
  }
  return made;
}

}  // namespace vq
