#include "print/data/dishsubds.h"

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "print/data/checkds.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

using VT = TPDVarType;

std::string ModifiersTextOf(const TDish* dish, int32_t document) {
  if (!dish) return {};
  std::string text;
  const TModiItems* list = dish->GetModifiers();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto* item = ObjectAs<TModiItem>(list->Items(i));
    const TModifier* modifier = item ? item->GetModifier() : nullptr;
    if (!item || (document != 3 && !(modifier && modifier->GetSaveInCheck()))) continue;
    if (!text.empty()) text += ",";
    text += item->GetName();
  }
  return text;
}

}  // namespace

// --- Modifiers

TModiDataSet::TModiDataSet() { ItemClass = TModiItem::StaticClass(); }

void TModiDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Modifiers";
  AliasInfo = 240;
  RefColNum = 14;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Dish", {}, 10);
  f.AddField(VT::vtInteger, "Modifier", {}, 14)->AliasInfo = "Sifr";
  f.AddField(VT::vtString, "ModiName", "Modifier Name");
  f.AddField(VT::vtString, "OpenName", "Open Name");
  f.AddField(VT::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  f.AddField(VT::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  f.AddField(VT::vtFrac, "Price");
  f.AddField(VT::vtString, "ShortName", "Short Name");
  f.AddField(VT::vtString, "AltShortName", "Alt Short Name");
  f.AddField(VT::vtString, "ModifiersText", "Modifiers Names");
  f.AddField(VT::vtInteger, "ModiCnt", "Modifier Count");
  f.AddField(VT::vtFrac, "PriceSum", "Modifier Value");
  f.AddField(VT::vtString, "AltName", "Alt Name");
  f.AddField(VT::vtString, "StrTag", "StrTag");
  f.AddField(VT::vtFrac, "Pieces", "Ten times pieces");
  f.AddField(VT::vtInteger, "FreeModiCnt", "Free Modifiers Count");
}

bool TModiDataSet::FillRecord(TObject* item) {
  auto* modi = ObjectAs<TModiItem>(item);
  if (!modi || modi->Sifr == 0) return false;
  const int32_t document = DataSource ? DataSource->Document : 0;
  TModifier* modifier = modi->GetModifier();
  const bool saved = modifier && modifier->GetSaveInCheck();
  const bool addsToName = modifier && modifier->GetAddToName();
  if (document != 3 && document != 90 && !saved) return false;
  if (document != 3 && modifier && modifier->GetReplaceName()) return false;
  if (document != 3 && addsToName && modi->Price.Value() == 0) return false;
  TDish* dish = modi->GetDish();
  SetValue(CheckFieldIndex(0, "DishUNI"), VarFromInt(modi->GetDishUNI()));
  SetValue(CheckFieldIndex(1, "Dish"), VarFromInt(dish ? dish->Sifr : 0));
  SetValue(CheckFieldIndex(2, "Modifier"), VarFromInt(modi->Sifr));
  SetValue(CheckFieldIndex(3, "ModiName"),
           VarFromStr(document != 3 && addsToName ? std::string("*") : modi->GetItemName(false)));
  SetValue(CheckFieldIndex(4, "OpenName"), VarFromStr(std::string(modi->OpenName)));
  SetValue(CheckFieldIndex(5, "Creator"), VarFromInt(modi->iCreator));
  SetValue(CheckFieldIndex(6, "Author"), VarFromInt(modi->iAuthor));
  // A combo slot's modifier shows no price while its component is free.
  const TDish* component = modi->ComboDishUNI != 0 ? modi->GetComboComponent() : nullptr;
  if (!component || component->Price.Value() != 0)
    SetValue(CheckFieldIndex(7, "Price"),
             MoneyToFracChecked(modi->GetModiCnt() == modi->FreeModiCnt ? 0 : modi->Price.Value()));
  const std::string name = modifier ? modifier->GetCaption(false) : std::string();
  const std::string altName = modifier ? modifier->GetCaption(true) : std::string();
  const std::string shortName = modifier ? std::string(modifier->FShortName) : std::string();
  const std::string altShortName = modifier ? std::string(modifier->FAltShortName) : std::string();
  SetValue(CheckFieldIndex(8, "ShortName"), VarFromStr(shortName.empty() ? name : shortName));
  SetValue(CheckFieldIndex(9, "AltShortName"), VarFromStr(altShortName.empty() ? altName : altShortName));
  SetValue(CheckFieldIndex(10, "ModifiersText"), VarFromStr(ModifiersTextOf(dish, document)));
  SetValue(CheckFieldIndex(11, "ModiCnt"), VarFromInt(modi->GetModiCnt()));
  SetValue(CheckFieldIndex(12, "PriceSum"), MoneyToFracChecked(modi->PRListSum.Value()));
  SetValueByName("AltName", VarFromStr(altName));
  // The field holds ten times the pieces the modifier counts.
  SetValueByName("Pieces", QuantityToFrac(CheckedMul<int64_t>(modi->GetPieces().Value(), 10)));
  SetValue(CheckFieldIndex(16, "FreeModiCnt"), VarFromInt(modi->FreeModiCnt));
  return true;
}

// --- Voids

TVoidDataSet::TVoidDataSet() { ItemClass = TVoidItem::StaticClass(); }

void TVoidDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Voids";
  AliasInfo = 246;
  RefColNum = 90;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Dish", {}, 10);
  f.AddField(VT::vtInteger, "Void", {}, 90)->AliasInfo = "Sifr";
  f.AddField(VT::vtFrac, "Quantity");
  f.AddField(VT::vtInteger, "VoidSessionUNI");
  f.AddField(VT::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  f.AddField(VT::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  f.AddField(VT::vtFrac, "Weight");
  f.AddField(VT::vtString, "VoidName", "Void Name");
  f.AddField(VT::vtString, "OpenName");
  f.AddField(VT::vtString, "StrTag");
  f.AddField(VT::vtFrac, "NationalSum");
}

bool TVoidDataSet::FillRecord(TObject* item) {
  auto* v = ObjectAs<TVoidItem>(item);
  if (!v) return false;
  const int32_t document = DataSource ? DataSource->Document : 0;
  if ((document == 3 || document == 104 || document == 106) && v->Printed) return false;
  TDish* dish = v->GetDish();
  const int64_t quantity = v->GetQuantity().Value();
  int64_t weight = 0;
  if (const TVQ7MenuItem* menuItem = dish ? dish->GetMenuItem() : nullptr) {
    const TMIPriceMode mode = menuItem->GetPriceMode();
    if (mode == pmPerPortion || mode == pmPerDose)
      weight = MulDivQuantity(quantity, menuItem->GetPortionWeight().Value(), 1000);
    else if (mode == pmPerUnitOfWeight)
      weight = quantity;
  }
  const TOrder* order = dish && dish->GetSession() ? dish->GetSession()->GetOrder() : nullptr;
  TCurrency* basic = order ? RefItemOf<TCurrency>(kCurrenciesRefNo, order->iBasicCurrency) : nullptr;
  const int64_t rate = basic ? basic->GetRate().Value() : 10000;
  SetValue(CheckFieldIndex(0, "DishUNI"), VarFromInt(v->GetDishUNI()));
  SetValue(CheckFieldIndex(1, "Dish"), VarFromInt(dish ? dish->Sifr : 0));
  SetValue(CheckFieldIndex(2, "Void"), VarFromInt(v->Sifr));
  SetValue(CheckFieldIndex(3, "Quantity"), QuantityToFrac(quantity));
  SetValue(CheckFieldIndex(4, "VoidSessionUNI"), VarFromInt(v->VoidSessionUNI));
  SetValue(CheckFieldIndex(5, "Creator"), VarFromInt(v->iCreator));
  SetValue(CheckFieldIndex(6, "Author"), VarFromInt(v->iAuthor));
  SetValue(CheckFieldIndex(7, "Weight"), QuantityToFrac(weight));
  SetValue(CheckFieldIndex(8, "VoidName"), VarFromStr(v->GetItemName(false)));
  SetValue(CheckFieldIndex(9, "OpenName"), VarFromStr(std::string(v->OpenName)));
  SetValue(CheckFieldIndex(11, "NationalSum"), MoneyToFracChecked(MoneyByRate(v->PRListSum.Value(), rate, rrMath)));
  return true;
}

TConsumDataSet::TConsumDataSet() { ItemClass = TConsumItem::StaticClass(); }

void TConsumDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Consumators";
  AliasInfo = 239;
  RefColNum = 69;
  FieldDefs()->AddField(TPDVarType::vtInteger, "DishUNI")->Visible = false;
  FieldDefs()->AddField(TPDVarType::vtInteger, "Dish", {}, 10);
  FieldDefs()->AddField(TPDVarType::vtInteger, "Consumator", {}, 69)->AliasInfo = "Sifr";
  FieldDefs()->AddField(TPDVarType::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  FieldDefs()->AddField(TPDVarType::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  FieldDefs()->AddField(TPDVarType::vtString, "ConsumatorsText", "Consummators Names");
  FieldDefs()->AddField(TPDVarType::vtString, "StrTag");
}

bool TConsumDataSet::FillRecord(TObject* item) {
  auto* consumator = ObjectAs<TConsumItem>(item);
  if (!consumator) return false;
  TDish* dish = consumator->GetDish();
  SetValue(CheckFieldIndex(0, "DishUNI"), VarFromInt(consumator->GetDishUNI()));
  SetValue(CheckFieldIndex(1, "Dish"), VarFromInt(dish ? dish->Sifr : 0));
  SetValue(CheckFieldIndex(2, "Consumator"), VarFromInt(consumator->Sifr));
  SetValue(CheckFieldIndex(3, "Creator"), VarFromInt(consumator->iCreator));
  SetValue(CheckFieldIndex(4, "Author"), VarFromInt(consumator->iAuthor));
  SetValue(CheckFieldIndex(5, "ConsumatorsText"),
           VarFromStr(dish && dish->GetConsumators() ? dish->GetConsumators()->GetNamesText() : std::string()));
  return true;
}

VQ_BEGIN_CLASS(TModiDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVoidDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TConsumDataSet)
VQ_END_CLASS

}  // namespace vq
