// What a usage form shows and adds, apart from its widgets: the conditions
// (collection 79) of one kind, the objects its tree offers, the pivot item
// the conditions hang under and the restaurant chosen in its selector.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vq {

class TFilter;
class TFilters;
class TReferentItem;

class TUsageList {
 public:
  explicit TUsageList(TFilters* filters) : filters_(filters) {}
  virtual ~TUsageList() = default;

  void SetFilters(TFilters* filters) { filters_ = filters; }
  // Nothing when unchanged; reports whether the kind changed.
  bool SetUsageKind(int kind);
  int UsageKind() const { return kind_; }
  void SetPivotCollection(int32_t refNo) { pivotRefNo_ = refNo; }
  int32_t PivotCollection() const { return pivotRefNo_; }
  void SelectPivot(TReferentItem* pivot) { pivot_ = pivot; }
  TReferentItem* CurrentPivot() const { return pivot_; }
  void SetRestaurantFilter(int32_t restaurant) { restaurant_ = restaurant; }
  int32_t RestaurantFilter() const { return restaurant_; }
  bool RestaurantSelectorShown() const;

  // A condition of the form's kind and, with a pivot collection, under the
  // chosen pivot of the kind's pivot collection.
  bool ShowsCondition(TReferentItem* item) const;
  // A condition of a kind with the restaurant selector passes for its own
  // restaurant, and when it or the selector names none.
  bool ConditionVisible(TReferentItem* item) const;
  // A tree object: of the kind's object collection and under the pivot.
  bool AcceptsObject(TReferentItem* object) const;
  // Everything without a classifier as pivot collection; otherwise the
  // children of the chosen pivot, nothing while none is chosen.
  virtual bool UsageItemApplies(TReferentItem* object) const;

  bool CanAddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault) const;
  // New conditions, still in edit, one per object the tree holds; with
  // asDefault each goes in front of its group. A failure cancels the
  // condition being made and passes on.
  std::vector<TFilter*> AddUsageFilters(const std::vector<TReferentItem*>& objects, bool asDefault);
  virtual void InitNewFilter(TFilter* filter, TReferentItem* object);
  // Gives a condition a priority right in front of target in their group,
  // halfway to target's predecessor, without touching the others; false
  // (nothing changed) when no whole number lies between the two.
  bool PlaceBefore(TFilter* condition, TFilter* target) const;
  // New conditions keep this distance to their neighbours, so a condition
  // can be put between two of them later.
  static constexpr int32_t kPriorityStep = 1024;

  // Whether the form's tree holds the object; by default AcceptsObject.
  std::function<bool(TReferentItem*)> HasNode;
  // The logged-in manager's restaurant, 0 for none.
  std::function<int32_t()> UserRestaurant = [] { return 0; };

 private:
  bool InTree(TReferentItem* object) const { return HasNode ? HasNode(object) : AcceptsObject(object); }

  TFilters* filters_;
  int kind_ = 0;
  int32_t pivotRefNo_ = 0;
  TReferentItem* pivot_ = nullptr;
  int32_t restaurant_ = 0;
};

}  // namespace vq
