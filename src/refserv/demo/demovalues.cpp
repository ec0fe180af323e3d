// What the value editors need on the demo chain: system parameter 80 (what
// a typed name does to a stored item, 0: rename), a parameter flagged as a
// password and a parameter whose value is a member of a named enumeration
// within bounds.
#include "domain/money/currencies.h"
#include "domain/settings/parameters.h"
#include "domain/stations/hardware.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/sysutils.h"

namespace vq {

void BuildValueEditorsDemo() {
  TReferentCollection* parameters = CollectionByRefNo(kParametersRefNo);
  if (parameters == nullptr) throw Exception("Demo data: the parameters are not served");
  auto add = [&](int32_t ident, const char* name, TParameterType type) {
    auto* p = ObjectAs<TParameter>(static_cast<TObject*>(parameters->CreateNewItem(ident, TParameter::StaticClass())));
    p->SetName(dynstr040(name));
    p->FParType = type;
    p->SetParent(TLinkToParameterHierarhy(kDemoParameterGroup));
    return p;
  };
  add(kDemoNameActionParameter, "Name change of stored items", ptInteger)->Post();
  TParameter* password = add(kDemoPasswordParameter, "Loyalty server password", ptString);
  password->FStringValue = dynstr255("s3cret");
  password->FFlags.Include(pfPassword);
  password->Post();
  TParameter* mode = add(kDemoEnumParameter, "Cube filter mode", ptEnum);
  mode->FEnumType = String40("TFieldFilterMode");
  mode->FMinValue = 1;
  mode->FMaxValue = 2;
  mode->FShortValue = 1;
  mode->Post();

  // A fiscal printer's parameters: payment types 1 to 8, tax types 1 to 4,
  // the card currency type registered as payment type 3.
  TReferentCollection* fiscal = CollectionByRefNo(kFiscDevParamsRefNo);
  if (fiscal == nullptr) throw Exception("Demo data: the fiscal device parameters are not served");
  auto* printer = ObjectAs<TFiscDevParams>(
      static_cast<TObject*>(fiscal->CreateNewItem(kDemoFiscalDevice, TFiscDevParams::StaticClass())));
  printer->SetName(dynstr040("Fiscal printer"));
  printer->FDLLName = kDemoFiscalDriver;
  printer->FPayMinType = 1;
  printer->FPayMaxType = 8;
  printer->FTaxMinType = 1;
  printer->FTaxMaxType = 4;
  auto* cards = static_cast<TFiscTypeProp*>(printer->GetValues()->CreateItem(kDemoCardsCurrencyType));
  cards->FRefNo = kCurrencyTypesRefNo;
  cards->FValue = 3;
  printer->Post();
}

}  // namespace vq
