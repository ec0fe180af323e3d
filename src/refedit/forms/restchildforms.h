// The editors of the collections that hang under the restaurants (roles
// and employees, serving positions, hall plans and tables, service
// schemes), and the table-types editor that shares their Rated Devices
// tab. GUI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "refedit/window/refeditform.h"
#include "refedit/window/refeditpolicy.h"

namespace vq {

// A collection some classifier uses as a leaf collection, the first of
// them being the restaurants.
bool IsRestaurantChildCollection(TReferentCollection* collection);

// The restaurants as the tree, and under each restaurant only the one
// child collection of the form.
class TfmRestaurantChilds : public TfmRefEdit {
 public:
  int32_t RestaurantChildRefNo() const { return restaurantChildRefNo_; }
  void InitForm() override;
  // May items of collection show under an item of parent?
  virtual bool CollectionAllowedUnder(TReferentCollection* parent, TReferentCollection* collection);
  // Whether the tree lists item under parent.
  virtual bool AcceptItem(TReferentItem* item, TReferentItem* parent);

 protected:
  // treeDepth 0 keeps the editor's; showRoot shows the root node once set up.
  explicit TfmRestaurantChilds(TUserDialogs& dialogs, int32_t childRefNo, int treeDepth = 0, bool showRoot = false)
      : TfmRefEdit(dialogs), restaurantChildRefNo_(childRefNo), treeDepth_(treeDepth), showRoot_(showRoot) {}
  // The classifier's root item; null without one.
  TReferentItem* RootItem() const;

 private:
  static bool AcceptTreeItem(void* data, TReferentItem* item, TReferentItem* parent);
  int32_t restaurantChildRefNo_;
  int treeDepth_;
  bool showRoot_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmRestaurantChilds, TRefEditRules> {
   public:
    using TFormRules<TfmRestaurantChilds, TRefEditRules>::TFormRules;

    bool AcceptsTabCollection(TReferentCollection* parent, TReferentCollection* collection, bool inherited) override;
  };

 private:
  TRules rules_{*this};
};

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindRestaurantBoundForm(std::string_view name);

}  // namespace vq
