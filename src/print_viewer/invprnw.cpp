#include "print_viewer/invprnw.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/taxes.h"
#include "domain/staff/employees.h"
#include "domain/stations/stations.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

using VT = TPDVarType;

constexpr int32_t kOrderVoidsRefNo = 90;

// Money has two implied decimals, quantities three; layout fracs six.
VarType MoneyVar(int64_t money) { return VarFromFrac(CheckedMul<int64_t>(money, 10000)); }
VarType QuantityVar(int64_t quantity) { return VarFromFrac(CheckedMul<int64_t>(quantity, 1000)); }

std::string MoneyText(int64_t money) {
  const int64_t whole = money / 100, cents = money % 100;
  std::string text = std::to_string(whole < 0 || cents >= 0 ? whole : -whole) + "." +
                     (std::abs(cents) < 10 ? "0" : "") + std::to_string(std::abs(cents));
  return money < 0 && whole == 0 ? "-" + text : text;
}

char VatLetterOf(const TDish* dish) {
  const TVQ7MenuItem* item = dish ? dish->GetMenuItem() : nullptr;
  const TTaxDishType* type = item ? RefItemOf<TTaxDishType>(kTaxDishTypesRefNo, item->FTaxDishType.Value()) : nullptr;
  return type ? type->FTaxChar : 0;
}

int32_t VatNumber(char letter) { return int32_t(std::toupper(static_cast<unsigned char>(letter))) - int32_t('A'); }

int32_t PayTypeOf(TCheckCurrLine& line) {
  TCurrency* currency = line.GetCurrency();
  TCurrencyType* type = currency ? currency->GetCurrencyType() : nullptr;
  if (!type) return 3;
  switch (type->FCurrencyFormat) {
    case pltCash:
    case pltCashExclude:
      return 1;
    case pltCrCard:
      return 2;
    case pltOtherNonCash:
      return 4;
    default:
      return 3;
  }
}

std::string TimeText(TDateTime t) { return FormatDateTime(FormatSettings().ShortTimeFormat, t); }

template <class T, class L>
void ForEachIn(L* list, const std::function<void(T*)>& f) {
  for (int32_t i = 0; list && i < list->Count(); ++i)
    if (auto* item = ObjectAs<T>(list->CheckItem(i))) f(item);
}

}  // namespace

const std::vector<TInvoiceField>& InvoiceFields() {
  static const std::vector<TInvoiceField> fields = {
      {"CheckNo", VT::vtInteger},     {"Restaurant", VT::vtString},    {"RestCode", VT::vtInteger},
      {"CloseDate", VT::vtDateTime},  {"LogicDate", VT::vtDateTime},   {"OpenTime", VT::vtString},
      {"CloseTime", VT::vtString},    {"UnitNum", VT::vtInteger},      {"TableNo", VT::vtString},
      {"Cover", VT::vtInteger},       {"Waiter", VT::vtString},        {"Cashier", VT::vtString},
      {"IsDeleted", VT::vtBoolean},   {"Reason", VT::vtString},        {"Manager", VT::vtString},
      {"SalesTax", VT::vtFrac},       {"DishCode", VT::vtString},      {"DishName", VT::vtString},
      {"DishQnt", VT::vtFrac},        {"DishPrice", VT::vtFrac},       {"DishSum", VT::vtFrac},
      {"DishRealPrice", VT::vtFrac},  {"DishVATletter", VT::vtString}, {"DishVATnum", VT::vtString},
      {"DishVATpercent", VT::vtFrac}, {"IsItDish", VT::vtBoolean},     {"LineType", VT::vtInteger},
      {"PayName", VT::vtString},      {"PayType", VT::vtInteger},      {"PayOrigSum", VT::vtFrac},
      {"PayBaseSum", VT::vtFrac},     {"PayExtra", VT::vtString},      {"DiscountName", VT::vtString},
      {"DiscountSum", VT::vtString},  {"DiscountExtra", VT::vtString}, {"DiscountCount", VT::vtInteger},
      {"VatNum", VT::vtInteger},      {"VatLetter", VT::vtString},     {"VatPercent", VT::vtFrac},
      {"VatBrutto", VT::vtFrac},      {"VatNetto", VT::vtFrac},        {"VatSum", VT::vtFrac},
  };
  return fields;
}

TInvoicePrint::TInvoicePrint() = default;
TInvoicePrint::~TInvoicePrint() = default;

std::vector<TCheckCurrLine*> TInvoicePrint::CurrLines() const {
  std::vector<TCheckCurrLine*> lines;
  if (check_) ForEachIn<TCheckCurrLine>(check_->GetCurrLines(), [&](TCheckCurrLine* l) { lines.push_back(l); });
  return lines;
}

void TInvoicePrint::Prepare(TOrder& order, int32_t cashGroup, TStrings* trace, tPrintCheckItem& check) {
  order_ = &order;
  check_ = &check;
  cashGroup_ = cashGroup;
  trace_ = trace;
  dishRow_ = payRow_ = discountRow_ = vatRow_ = -1;
  dish_ = nullptr;
  pay_ = nullptr;
  discount_ = nullptr;
  vat_ = nullptr;
  BuildDishLines();
  BuildDiscounts();
  BuildVatGroups();
  checks_.clear();
  TCheckRecord record;
  record.CheckNo = check.CheckNum;
  record.CloseDate = check.CloseDateTime;
  record.CloseTime = TimeText(check.CloseDateTime);
  record.UnitNum = std::to_string(GetItemCodeByRefNo(kStationsRefNo, check.iCloseStation));
  record.TableNo = std::to_string(order.GetTableCode());
  record.Waiter = order.GetMainWaiterName();
  record.Cashier = GetItemDisplayNameByRefNo(kEmployeesRefNo, check.iAuthor);
  checks_.push_back(record);
}

void TInvoicePrint::Finish() { check_ = nullptr; }

void TInvoicePrint::BuildDishLines() {
  dishLines_.clear();
  auto known = [this](const std::string& guid) {
    return std::any_of(dishLines_.begin(), dishLines_.end(), [&](const auto& l) { return l.first == guid; });
  };
  auto add = [this](TCheckItem* item) { dishLines_.emplace_back(item->GetGuidString(), item); };
  for (TCheckCurrLine* line : CurrLines())
    for (tPayBinding* binding : line->GetBindings()) {
      TDish* dish = binding->GetDish();
      if (!dish || known(dish->GetGuidString())) continue;
      add(dish);
      ForEachIn<TCheckItem>(dish->GetModifiers(), add);
      ForEachIn<TCheckItem>(dish->GetConsumators(), add);
      ForEachIn<TCheckItem>(dish->GetDiscounts(), add);
    }
}

void TInvoicePrint::BuildDiscounts() {
  discounts_.clear();
  const TOrderSessions* root = order_->GetSessions();
  for (int32_t i = 0; root && i < root->GetLineCount(); ++i) {
    auto* line = ObjectAs<TDiscountItem>(root->GetLine(i));
    if (!line || ObjectAs<tChargeLine>(line) || line->CalcAmount.Value() == 0 || line->GetDish()) continue;
    discounts_.emplace_back(line->CalcAmount.Value(), line);
  }
  if (discounts_.empty()) return;
  // What other printed checks of the order took of a discount is no longer open.
  for (int32_t i = 0; i < root->GetLineCount(); ++i) {
    auto* other = ObjectAs<tPrintCheckItem>(root->GetLine(i));
    if (!other || other == check_) continue;
    ForEachIn<TCheckCurrLine>(other->GetCurrLines(), [&](TCheckCurrLine* line) {
      for (tPayBinding* binding : line->GetBindings())
        ForEachIn<TDiscPartItem>(binding->GetDiscParts(), [&](TDiscPartItem* part) {
          for (auto& [remaining, discount] : discounts_)
            if (discount == part->GetDiscLine()) remaining = CheckedSub(remaining, part->Sum.Value());
        });
    });
  }
  std::erase_if(discounts_, [](const auto& d) { return d.first == 0; });
}

void TInvoicePrint::BuildVatGroups() {
  vatGroups_.clear();
  for (TCheckCurrLine* line : CurrLines())
    for (tPayBinding* binding : line->GetBindings()) {
      const char letter = VatLetterOf(binding->GetDish());
      ForEachIn<TTaxItem>(binding->GetTaxes(), [&](TTaxItem* tax) {
        const int32_t rate = int32_t(tax->GetTaxRate().Value());
        TTaxObj* group = nullptr;
        for (auto& g : vatGroups_)
          if (g->TaxIdent == tax->Sifr && g->TaxRate == rate && g->VATLetter == letter) group = g.get();
        if (!group) {
          auto made = std::make_unique<TTaxObj>();
          made->TaxIdent = tax->Sifr;
          made->TaxRate = rate;
          made->VATLetter = letter;
          made->Name = tax->GetName();
          group = made.get();
          vatGroups_.push_back(std::move(made));
        }
        group->TaxSum = CheckedAdd(group->TaxSum, tax->Sum.Value());
        group->GrossSum = CheckedAdd(group->GrossSum, tax->BaseForTax.Value());
        if (!tax->IsAddedToPrice()) group->GrossSum = CheckedAdd(group->GrossSum, tax->Sum.Value());
      });
    }
  std::stable_sort(vatGroups_.begin(), vatGroups_.end(), [](const auto& a, const auto& b) {
    return std::tie(a->VATLetter, a->TaxIdent, a->TaxRate) < std::tie(b->VATLetter, b->TaxIdent, b->TaxRate);
  });
}

int32_t TInvoicePrint::Count(int32_t table) const {
  if (!check_) return 0;
  switch (table) {
    case itDishes:
      return int32_t(dishLines_.size());
    case itDiscounts:
      return int32_t(discounts_.size());
    case itPayments:
      return int32_t(CurrLines().size());
    case itVatGroups:
      return int32_t(vatGroups_.size());
    case itChecks:
      return int32_t(checks_.size());
    default:
      return 0;
  }
}

void TInvoicePrint::SelectRows(const TInvoiceRows& rows) {
  auto inside = [](int32_t row, size_t size) { return row >= 0 && size_t(row) < size; };
  if (rows.Dish != dishRow_) {
    dishRow_ = rows.Dish;
    dish_ = inside(dishRow_, dishLines_.size()) ? dishLines_[size_t(dishRow_)].second : nullptr;
  }
  if (rows.Discount != discountRow_) {
    discountRow_ = rows.Discount;
    discount_ = inside(discountRow_, discounts_.size()) ? discounts_[size_t(discountRow_)].second : nullptr;
  }
  if (rows.Payment != payRow_) {
    payRow_ = rows.Payment;
    // A row past the last currency line reads the last one.
    const std::vector<TCheckCurrLine*> lines = CurrLines();
    pay_ = lines.empty() || payRow_ < 0 ? nullptr : lines[std::min(size_t(payRow_), lines.size() - 1)];
  }
  if (rows.Vat != vatRow_) {
    vatRow_ = rows.Vat;
    vat_ = inside(vatRow_, vatGroups_.size()) ? vatGroups_[size_t(vatRow_)].get() : nullptr;
  }
}

std::optional<VarType> TInvoicePrint::Value(const std::string& field, const TInvoiceRows& rows) {
  if (!check_) return std::nullopt;
  SelectRows(rows);
  std::optional<VarType> value = FieldValue(field);
  if (rows.Check >= 0 && size_t(rows.Check) < checks_.size()) {
    const TCheckRecord& r = checks_[size_t(rows.Check)];
    if (SameText(field, "CheckNo")) value = VarFromInt(r.CheckNo);
    if (SameText(field, "CloseDate")) value = VarFromDateTime(r.CloseDate);
    if (SameText(field, "CloseTime")) value = VarFromStr(r.CloseTime);
    if (SameText(field, "UnitNum")) value = VarFromStr(r.UnitNum);
    if (SameText(field, "TableNo")) value = VarFromStr(r.TableNo);
    if (SameText(field, "Waiter")) value = VarFromStr(r.Waiter);
    if (SameText(field, "Cashier")) value = VarFromStr(r.Cashier);
  }
  if (value && trace_) trace_->Add(field + "=" + VarToText(*value));
  return value;
}

std::optional<VarType> TInvoicePrint::FieldValue(const std::string& name) {
  TOrder& order = *order_;
  tPrintCheckItem& check = *check_;
  auto* dish = ObjectAs<TDish>(dish_);
  auto* charge = ObjectAs<tChargeLine>(dish_);
  const std::string field = LowerCase(name);
  // Header fields.
  if (field == "checkno") return VarFromInt(check.CheckNum);
  if (field == "restaurant" || field == "restcode") {
    auto* group = RefItemOf<TCashGroup>(kCashGroupsRefNo, cashGroup_);
    TVQ7Restaurant* restaurant = group ? group->GetRestaurant() : nullptr;
    if (field == "restaurant") return VarFromStr(restaurant ? restaurant->GetName() : std::string());
    return VarFromInt(restaurant ? restaurant->GetFullRestaurantCode() : -1);
  }
  if (field == "closedate") return VarFromDateTime(TDateTime(double(int64_t(check.CloseDateTime.Value()))));
  if (field == "logicdate") return VarFromDateTime(TDateTime(double(int64_t(order.LogicDate.Value()))));
  if (field == "opentime") return VarFromStr(TimeText(order.GetStartService()));
  if (field == "closetime") return VarFromStr(TimeText(check.CloseDateTime));
  if (field == "unitnum") return VarFromInt(GetItemCodeByRefNo(kStationsRefNo, check.iCloseStation));
  if (field == "tableno") return VarFromStr(order.GetTableName());
  if (field == "cover") return VarFromInt(order.GetVisit() ? order.GetVisit()->GetGuestCnt() : 0);
  if (field == "waiter") return VarFromStr(order.GetMainWaiterName());
  if (field == "cashier") return VarFromStr(GetItemDisplayNameByRefNo(kEmployeesRefNo, check.iAuthor));
  if (field == "isdeleted") return VarFromBool(check.GetDeleted());
  if (field == "reason") return VarFromStr(GetItemDisplayNameByRefNo(kOrderVoidsRefNo, check.iVoid));
  if (field == "manager") return VarFromStr(GetItemDisplayNameByRefNo(kEmployeesRefNo, check.iDeleteManager));
  if (field == "salestax") return MoneyVar(check.GetTotal(tPrintCheckItem::totTaxSumAdded).Value());
  // Dish-line fields need a line at the row.
  if (field.rfind("dish", 0) == 0 || field == "isitdish" || field == "linetype") {
    if (!dish_) return std::nullopt;
    auto* discountLine = ObjectAs<TDiscountItem>(dish_);
    if (field == "dishcode")
      return VarFromStr(dish || charge ? std::to_string(GetItemCodeByRefNo(dish_->GetRefColNum(), dish_->Sifr))
                                       : std::string());
    if (field == "dishname") return VarFromStr(dish_->GetName());
    if (field == "dishqnt") return dish ? QuantityVar(dish->GetQuantity().Value()) : VarFromFrac(FracOne);
    if (field == "dishprice") {
      if (dish) return MoneyVar(dish->Price.Value());
      if (auto* modifier = ObjectAs<TModiItem>(dish_)) return MoneyVar(modifier->Price.Value());
      return MoneyVar(discountLine ? discountLine->CalcAmount.Value() : 0);
    }
    if (field == "dishsum") {
      if (dish) return MoneyVar(dish->PRListSum.Value());
      return MoneyVar(charge ? charge->CalcAmount.Value() : 0);
    }
    if (field == "dishrealprice") {
      // A dish of no quantity has no price per piece: 0.
      const int64_t quantity = dish ? dish->GetQuantity().Value() : 0;
      if (quantity == 0) return VarFromFrac(0);
      return VarFromFrac(CheckedMul<int64_t>(dish->GetPaySum().Value(), 10'000'000) / quantity);
    }
    const char letter = dish ? VatLetterOf(dish) : 0;
    if (field == "dishvatletter") return VarFromStr(letter ? std::string(1, letter) : std::string());
    if (field == "dishvatnum") return VarFromStr(letter ? std::to_string(VatNumber(letter)) : std::string());
    if (field == "dishvatpercent") {
      tPayBindings* bindings = dish ? dish->GetPayBindings() : nullptr;
      for (int32_t i = 0; bindings && i < bindings->Count(); ++i)
        if (TTaxes* taxes = bindings->Binding(i)->GetTaxes(); taxes && taxes->Count() > 0)
          return VarFromFrac(CheckedMul<int64_t>(taxes->GetTax(0)->GetTaxRate().Value(), 10000));
      return VarFromFrac(0);
    }
    if (field == "isitdish") return VarFromBool(dish || charge);
    if (field == "linetype") return VarFromInt(ObjectAs<TModiItem>(dish_) ? 0 : ObjectAs<TConsumItem>(dish_) ? 2 : 1);
    return std::nullopt;
  }
  if (field.rfind("pay", 0) == 0) {
    if (!pay_) return std::nullopt;
    if (field == "payname") return VarFromStr(pay_->GetName());
    if (field == "paytype") return VarFromInt(PayTypeOf(*pay_));
    if (field == "payorigsum") return MoneyVar(pay_->OriginalSum.Value());
    if (field == "paybasesum") return MoneyVar(pay_->GetBasicSum().Value());
    if (field == "payextra") return VarFromStr(pay_->GetOwnerInfo());
    return std::nullopt;
  }
  if (field == "discountcount") return VarFromInt(int64_t(discounts_.size()));
  if (field == "discountname") return VarFromStr(discount_ ? discount_->GetName() : std::string());
  if (field == "discountsum")
    return VarFromStr(discount_ ? MoneyText(discounts_[size_t(discountRow_)].first) : std::string("0"));
  if (field == "discountextra") return VarFromStr(discount_ ? discount_->CardCode : std::string("0"));
  if (field == "vatnum") return VarFromInt(vat_ ? VatNumber(vat_->VATLetter) : 0);
  if (field == "vatletter") return VarFromStr(vat_ ? std::string(1, vat_->VATLetter) : std::string());
  if (field == "vatpercent") return VarFromFrac(vat_ ? CheckedMul<int64_t>(vat_->TaxRate, 10000) : 0);
  if (field == "vatbrutto") return MoneyVar(vat_ ? vat_->GrossSum : 0);
  if (field == "vatnetto") return MoneyVar(vat_ ? CheckedSub(vat_->GrossSum, vat_->TaxSum) : 0);
  if (field == "vatsum") return MoneyVar(vat_ ? vat_->TaxSum : 0);
  return std::nullopt;
}

}  // namespace vq
