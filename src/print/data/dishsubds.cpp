#include "print/data/dishsubds.h"

#include "check/dishes.h"
#include "check/dishsubitems.h"

namespace vq {

TConsumDataSet::TConsumDataSet() { ItemClass = TConsumItem::StaticClass(); }

void TConsumDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Consumators";
  AliasInfo = 239;
  RefColNum = 69;
  FieldDefs()->AddField(TVarType::vtInteger, "DishUNI")->Visible = false;
  FieldDefs()->AddField(TVarType::vtInteger, "Dish", {}, 10);
  FieldDefs()->AddField(TVarType::vtInteger, "Consumator", {}, 69)->AliasInfo = "Sifr";
  FieldDefs()->AddField(TVarType::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  FieldDefs()->AddField(TVarType::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  FieldDefs()->AddField(TVarType::vtString, "ConsumatorsText", "Consummators Names");
  FieldDefs()->AddField(TVarType::vtString, "StrTag");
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

VQ_BEGIN_CLASS(TConsumDataSet)
VQ_END_CLASS

}  // namespace vq
