#include "print/data/dishds.h"

#include <algorithm>

#include "check/bindingparts.h"
#include "check/checkmoney.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/menu/accessors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/itemprops.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/taxes.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "rtl/checkedint.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

using VT = TPDVarType;

// Field positions of "Dishes".
enum : int {
  fDishUNI,
  fSessionUNI,
  fCheckUNI,
  fDish,
  fDishName,
  fQuantity,
  fSrcQuantity,
  fDishPrice,
  fPRListSum,
  fNationalSum,
  fNationalPrice,
  fFiscalGroup,
  fSeatNo,
  fSeatName,
  fCharge,
  fDishCode,
  fCreator,
  fAuthor,
  fShortName,
  fComment,
  fBasicPaySum,
  fNationalPaySum,
  fFiscRegSum,
  fFiscRegPaySum,
  fAltDishName,
  fModifiersText,
  fDiscountsText,
  fConsumatorsText,
  fDepartment,
  fTaxesAddedSum,
  fTaxSum,
  fDiscountSum,
  fDishDiscountSum,
  fPRListPrice,
  fStream,
  fWeight,
  fComboDish,
  fIsCombo,
  fComboUNI,
  fSortOrder,
  fPrevTableID,
  fComboDishQnt,
  fCalcDiscSum,
  fState,
  fDishConsumBase,
  fConsumSum,
  fServPrintNum,
  fClassification,
  fTable,
  fModifierSum,
  fFiscRegTaxSum,
  fStrTag,
  fKDSSifr,
  fItemKind,
  fPaymentMethod,
  fSrcDishLineNumber,
  fTaxRate1,
};

constexpr int32_t kMenuItemsColl = 10;

// money / quantity (3 decimals) as a frac, rounded half away from zero.
int64_t FracPerUnit(int64_t money, int64_t quantity) {
  const int64_t scaled = CheckedMul<int64_t>(CheckedMul<int64_t>(money, 10000), 1000);
  const int64_t half = quantity / 2;
  return (scaled >= 0 ? CheckedAdd(scaled, half) : CheckedSub(scaled, half)) / quantity;
}

int64_t BasicRateOf(const TOrder* order) {
  auto* currency = order ? RefItemOf<TCurrency>(kCurrenciesRefNo, order->iBasicCurrency) : nullptr;
  return currency ? currency->GetRate().Value() : 10000;
}

TOrder* OrderOf(const TCheckItem* item) {
  return item && item->GetSession() ? item->GetSession()->GetOrder() : nullptr;
}

// The fiscal kinds whose bindings count as fiscal; a binding without a
// currency line counts too.
bool IsFiscalBinding(const tPayBinding& binding) {
  const TCheckCurrLine* line = binding.GetCurrLine();
  return !line || line->FiscRegUnfiscType == fruFiscal || line->FiscRegUnfiscType == fruFiscalDiscount ||
         line->FiscRegUnfiscType == fruPrintDiscount;
}

bool PrintsAsDiscount(const tPayBinding& binding) {
  return binding.GetCurrLine() && binding.GetCurrLine()->FiscRegUnfiscType == fruPrintDiscount;
}

int64_t TaxTotal(const tPayBinding& binding) { return binding.GetTaxes()->GetTaxTotal().Value(); }

int64_t CalcDiscTotal(const tPayBinding& binding) {
  int64_t sum = 0;
  for (int32_t i = 0; i < binding.GetDiscParts()->Count(); ++i)
    if (auto* part = ObjectAs<TDiscPartItem>(binding.GetDiscParts()->Items(i)))
      sum = CheckedAdd(sum, part->CalcSum.Value());
  return sum;
}

// The largest fiscal department of the order's types and its table's group.
int32_t FiscalDepartment(const TOrder* order) {
  if (!order) return 0;
  int32_t department = 0;
  if (auto* cot = RefItemOf<TChangeableOrderType>(kChangeableOrderTypesRefNo, order->GetCOT()))
    department = std::max(department, cot->FDepartCode);
  if (auto* uot = RefItemOf<TUnchangeableOrderType>(kUnchangeableOrderTypesRefNo, order->UOT))
    department = std::max(department, uot->FDepartCode);
  if (auto* table = RefItemOf<Tvq7Table>(kTablesRefNo, order->TableID))
    if (auto* group = RefItemOf<TTableGroup>(kTableGroupsRefNo, table->FTableGroup.Value()))
      department = std::max(department, group->FDepartCode);
  return department;
}

bool ModifierSavedInCheck(const TModiItem& item) {
  const TModifier* modifier = item.GetModifier();
  return modifier && modifier->GetSaveInCheck();
}

std::string DishModifiersText(const TDish& dish, int32_t documentIdent) {
  std::string text;
  const TModiItems* list = dish.GetModifiers();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto* item = ObjectAs<TModiItem>(list->Items(i));
    if (!item || (documentIdent != 3 && !ModifierSavedInCheck(*item))) continue;
    if (!text.empty()) text += ",";
    text += item->GetName();
  }
  return text;
}

std::string DishDiscountsText(const TDish& dish) {
  std::string text;
  const TDiscounts* list = dish.GetDiscounts();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto* item = ObjectAs<TDiscountItem>(list->Items(i));
    if (!item || item->CalcAmount.Value() == 0) continue;
    if (!text.empty()) text += ",";
    text += item->GetName();
  }
  return text;
}

int64_t DishModifiersSum(const TDish& dish) {
  int64_t sum = 0;
  const TModiItems* list = dish.GetModifiers();
  for (int32_t i = 0; i < list->Count(); ++i)
    if (auto* item = ObjectAs<TModiItem>(list->Items(i))) sum = CheckedAdd(sum, item->PRListSum.Value());
  return sum;
}

int64_t DishDiscountSum(const TDish& dish) {
  int64_t sum = 0;
  const TDiscounts* list = dish.GetDiscounts();
  for (int32_t i = 0; i < list->Count(); ++i)
    if (auto* item = ObjectAs<TDiscountItem>(list->Items(i))) sum = CheckedAdd(sum, item->CalcAmount.Value());
  return sum;
}

// The dish's own added-tax, tax and distributed-discount sums: those of its
// bindings that are not deleted.
struct TDishSums {
  int64_t added = 0, taxes = 0, discounts = 0;
};

TDishSums DishSums(const TDish& dish) {
  TDishSums sums;
  const tPayBindings* list = dish.GetPayBindings();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const tPayBinding* b = list->Binding(i);
    if (!b || b->GetState() == disDeleted) continue;
    sums.added = CheckedAdd(sums.added, b->GetTaxesAdded().Value());
    sums.taxes = CheckedAdd(sums.taxes, TaxTotal(*b));
    sums.discounts = CheckedAdd(sums.discounts, b->GetDistrDiscounts().Value());
  }
  return sums;
}

}  // namespace

int64_t VoidedDishPrice(const TDish& dish) {
  int64_t sum = 0, quantity = 0;
  const TVoids* voids = dish.GetVoids();
  for (int32_t i = 0; i < voids->Count(); ++i)
    if (auto* v = ObjectAs<TVoidItem>(voids->Items(i))) {
      sum = CheckedAdd(sum, v->PRListSum.Value());
      quantity = CheckedAdd(quantity, v->GetQuantity().Value());
    }
  return quantity > 0 ? FracPerUnit(sum, quantity) : VarToFrac(MoneyToFracChecked(dish.Price.Value()));
}

// --- Dishes

TDishDataSet::TDishDataSet() { ItemClass = TDish::StaticClass(); }

void TDishDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Dishes";
  AliasInfo = 237;
  RefColNum = kMenuItemsColl;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DishUNI");
  f.AddField(VT::vtInteger, "SessionUNI")->Visible = false;
  f.AddField(VT::vtInteger, "CheckUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Dish", {}, kMenuItemsColl)->AliasInfo = "Sifr";
  f.AddField(VT::vtString, "DishName", "Name")->AliasInfo = "Name";
  f.AddField(VT::vtFrac, "Quantity");
  f.AddField(VT::vtFrac, "SrcQuantity", "Source quantity");
  f.AddField(VT::vtFrac, "DishPrice", "Dish Price")->Desc = "Dish Price = Pricelist sum / Quantity";
  f.AddField(VT::vtFrac, "PRListSum", "Pricelist sum");
  f.AddField(VT::vtFrac, "NationalSum", "National Sum");
  f.AddField(VT::vtFrac, "NationalPrice", "National price");
  f.AddField(VT::vtInteger, "FiscalGroup", "Fiscal Group", 35);
  f.AddField(VT::vtInteger, "SeatNo", "Seat num")->AliasInfo = "Seat";
  f.AddField(VT::vtString, "SeatName", "Seat name");
  f.AddField(VT::vtInteger, "Charge", {}, 65);
  f.AddField(VT::vtInteger, "DishCode", "Dish Code")->AliasInfo = "Code";
  f.AddField(VT::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  f.AddField(VT::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  f.AddField(VT::vtString, "ShortName", "Short name");
  f.AddField(VT::vtString, "Comment");
  f.AddField(VT::vtFrac, "BasicPaySum", "Basic pay sum");
  f.AddField(VT::vtFrac, "NationalPaySum", "National pay sum");
  f.AddField(VT::vtFrac, "FiscRegSum", "Fiscal Sum");
  f.AddField(VT::vtFrac, "FiscRegPaySum", "Fiscal Pay Sum");
  f.AddField(VT::vtString, "AltDishName", "Alt Dish Name")->AliasInfo = "AltName";
  f.AddField(VT::vtString, "ModifiersText", "Modifiers Names");
  f.AddField(VT::vtString, "DiscountsText", "Discounts Names");
  f.AddField(VT::vtString, "ConsumatorsText", "Consummators Names");
  f.AddField(VT::vtInteger, "Department", "Fiscal Department");
  f.AddField(VT::vtFrac, "TaxesAddedSum", "Added Tax");
  f.AddField(VT::vtFrac, "TaxSum", "Tax Sum");
  f.AddField(VT::vtFrac, "DiscountSum", "Discount Sum");
  f.AddField(VT::vtFrac, "DishDiscountSum", "Sum of Dish Discount");
  f.AddField(VT::vtFrac, "PRListPrice", "Pricelist price")->AliasInfo = "Price";
  f.AddField(VT::vtInteger, "Stream", {}, kClassificatorGroupsRefNo)->Desc =
      "Dish category in service check classification";
  f.AddField(VT::vtFrac, "Weight", "Weight for portion dishes");
  f.AddField(VT::vtInteger, "ComboDish", "Combo Dish", kMenuItemsColl);
  f.AddField(VT::vtInteger, "IsCombo", "Is Combo");
  f.AddField(VT::vtInteger, "ComboUNI", "Combo UNI");
  f.AddField(VT::vtInteger, "SortOrder");
  f.AddField(VT::vtInteger, "PrevTableID", "Previous Table", kTablesRefNo);
  f.AddField(VT::vtFrac, "ComboDishQnt", "Combo Dish Quantity");
  f.AddField(VT::vtFrac, "CalcDiscSum", "Calc. Disc. Sum");
  f.AddField(VT::vtInteger, "State");
  f.AddField(VT::vtFrac, "DishConsumBase", "Consummation Base");
  f.AddField(VT::vtFrac, "ConsumSum", "Consummation Value");
  f.AddField(VT::vtInteger, "ServPrintNum", "Service Print Num");
  f.AddField(VT::vtInteger, "Classification", {}, kClassificatorGroupsRefNo);
  f.AddField(VT::vtString, "Table", {}, kTablesRefNo);
  f.AddField(VT::vtFrac, "ModifierSum", "Modifier Sum");
  f.AddField(VT::vtFrac, "FiscRegTaxSum", "Fiscal Tax Sum");
  f.AddField(VT::vtString, "StrTag", "StrTag");
  f.AddField(VT::vtInteger, "KDSSifr", "KDS Ident");
  f.AddField(VT::vtInteger, "ItemKind", "Item Kind");
  f.AddField(VT::vtInteger, "PaymentMethod", "Payment Method");
  f.AddField(VT::vtInteger, "SrcDishLineNumber", "Source Line Number");
  for (int n = 1; n <= kTaxRateFields; ++n)
    f.AddField(VT::vtInteger, "TaxRate" + std::to_string(n), {}, kTaxRatesRefNo)->Visible = false;
  rowsByDish_.clear();
  indexedRows_ = 0;
}

bool TDishDataSet::AcceptsItem(TObject* item) const {
  if (ObjectAs<tChargeLine>(item)) return true;
  auto* dish = ObjectAs<TDish>(item);
  if (!dish) return false;
  if (ObjectAs<TRatedDish>(item)) return true;
  return dish->GetState() != disOpened || dish->GetSrcQuantity().Value() > 0;
}

bool TDishDataSet::FillRecord(TObject* item) {
  if (auto* binding = ObjectAs<tPayBinding>(item)) return FillBinding(*binding);
  if (auto* dish = ObjectAs<TDish>(item)) return FillDish(*dish);
  return false;
}

void TDishDataSet::FillBegins() {
  rowsByDish_.clear();
  indexedRows_ = 0;
  linePlaces_.clear();
  placesRoot_ = nullptr;
}

int32_t TDishDataSet::SortOrderOf(const TDish& dish) {
  const TOrderSession* session = dish.GetSession();
  const TOrderSessions* root = session ? session->GetRoot() : nullptr;
  if (!root || session->RemindFlag == pfPrinted || session->PrintFlag == pfPrinted) return LineSortOrder(dish);
  const int32_t count = root->GetLineCount();
  if (root != placesRoot_ || count != placesCount_) {
    linePlaces_.clear();
    for (int32_t i = 0; i < count; ++i) linePlaces_.emplace(root->GetLine(i), i);
    placesRoot_ = root;
    placesCount_ = count;
  }
  const auto it = linePlaces_.find(&dish);
  return it == linePlaces_.end() ? count : it->second;
}

const std::vector<int>& TDishDataSet::RowsOfDish(int32_t dishUNI) {
  for (; indexedRows_ < FilledCount && indexedRows_ < GetRecCount(); ++indexedRows_)
    rowsByDish_[static_cast<int32_t>(VarToInt64(RawValue(ViewRow(indexedRows_), fDishUNI)))].push_back(indexedRows_);
  static const std::vector<int> none;
  const auto it = rowsByDish_.find(dishUNI);
  return it == rowsByDish_.end() ? none : it->second;
}

bool TDishDataSet::SameTaxColumns(int pos, const tPayBinding& binding) {
  const int row = ViewRow(pos);
  for (int n = 0; n < kTaxRateFields; ++n)
    if (VarToInt64(RawValue(row, CheckFieldIndex(fTaxRate1 + n, TaxRateFieldName(n)))) !=
        DataSource->TaxColumnSum(n, binding.GetTaxes()))
      return false;
  return VarToInt64(RawValue(row, fPaymentMethod)) == binding.PaymentMethod;
}

bool TDishDataSet::LocateBindingDish(const tPayBinding& binding) {
  if (!binding.GetDish()) return false;
  const bool fiscal = DataSource && DataSource->IsFiscalDocument();
  for (int pos : RowsOfDish(binding.GetDish()->GetUNI()))
    if (!fiscal || SameTaxColumns(pos, binding)) {
      SetRecNo(pos);
      return true;
    }
  return false;
}

int32_t TDishDataSet::LineNumberOf(const tPayBinding& binding) {
  const int cursor = RecNo();
  ScopeExit back([&] { SetRecNo(cursor); });
  return LocateBindingDish(binding) ? static_cast<int32_t>(VarToInt64(GetValue(fSrcDishLineNumber))) : 0;
}

bool TDishDataSet::LocateDish(const TDish& dish) {
  const std::vector<int>& rows = RowsOfDish(dish.GetUNI());
  if (rows.empty()) return false;
  SetRecNo(rows.front());
  return true;
}

TDishDataSet::TContext TDishDataSet::BindingContext(const tPayBinding& binding) const {
  TContext c;
  c.order = OrderOf(binding.GetDish() ? static_cast<const TCheckItem*>(binding.GetDish()) : &binding);
  c.rate = BasicRateOf(c.order);
  if (const TCheckCurrLine* line = binding.GetCurrLine()) {
    c.checkUNI = line->GetPrintCheck() ? line->GetPrintCheck()->GetUNI() : line->PrintCheckUNI;
    if (line->GetPrintCheck()) c.rate = line->GetPrintCheck()->BasicRate.Value();
  }
  return c;
}

TDishDataSet::TContext TDishDataSet::DishContext(const TDish& dish) const {
  TContext c;
  c.order = OrderOf(&dish);
  c.rate = BasicRateOf(c.order);
  const tPrintCheckItem* check =
      DataSource ? ObjectAs<tPrintCheckItem>(DataSource->FindOnStack(tPrintCheckItem::StaticClass())) : nullptr;
  if (!check && dish.GetPayBindings()->Count() > 0)
    if (const tPayBinding* first = dish.GetPayBindings()->Binding(0); first && first->GetCurrLine())
      check = first->GetCurrLine()->GetPrintCheck();
  if (check) {
    c.checkUNI = check->GetUNI();
    c.rate = check->BasicRate.Value();
  }
  return c;
}

bool TDishDataSet::FillBinding(tPayBinding& binding) {
  const TContext c = BindingContext(binding);
  const bool fiscal = IsFiscalBinding(binding);
  const bool asDiscount = PrintsAsDiscount(binding);
  const int64_t pay = binding.GetPaySum().Value();
  const int64_t distr = binding.GetDistrDiscounts().Value();
  const int64_t discount = asDiscount ? CheckedSub(distr, pay) : distr;
  const int64_t taxes = TaxTotal(binding);
  if (LocateBindingDish(binding)) {
    const TDish& dish = *binding.GetDish();
    const int64_t q = binding.Quantity.Value();
    if (dish.GetQuantity().Value() != 0)
      AddToValue(CheckFieldIndex(fSrcQuantity, "SrcQuantity"),
                 QuantityToFrac(MulDivQuantity(dish.GetSrcQuantity().Value(), q, dish.GetQuantity().Value())));
    AddToValue(CheckFieldIndex(fQuantity, "Quantity"), QuantityToFrac(q));
    AddToValue(CheckFieldIndex(fPRListSum, "PRListSum"), Money(binding.GetPriceSum().Value()));
    AddToValue(CheckFieldIndex(fNationalSum, "NationalSum"), ByRate(binding.GetPriceSum().Value(), c.rate));
    AddToValue(CheckFieldIndex(fCalcDiscSum, "CalcDiscSum"), Money(CalcDiscTotal(binding)));
    if (!asDiscount) {
      AddToValue(CheckFieldIndex(fBasicPaySum, "BasicPaySum"), Money(pay));
      AddToValue(CheckFieldIndex(fNationalPaySum, "NationalPaySum"), ByRate(pay, c.rate));
      AddToValue(CheckFieldIndex(fTaxesAddedSum, "TaxesAddedSum"), Money(binding.GetTaxesAdded().Value()));
      AddToValue(CheckFieldIndex(fTaxSum, "TaxSum"), Money(taxes));
    }
    AddToValue(CheckFieldIndex(fDiscountSum, "DiscountSum"), Money(discount));
    AddToValue(CheckFieldIndex(fConsumSum, "ConsumSum"), Money(binding.ConsumationSum.Value()));
    if (fiscal) {
      AddToValue(CheckFieldIndex(fFiscRegSum, "FiscRegSum"), ByRate(CheckedSub(pay, distr), c.rate));
      if (!asDiscount) AddToValue(CheckFieldIndex(fFiscRegPaySum, "FiscRegPaySum"), ByRate(pay, c.rate));
      AddToValue(CheckFieldIndex(fFiscRegTaxSum, "FiscRegTaxSum"), Money(taxes));
    }
    return true;
  }
  SetValue(CheckFieldIndex(fDepartment, "Department"), VarFromInt(FiscalDepartment(c.order)));
  SetValue(CheckFieldIndex(fPRListSum, "PRListSum"), Money(binding.GetPriceSum().Value()));
  SetValue(CheckFieldIndex(fBasicPaySum, "BasicPaySum"), Money(asDiscount ? 0 : pay));
  SetValue(CheckFieldIndex(fTaxesAddedSum, "TaxesAddedSum"), Money(asDiscount ? 0 : binding.GetTaxesAdded().Value()));
  SetValue(CheckFieldIndex(fTaxSum, "TaxSum"), Money(asDiscount ? 0 : taxes));
  SetValue(CheckFieldIndex(fDiscountSum, "DiscountSum"), Money(discount));
  SetValue(CheckFieldIndex(fCalcDiscSum, "CalcDiscSum"), Money(CalcDiscTotal(binding)));
  SetValue(CheckFieldIndex(fConsumSum, "ConsumSum"), Money(binding.ConsumationSum.Value()));
  for (int n = 0; n < kTaxRateFields; ++n)
    SetValue(CheckFieldIndex(fTaxRate1 + n, TaxRateFieldName(n)),
             VarFromInt(DataSource ? DataSource->TaxColumnSum(n, binding.GetTaxes()) : 0));
  SetValue(CheckFieldIndex(fPaymentMethod, "PaymentMethod"), VarFromInt(binding.PaymentMethod));
  SetValue(CheckFieldIndex(fFiscRegSum, "FiscRegSum"), fiscal ? ByRate(CheckedSub(pay, distr), c.rate) : Money(0));
  SetValue(CheckFieldIndex(fFiscRegPaySum, "FiscRegPaySum"), fiscal && !asDiscount ? ByRate(pay, c.rate) : Money(0));
  SetValue(CheckFieldIndex(fFiscRegTaxSum, "FiscRegTaxSum"), fiscal ? Money(taxes) : Money(0));
  SetValue(CheckFieldIndex(fNationalPaySum, "NationalPaySum"), ByRate(asDiscount ? 0 : pay, c.rate));
  SetValue(CheckFieldIndex(fNationalSum, "NationalSum"), ByRate(binding.GetPriceSum().Value(), c.rate));
  if (TDish* dish = binding.GetDish()) {
    const int64_t q = binding.Quantity.Value();
    SetValue(CheckFieldIndex(fSrcQuantity, "SrcQuantity"),
             QuantityToFrac(dish->GetQuantity().Value() != 0
                                ? MulDivQuantity(dish->GetSrcQuantity().Value(), q, dish->GetQuantity().Value())
                                : dish->GetSrcQuantity().Value()));
    WriteDish(*dish, c, q, true);
  }
  return true;
}

bool TDishDataSet::FillDish(TDish& dish) {
  if (ObjectAs<tChargeLine>(static_cast<TObject*>(&dish))) return false;
  const TContext c = DishContext(dish);
  const bool newRow = !LocateDish(dish);
  if (!dish.GetIsCombo()) {
    TTaxDishRule* rule =
        FindFiscalPolicy(c.order ? c.order->UOT : 0, c.order ? c.order->GetCOT() : 0, dish.iTaxDishType);
    for (int n = 0; n < kTaxRateFields; ++n)
      SetValue(CheckFieldIndex(fTaxRate1 + n, TaxRateFieldName(n)),
               VarFromInt(rule && DataSource ? DataSource->TaxColumnRate(n, rule->GetRates()) : 0));
  }
  SetValue(CheckFieldIndex(fDepartment, "Department"), VarFromInt(FiscalDepartment(c.order)));
  const int64_t quantity = dish.GetQuantity().Value();
  const TDishSums sums = DishSums(dish);
  SetValue(CheckFieldIndex(fSrcQuantity, "SrcQuantity"), QuantityToFrac(dish.GetSrcQuantity().Value()));
  SetValue(CheckFieldIndex(fPRListSum, "PRListSum"), Money(dish.PRListSum.Value()));
  SetValue(CheckFieldIndex(fBasicPaySum, "BasicPaySum"), Money(dish.GetPaySum().Value()));
  SetValue(CheckFieldIndex(fTaxesAddedSum, "TaxesAddedSum"), Money(sums.added));
  SetValue(CheckFieldIndex(fTaxSum, "TaxSum"), Money(sums.taxes));
  SetValue(CheckFieldIndex(fDiscountSum, "DiscountSum"), Money(sums.discounts));
  SetValue(CheckFieldIndex(fCalcDiscSum, "CalcDiscSum"), Money(dish.GetCalcDiscSum().Value()));
  SetValue(CheckFieldIndex(fConsumSum, "ConsumSum"), Money(dish.ConsumSum.Value()));
  SetValue(CheckFieldIndex(fNationalSum, "NationalSum"), ByRate(dish.PRListSum.Value(), c.rate));
  SetValue(CheckFieldIndex(fNationalPaySum, "NationalPaySum"), ByRate(dish.GetPaySum().Value(), c.rate));
  WriteDish(dish, c, quantity, newRow);
  return true;
}

void TDishDataSet::WriteDish(TDish& dish, const TContext& c, int64_t quantity, bool newRow) {
  const int32_t document = DataSource ? DataSource->Document : 0;
  TVQ7MenuItem* menuItem = dish.GetMenuItem();
  SetValue(CheckFieldIndex(fDishUNI, "DishUNI"), VarFromInt(dish.GetUNI()));
  SetValue(CheckFieldIndex(fSessionUNI, "SessionUNI"), VarFromInt(dish.GetSession() ? dish.GetSession()->GetUNI() : 0));
  SetValue(CheckFieldIndex(fCheckUNI, "CheckUNI"), VarFromInt(c.checkUNI));
  SetValue(CheckFieldIndex(fDish, "Dish"), VarFromInt(dish.Sifr));
  // The kitchen's document shows the plain names of what was chosen.
  const bool plain = document == 3;
  SetValue(CheckFieldIndex(fDishName, "DishName"),
           VarFromStr(plain ? dish.GetItemName(false) : dish.GetPrintName(false)));
  SetValue(CheckFieldIndex(fAltDishName, "AltDishName"),
           VarFromStr(plain ? dish.GetItemName(true) : dish.GetPrintName(true)));

  const int64_t dishQuantity = dish.GetQuantity().Value();
  const int price = CheckFieldIndex(fDishPrice, "DishPrice");
  if (dishQuantity > 0) {
    const TCheckRounding rounding = dish.GetRounding();
    const int64_t p1 = CheckFinalSum(rounding, CheckLineSum(rounding, dish.Price.Value(), dishQuantity));
    SetValue(price, p1 == dish.PRListSum.Value() ? Money(dish.Price.Value())
                                                 : VarFromFrac(FracPerUnit(dish.PRListSum.Value(), dishQuantity)));
  } else if ((DataSource && DataSource->VoidsAsDishes) || document == 122) {
    SetValue(price, VarFromFrac(VoidedDishPrice(dish)));
  }
  SetValue(CheckFieldIndex(fQuantity, "Quantity"), QuantityToFrac(quantity));
  if (dishQuantity > 0)
    SetValue(CheckFieldIndex(fNationalPrice, "NationalPrice"),
             VarFromFrac(FracPerUnit(FracToMoney(GetValue(fNationalSum)), dishQuantity)));

  SetValue(CheckFieldIndex(fFiscalGroup, "FiscalGroup"), VarFromInt(dish.iTaxDishType));
  SetValue(CheckFieldIndex(fSeatNo, "SeatNo"), VarFromInt(dish.Seat));
  SetValue(CheckFieldIndex(fSeatName, "SeatName"), VarFromStr(dish.GetSeatName()));
  SetValue(CheckFieldIndex(fCharge, "Charge"), VarType{});
  // A line without a menu item has no code of its own.
  SetValue(CheckFieldIndex(fDishCode, "DishCode"), VarFromInt(menuItem ? menuItem->GetCode() : 0));
  SetValue(CheckFieldIndex(fCreator, "Creator"), VarFromInt(dish.iCreator));
  SetValue(CheckFieldIndex(fAuthor, "Author"), VarFromInt(dish.iAuthor));
  SetValue(CheckFieldIndex(fShortName, "ShortName"), VarFromStr(dish.GetShortName()));
  SetValue(CheckFieldIndex(fComment, "Comment"),
           VarFromStr(menuItem ? std::string(menuItem->FComment) : std::string()));
  SetValue(CheckFieldIndex(fModifierSum, "ModifierSum"), Money(DishModifiersSum(dish)));
  SetValue(CheckFieldIndex(fModifiersText, "ModifiersText"), VarFromStr(DishModifiersText(dish, document)));
  SetValue(CheckFieldIndex(fDiscountsText, "DiscountsText"), VarFromStr(DishDiscountsText(dish)));
  SetValue(CheckFieldIndex(fConsumatorsText, "ConsumatorsText"), VarFromStr(dish.GetConsumators()->GetNamesText()));
  SetValue(CheckFieldIndex(fDishDiscountSum, "DishDiscountSum"), Money(DishDiscountSum(dish)));
  SetValue(CheckFieldIndex(fPRListPrice, "PRListPrice"), Money(dish.Price.Value()));
  if (const TDish* combo = dish.GetComboDish()) {
    SetValue(CheckFieldIndex(fComboDish, "ComboDish"), VarFromInt(combo->Sifr));
    SetValue(CheckFieldIndex(fComboDishQnt, "ComboDishQnt"), QuantityToFrac(combo->GetQuantity().Value()));
  } else {
    SetValue(CheckFieldIndex(fComboDish, "ComboDish"), VarFromStr(std::string()));
  }
  SetValue(CheckFieldIndex(fIsCombo, "IsCombo"), VarFromInt(dish.GetIsCombo() ? 1 : 0));
  SetValue(CheckFieldIndex(fComboUNI, "ComboUNI"), VarFromInt(dish.ComboDishUNI));
  SetValue(CheckFieldIndex(fSortOrder, "SortOrder"), VarFromInt(SortOrderOf(dish)));
  SetValue(CheckFieldIndex(fPrevTableID, "PrevTableID"), VarFromInt(dish.PrevTableID));
  SetValue(CheckFieldIndex(fState, "State"), VarFromInt(static_cast<int64_t>(dish.GetState())));
  SetValue(CheckFieldIndex(fDishConsumBase, "DishConsumBase"), Money(dish.CalcConsumSum.Value()));
  SetValue(CheckFieldIndex(fServPrintNum, "ServPrintNum"), VarFromInt(dish.ServPrintNum));

  if (ServiceClassification != 0 && menuItem &&
      RefItemOf<TCustomNamedClassifierItem>(kClassificatorGroupsRefNo, ServiceClassification))
    if (const int32_t group = GetCategoryAffiliation(menuItem, ServiceClassification); group != 0)
      if (auto* category = RefItemOf<TCustomNamedClassifierItem>(kClassificatorGroupsRefNo, group)) {
        SetValue(CheckFieldIndex(fStream, "Stream"), VarFromInt(group));
        SetValue(CheckFieldIndex(fClassification, "Classification"), VarFromInt(category->GetMainParentIdent()));
      }

  SetValue(CheckFieldIndex(fTable, "Table"), VarFromInt(c.order ? c.order->TableID : 0));
  if (auto* portion = ObjectAs<TPortion>(static_cast<TObject*>(&dish)))
    SetValue(CheckFieldIndex(fWeight, "Weight"), QuantityToFrac(portion->Weight.Value()));
  SetValue(CheckFieldIndex(fDepartment, "Department"), VarFromInt(FiscalDepartment(c.order)));
  SetValue(CheckFieldIndex(fKDSSifr, "KDSSifr"), VarFromInt(dish.KDSIdent));
  SetValue(CheckFieldIndex(fItemKind, "ItemKind"), VarFromInt(menuItem ? menuItem->FItemKind.Value() : 0));
  SetValue(CheckFieldIndex(fSrcDishLineNumber, "SrcDishLineNumber"), VarFromInt(FilledCount + 1));
  if (newRow) OfferSubItems(dish, c);
}

void TDishDataSet::OfferSubItems(TDish& dish, const TContext& c) {
  if (!DataSource) return;
  DataSource->AddItems(*dish.GetModifiers());
  DataSource->AddItems(*dish.GetConsumators());
  DataSource->AddItems(*dish.GetDiscounts(), "Discounts");
  const TVoids* voids = dish.GetVoids();
  switch (DataSource->Document) {
    case 1:
    case 27:
    case 61:
      for (int32_t i = 0; i < voids->Count(); ++i)
        if (auto* v = ObjectAs<TVoidItem>(voids->Items(i)); v && v->PrintCheckUNI == c.checkUNI)
          DataSource->AddObject(v);
      break;
    case 9:
    case 20:
      break;
    default:
      DataSource->AddItems(*voids);
  }
}

// --- ComboDishes

void TComboDishDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Combo dishes";
  AliasInfo = 237;
  RefColNum = kMenuItemsColl;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtInteger, "SessionUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Dish", {}, kMenuItemsColl)->AliasInfo = "Sifr";
  f.AddField(VT::vtString, "DishName")->AliasInfo = "Name";
  f.AddField(VT::vtFrac, "Quantity");
  f.AddField(VT::vtFrac, "PRListSum", "Pricelist sum");
  f.AddField(VT::vtFrac, "PaySum");
  f.AddField(VT::vtInteger, "SeatNo")->AliasInfo = "Seat";
  f.AddField(VT::vtString, "SeatName", "Seat name");
  f.AddField(VT::vtInteger, "DishCode")->AliasInfo = "Code";
  f.AddField(VT::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  f.AddField(VT::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  f.AddField(VT::vtInteger, "SortOrder");
  f.AddField(VT::vtString, "StrTag", "StrTag");
}

bool TComboDishDataSet::AcceptsItem(TObject* item) const {
  auto* dish = ObjectAs<TDish>(item);
  return dish && dish->GetIsCombo();
}

bool TComboDishDataSet::FillRecord(TObject* item) {
  auto* dish = ObjectAs<TDish>(item);
  if (!dish || !dish->GetIsCombo()) return false;
  TVQ7MenuItem* menuItem = dish->GetMenuItem();
  SetValueByName("DishUNI", VarFromInt(dish->GetUNI()));
  SetValueByName("SessionUNI", VarFromInt(dish->GetSession() ? dish->GetSession()->GetUNI() : 0));
  SetValueByName("Dish", VarFromInt(dish->Sifr));
  SetValueByName("DishName", VarFromStr(menuItem ? menuItem->GetCaption(false) : std::string()));
  SetValueByName("Quantity", QuantityToFrac(dish->GetQuantity().Value()));
  SetValueByName("PRListSum", MoneyToFracChecked(dish->PRListSum.Value()));
  SetValueByName("PaySum", MoneyToFracChecked(dish->GetPaySum().Value()));
  SetValueByName("SeatNo", VarFromInt(dish->Seat));
  SetValueByName("SeatName", VarFromStr(dish->GetSeatName()));
  SetValueByName("DishCode", VarFromInt(menuItem ? menuItem->GetCode() : 0));
  SetValueByName("Creator", VarFromInt(dish->iCreator));
  SetValueByName("Author", VarFromInt(dish->iAuthor));
  SetValueByName("SortOrder", VarFromInt(dish->SortOrder));
  return true;
}

VQ_BEGIN_CLASS(TDishDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TComboDishDataSet)
VQ_END_CLASS

}  // namespace vq
