// Dish lines as receipt datasets: "Dishes" (one row per dish, or per dish
// and tax columns on a fiscal document, written from pay bindings of a
// printed check or from the dishes of an order) and "ComboDishes".
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "print/data/vq7ds.h"

namespace vq {

class TDish;
class TOrder;
class tPayBinding;

class TDishDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TDishDataSet, Tvq7PDDataSet)

 public:
  TDishDataSet();
  void DefineFields() override;
  std::string GetDefaultName() const override { return "Dishes"; }
  std::string GetSortFields() const override { return NoSort ? std::string() : "SortOrder"; }
  // Dishes past opening (opened ones with a source quantity), rated dishes
  // and charge lines; a charge line writes no row.
  bool AcceptsItem(TObject* item) const override;
  // A pay binding (merged into its dish's row when there is one) or a dish.
  bool FillRecord(TObject* item) override;
  void FillBegins() override;
  // SrcDishLineNumber of the row the binding is written to; 0 without one.
  // The cursor stays where it was.
  int32_t LineNumberOf(const tPayBinding& binding);

  // A classification (collection 8) whose categories give Stream and
  // Classification; 0: none.
  int32_t ServiceClassification = 0;
  bool NoSort = false;

 private:
  struct TContext {
    TOrder* order = nullptr;
    int64_t rate = 10000;
    int32_t checkUNI = 0;
  };
  TContext BindingContext(const tPayBinding& binding) const;
  TContext DishContext(const TDish& dish) const;
  bool FillBinding(tPayBinding& binding);
  bool FillDish(TDish& dish);
  // The common part of a row: identities, names, price and descriptive
  // fields; a new row also offers the dish's sub-items.
  void WriteDish(TDish& dish, const TContext& context, int64_t quantity, bool newRow);
  void OfferSubItems(TDish& dish, const TContext& context);
  // Moves the cursor to the row of the binding's dish (on a fiscal document
  // only one with the binding's tax columns and payment method).
  bool LocateBindingDish(const tPayBinding& binding);
  bool LocateDish(const TDish& dish);
  bool SameTaxColumns(int pos, const tPayBinding& binding);
  // Positions of filled rows by DishUNI, grown as rows are written; rows
  // keep their place until the fill ends (a sort may move them then), so
  // the index starts afresh with every outermost fill.
  const std::vector<int>& RowsOfDish(int32_t dishUNI);
  std::unordered_map<int32_t, std::vector<int>> rowsByDish_;
  int32_t indexedRows_ = 0;
  // LineSortOrder, with the places of the check's lines found once per fill.
  int32_t SortOrderOf(const TDish& dish);
  std::unordered_map<const TObject*, int32_t> linePlaces_;
  const TObject* placesRoot_ = nullptr;
  int32_t placesCount_ = 0;
};

class TComboDishDataSet : public Tvq7PDDataSet {
  VQ_OBJECT(TComboDishDataSet, Tvq7PDDataSet)

 public:
  void DefineFields() override;
  std::string GetDefaultName() const override { return "ComboDishes"; }
  bool AcceptsItem(TObject* item) const override;
  bool FillRecord(TObject* item) override;
};

// The price of a dish voided out, as a frac (unit 1,000,000): the voids'
// price-list sum over their quantity, else the dish's Price.
int64_t VoidedDishPrice(const TDish& dish);

}  // namespace vq
