#include "inspector/links/domainlinks.h"

#include <cstring>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/halls/selectorusage.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/dosing.h"
#include "domain/stations/stations.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/domainrows/schemeassign.h"
#include "inspector/domainrows/smalldomain.h"
#include "inspector/domainrows/subrowedits.h"
#include "inspector/editors/largeimages.h"
#include "inspector/editors/longsetedit.h"
#include "inspector/editors/smalleditprops.h"
#include "inspector/editors/strselect.h"
#include "inspector/editors/valueeditors.h"
#include "inspector/links/custenums.h"
#include "inspector/links/enumlinks.h"
#include "inspector/links/extlinks.h"
#include "inspector/links/linklists.h"
#include "inspector/links/suitfilters.h"
#include "inspector/prices/pricetypeparents.h"
#include "inspector/prices/taxgroups.h"
#include "inspector/prices/tradeaffil.h"
#include "kernel/programcontext.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"

namespace vq {

int AskModifierRename(const std::string& text) {
  return MessageDlgW(LangStrToWide(text), mtConfirmation, MsgButtons({mbYes, mbNo, mbCancel}));
}

namespace {

TObject* First(TDomainLinkProperty& e) { return e.PropCount > 0 ? e.GetComponent(0) : nullptr; }

template <class T>
bool AllAre(TvqPropertyEditor& e) {
  for (int i = 0; i < e.PropCount; ++i)
    if (ObjectAs<T>(e.GetComponent(i)) == nullptr) return false;
  return e.PropCount > 0;
}

// --- candidate tests, one per rule row

bool CurrencyDiscount(TDomainLinkProperty&, TReferentItem* c) {
  auto* d = ObjectAs<TDiscount>(c);
  return d != nullptr && d->FChargeMenuItem.Value() == 0 && d->FDiscountDistrMode == mdmNone &&
         d->FSurplusDistrMode == mdmNone;
}

bool DefaultSelector(TDomainLinkProperty& e, TReferentItem* c) {
  auto* group = ObjectAs<TSelectorGroup>(First(e));
  return group != nullptr && ItemHasChild(group, c);
}

bool DiscCategory(TDomainLinkProperty& e, TReferentItem* c) {
  auto* category = ObjectAs<TClassificatorGroup>(c);
  if (category == nullptr || category->IsClassification()) return false;
  auto* first = ObjectAs<TDiscountDetail>(First(e));
  TDiscount* discount = first != nullptr ? first->GetDiscount() : nullptr;
  if (discount == nullptr) return false;
  for (int i = 0; i < e.PropCount; ++i) {
    auto* detail = ObjectAs<TDiscountDetail>(e.GetComponent(i));
    if (detail == nullptr || detail->GetDiscount() != discount) return false;
  }
  return category->GetSifr() == ((discount->FClassification >> 8) & 0xFFFF);
}

bool SelectorType(TDomainLinkProperty&, TReferentItem* c) {
  auto* type = ObjectAs<TVQ7SelectorType>(c);
  if (type == nullptr || type->GetIdent() <= 0 || type->GetIdent() > kMaxSelectorType) return false;
  return SelectorTypeIsUsed(type->GetIdent());
}

TParameter* ParameterOf(TObject* object) {
  if (auto* p = ObjectAs<TParameter>(object)) return p;
  if (auto* x = ObjectAs<TParameterException>(object)) return x->GetParameter();
  return nullptr;
}

int32_t ParameterTarget(TDomainLinkProperty& e) {
  int32_t refType = 0;
  for (int i = 0; i < e.PropCount; ++i) {
    TParameter* p = ParameterOf(e.GetComponent(i));
    if (p == nullptr) return 0;
    if (i > 0 && p->FRefType != refType) return 0;
    refType = p->FRefType;
  }
  return refType;
}

}  // namespace

bool ParameterAdmits(int32_t parameter, TReferentItem* c) {
  if (auto* form = ObjectAs<TVQ7FormDetail>(c))
    return parameter != 78 || SameText(form->GetFormClassName(), "TCheckForm");
  if (auto* maket = ObjectAs<TMaket>(c)) {
    if (parameter != 67 && parameter != 177) return true;
    TVQ7Document* document = maket->GetDocumentItem();
    return document != nullptr && document->GetIdent() == 1;
  }
  if (auto* group = ObjectAs<TClassificatorGroup>(c)) {
    static constexpr int32_t kClassificationsOnly[] = {85, 116, 123, 103, 6, 245, 260, 347};
    for (int32_t p : kClassificationsOnly)
      if (p == parameter) return group->IsClassification();
    return true;
  }
  if (auto* document = ObjectAs<TVQ7Document>(c))
    return parameter != 238 || (document->FIsReport && !document->FIsFiscal);
  if (auto* discount = ObjectAs<TDiscount>(c)) {
    if (parameter == 275) return discount->FMode == dmDiscount;
    if (parameter == 276) return discount->FMode == dmMarkup;
    if (parameter == 348) return discount->FDiscountObjectType == dotUndistrMarkup;
    return true;
  }
  if (auto* group = ObjectAs<TCashGroup>(c)) return group->GetMainParentIdent() == 2;
  return true;
}

namespace {

bool ParameterInteger(TDomainLinkProperty& e, TReferentItem* c) {
  TParameter* p = ParameterOf(First(e));
  return p != nullptr && ParameterAdmits(p->GetIdent(), c);
}

TClass DefaultModifierClass(TDomainLinkProperty& e) {
  TObject* first = First(e);
  if (ObjectAs<TModiSchemeDetailUsual>(first)) return TModifierUsual::StaticClass();
  if (ObjectAs<TModiSchemeDetailCombo>(first)) return TModifierCombo::StaticClass();
  return nullptr;
}

bool DefaultModifier(TDomainLinkProperty& e, TReferentItem* c) {
  auto* detail = ObjectAs<TModiSchemeDetail>(First(e));
  if (detail == nullptr) return false;
  auto* group = RefItemOf<TReferentItem>(kModiGroupsRefNo, detail->FModiGroup);
  return group != nullptr && ItemHasChild(group, c);
}

int32_t FormulaFilterTarget(TDomainLinkProperty& e) {
  TFormulaScope scope = fsNone;
  for (int i = 0; i < e.PropCount; ++i) {
    auto* formula = ObjectAs<TPriceFormula>(e.GetComponent(i));
    if (formula == nullptr || (i > 0 && formula->FScope != scope)) return 0;
    scope = formula->FScope;
  }
  switch (scope) {
    case fsClassifier:
    case fsConsumClassifier:
    case fsBonusClassifier:
    case fsLoLimitClassifier:
      return kClassificatorGroupsRefNo;
    case fsModifier:
    case fsModifierCombo:
      return kModifiersRefNo;
    case fsModiGroup:
    case fsModiGroupCombo:
      return kModiGroupsRefNo;
    default:
      return 0;
  }
}

TClass McrObjectClass(TDomainLinkProperty& e) {
  auto* algorithm = ObjectAs<TMcrAlgorithm>(First(e));
  switch (algorithm != nullptr ? algorithm->FObjType : mtCurrency) {
    case mtCurrency:
      return TCurrency::StaticClass();
    case mtEmployee:
      return TEmployee::StaticClass();
    case mtDiscount:
      return TDiscount::StaticClass();
    case mtEntrance:
      return GetClass("TEntranceCardType");
    case mtFunctionKey:
      return TVQ7FunctionKey::StaticClass();
    case mtInterface:
      return GetClass("TVQ7Interface");
    case mtMenuItem:
    case mtMenuItemBarCode:
    case mtMenuItemCode:
      return TVQ7MenuItem::StaticClass();
    case mtDishControl:
      return GetClass("TVQ7OperationDishControl");
    case mtCOT:
      return GetClass("TChangeableOrderType");
    case mtModifier:
      return TModifier::StaticClass();
    default:
      return nullptr;
  }
}

int32_t SelPageTarget(TDomainLinkProperty& e) {
  int32_t operation = -1;
  for (int i = 0; i < e.PropCount; ++i) {
    auto* selector = ObjectAs<TSelector>(e.GetComponent(i));
    if (selector == nullptr || (i > 0 && selector->FGoToOperation != operation)) {
      operation = -1;
      break;
    }
    operation = selector->FGoToOperation;
  }
  return GetOperationParamRefNum(operation);
}

bool EmptyOperation(TDomainLinkProperty&, TReferentItem* c) {
  auto* op = ObjectAs<TVQ7Operation>(c);
  return op != nullptr && op->GetSysFlag(ofCanBeEmptyOp);
}

bool FilledOperation(TDomainLinkProperty&, TReferentItem* c) {
  auto* op = ObjectAs<TVQ7Operation>(c);
  return op != nullptr && op->GetSysFlag(ofCanBeFilledOp);
}

// Free: the algorithm's bound object is missing or deleted; or it is the
// first object's own algorithm already.
bool FreeOrOwnAlgorithm(TReferentItem* c, TMcrObjectType kind, int32_t objectsRefNo, int32_t own) {
  auto* algorithm = ObjectAs<TMcrAlgorithm>(c);
  if (algorithm == nullptr || algorithm->FObjType != kind) return false;
  if (algorithm->GetIdent() == own && own != 0) return true;
  auto* bound = RefItemOf<TReferentItem>(objectsRefNo, algorithm->FObjID);
  return bound == nullptr || bound->IsDeleted();
}

bool CurrencyAlgorithm(TDomainLinkProperty& e, TReferentItem* c) {
  auto* currency = ObjectAs<TCurrency>(First(e));
  return FreeOrOwnAlgorithm(c, mtCurrency, kCurrenciesRefNo, currency ? currency->GetMcrAlgorithm() : 0);
}

bool DiscountAlgorithm(TDomainLinkProperty& e, TReferentItem* c) {
  auto* discount = ObjectAs<TDiscount>(First(e));
  return FreeOrOwnAlgorithm(c, mtDiscount, kDiscountsRefNo, discount ? discount->GetMcrAlgorithm() : 0);
}

bool ServiceCheckMaket(TDomainLinkProperty& e, TReferentItem* c) {
  auto* maket = ObjectAs<TMaket>(c);
  if (maket == nullptr) return true;
  TVQ7Document* document = maket->GetDocumentItem();
  if (document == nullptr) return false;
  for (int i = 0; i < e.PropCount; ++i) {
    auto* check = ObjectAs<TServiceCheck>(e.GetComponent(i));
    if (check == nullptr) return false;
    const int32_t wanted = check->FFlags.Contains(scQuantityWarning) ? 14 : 3;
    if (document->GetIdent() != wanted) return false;
  }
  return true;
}

bool EditRight(TDomainLinkProperty&, TReferentItem* c) {
  return ObjectAs<Tvq7AccessObjectRight>(c) != nullptr && UserHasRight(c->GetIdent());
}

bool DocumentOfDetails(TDomainLinkProperty& e, TReferentItem* c) {
  auto* maket = ObjectAs<TMaket>(c);
  TVQ7Document* document = maket != nullptr ? maket->GetDocumentItem() : nullptr;
  for (int i = 0; i < e.PropCount; ++i) {
    auto* detail = ObjectAs<TMaketSchemeDetail>(e.GetComponent(i));
    if (detail == nullptr || detail->GetDocumentItem() != document) return false;
  }
  return e.PropCount > 0;
}

bool ExtBaseNoPreset(TDomainLinkProperty&, TReferentItem* c) { return c->GetIdent() == 0 || c->GetIdent() > 999999; }

// The restaurant of a printer: 0 when the device is no printer (refused),
// -1 for a printer without a station (accepted anywhere); else the
// restaurant of the station's cash group.
int32_t PrinterRestaurant(TReferentItem* c) {
  auto* device = ObjectAs<TVQ7Device>(c);
  if (device == nullptr || !device->GetIsPrinter()) return 0;
  auto* station = RefItemOf<TCashStation>(kStationsRefNo, device->FStation.Value());
  if (station == nullptr) return -1;
  auto* group = RefItemOf<TCashGroup>(kCashGroupsRefNo, station->FCashGroup.Value());
  return group != nullptr ? group->FRestaurant.Value() : 0;
}

// The restaurant of the service check's scheme; 0 when either is missing.
int32_t ServiceCheckRestaurant(TObject* object) {
  auto* check = ObjectAs<TServiceCheck>(object);
  auto* scheme = check ? RefItemOf<TServiceScheme>(kServiceSchemesRefNo, check->GetParent().Value()) : nullptr;
  return scheme != nullptr ? scheme->FRestaurant.Value() : 0;
}

bool ServiceCheckPrinter(TDomainLinkProperty& e, TReferentItem* c) {
  const int32_t own = ServiceCheckRestaurant(First(e));
  if (own == 0) return false;
  const int32_t restaurant = PrinterRestaurant(c);
  if (restaurant == 0) return false;
  return restaurant == own || restaurant == -1 || GetParamBool(kAnyRestaurantPrinterParam, false);
}

bool ChildOfBound(TDomainLinkProperty& e, TReferentItem* c) {
  TReferentItem* bound = e.BoundItem();
  return bound != nullptr && ItemHasChild(bound, c);
}

bool HasActiveChild(TReferentItem* node) {
  std::vector<TReferentItem*> children;
  if (node != nullptr) GetChildItemsList(node, children);
  for (TReferentItem* child : children)
    if (auto* named = ObjectAs<TCustomNamedClassifierItem>(child); named && named->GetStatus() == rsActive) return true;
  return false;
}

// Hidden while the device the row stands for has no active doser.
bool DoserRowAttr(TDomainLinkProperty& e, int attribute, bool& answer) {
  if (attribute != paHidden) return false;
  answer = !HasActiveChild(e.BoundItem());
  return answer;
}

// Read-only while the service check's restaurant cannot be found.
bool PrinterRowAttr(TDomainLinkProperty& e, int attribute, bool& answer) {
  if (attribute != paReadOnly) return false;
  answer = RefItemOf<TReferentItem>(kRestaurantsRefNo, ServiceCheckRestaurant(First(e))) == nullptr;
  return answer;
}

bool ClassificationRowAttr(TDomainLinkProperty&, int attribute, bool& answer) {
  if (attribute != paNotMovable) return false;
  answer = true;
  return true;
}

int32_t FirstSelectorType(TDomainLinkProperty&) {
  TReferentCollection* types = CollectionByRefNo(kSelectorTypesRefNo);
  if (types == nullptr || !types->IsLoaded() || types->GetCount() == 0) return 0;
  return types->Item(0)->GetIdent();
}

TClass UsualMenuItem(TDomainLinkProperty&) { return TVQ7MenuItemUsual::StaticClass(); }

// A form scheme's selector-type row offers the groups of that selector type.
bool GroupOfRowSelectorType(TDomainLinkProperty& e, TReferentItem* c) {
  auto* group = ObjectAs<TSelectorGroup>(c);
  const TPropInfo* prop = e.PropCount > 0 ? e.GetPropInfo() : nullptr;
  return group != nullptr && prop != nullptr && group->GetSelectorType() == prop->Index;
}

constexpr uint32_t kMulti = AttrBit(paMultiSelect);

const TDomainLinkRule kLinkRules[] = {
    {"TDiscountEdit", kDiscountsRefNo, nullptr, [](TDomainLinkProperty&) { return TDiscount::StaticClass(); }},
    {"TCurrencyDiscountEdit", kDiscountsRefNo, nullptr, [](TDomainLinkProperty&) { return TDiscount::StaticClass(); },
     CurrencyDiscount},
    {"TDefaultSelectorEdit", kSelectorsRefNo, nullptr, nullptr, DefaultSelector, false, 0, kMulti},
    {"TDiscCategoryEdit", kClassificatorGroupsRefNo, nullptr, nullptr, DiscCategory},
    {"TSelectorTypeEdit", kSelectorTypesRefNo, nullptr, nullptr, SelectorType, true, 0, 0, nullptr, FirstSelectorType},
    {"TTaxDishRuleTaxRateEdit", kTaxRatesRefNo, nullptr, nullptr, ChildOfBound, false, 0, 0, nullptr, nullptr,
     kTaxesRefNo},
    {"TSelectorGroupElementEdit", kSelectorGroupsRefNo, nullptr,
     [](TDomainLinkProperty&) { return TSelectorGroup::StaticClass(); }, GroupOfRowSelectorType},
    {"TClassificationElementEdit", kClassificatorGroupsRefNo, nullptr, nullptr, ChildOfBound, false, 0, 0,
     ClassificationRowAttr, nullptr, kClassificatorGroupsRefNo},
    {"TDosingDeviceEditor", kDosingDevicesRefNo, nullptr, nullptr, ChildOfBound, false, 0, kMulti, DoserRowAttr,
     nullptr, kDevicesRefNo},
    {"TParameterIntegerEdit", 0, ParameterTarget, nullptr, ParameterInteger, false, 0, kMulti | AttrBit(paHidden)},
    {"TDefaultModifierEdit", 0, nullptr, DefaultModifierClass, DefaultModifier, false, 0, kMulti | AttrBit(paHidden)},
    {"TFormulaFilterEdit", 0, FormulaFilterTarget},
    {"TMcrObjectEdit", 0, nullptr, McrObjectClass, nullptr, false, AttrBit(paDialog), kMulti},
    {"TSelPageParameterEdit", 0, SelPageTarget},
    {"TOperationEdit", kOperationsRefNo},
    {"TEOperationEdit", kOperationsRefNo, nullptr, nullptr, EmptyOperation},
    {"TFOperationEdit", kOperationsRefNo, nullptr, nullptr, FilledOperation},
    {"TMcrAlgorithmEdit", kMcrAlgorithmsRefNo, nullptr, nullptr, nullptr, false, 0, kMulti},
    {"TCurrencyMcrAlgorithmEdit", kMcrAlgorithmsRefNo, nullptr, nullptr, CurrencyAlgorithm, false, 0, kMulti},
    {"TDiscountMcrAlgorithmEdit", kMcrAlgorithmsRefNo, nullptr, nullptr, DiscountAlgorithm, false, 0, kMulti},
    {"TServiceCheckMaketProperty", kMaketsRefNo, nullptr, nullptr, ServiceCheckMaket},
    {"TEditRightEdit", kObjectRightsRefNo, nullptr, nullptr, EditRight},
    {"TDocumentViewMaketEditor", kMaketsRefNo, nullptr, nullptr, DocumentOfDetails},
    {"TServiceCheckPrinterEditor", kDevicesRefNo, nullptr, nullptr, ServiceCheckPrinter, false, 0, kMulti,
     PrinterRowAttr},
    {"TModifierComboMenuItemProperty", 0, nullptr, UsualMenuItem, nullptr, false, 0, kMulti},
    {"TLinkToExtBaseConfigNoPresetsProperty", 0, nullptr,
     [](TDomainLinkProperty&) { return TExtBaseConfig::StaticClass(); }, ExtBaseNoPreset},
};

// --- narrowed enumerations

template <class T>
bool EveryObject(TvqPropertyEditor& e, bool (*test)(T*)) {
  for (int i = 0; i < e.PropCount; ++i) {
    auto* object = ObjectAs<T>(e.GetComponent(i));
    if (object == nullptr || !test(object)) return false;
  }
  return true;
}

bool McrObjectType(TUserEnumProperty& e, int64_t v) {
  return v != mtScriptHeader ||
         EveryObject<TMcrAlgorithm>(e, [](TMcrAlgorithm* a) { return a->FAlgType == mcrScript70; });
}

// An axis every inspected cube field may take.
bool OlapFieldAxis(TUserEnumProperty& e, int64_t v) {
  for (int i = 0; i < e.PropCount; ++i) {
    auto* field = ObjectAs<Tvq7OlapCubeField>(e.GetComponent(i));
    if (field == nullptr || !field->CanBeOnAxis(static_cast<tdDimAxis>(v))) return false;
  }
  return true;
}

// The modes a cube field may take, by the source of its cube (the first
// field's): a cube of the SQL-query scheme aggregates, computes formulas and
// divides; any other source has no external fields; without either, all.
bool FieldCalculationMode(TUserEnumProperty& e, int64_t v) {
  auto* field = ObjectAs<Tvq7OlapCubeField>(e.GetComponent(0));
  TReferentCollection* cubes = field ? GetCollectionByRefNo(kOlapCubesRefNo, true, false) : nullptr;
  auto* cube = cubes ? cubes->Find<Tvq7OlapCube>(field->GetOwnerCubeIdent()) : nullptr;
  auto* source = cube ? RefItemOf<Tvq7OlapCubeScheme>(kOlapCubeSchemesRefNo, cube->FScheme) : nullptr;
  if (source == nullptr) return true;
  if (source->GetIdent() == kSQLCubeSchemeIdent) return v == fcmAggregate || v == fcmDoFormula || v == fcmDivision;
  return v != fcmExtSource;
}

const TDomainEnumRule kEnumRules[] = {
    {"TSysOriginView", nullptr, true},
    {"TOlapFieldAxisEdit", OlapFieldAxis},
    {"TMCRObjectTypeEdit", McrObjectType},
    {"TCubeSourceTypeProperty", [](TUserEnumProperty&, int64_t v) { return v != cstPRM; }},
    {"TFieldCalculationModeProperty", FieldCalculationMode},
    {"TTradeAffiliationEdit",
     [](TUserEnumProperty&, int64_t v) { return v == gatInherited || v == gatAdded || v == gatRemoved; }},
};

}  // namespace

std::span<const TDomainLinkRule> DomainLinkRules() { return kLinkRules; }
std::span<const TDomainEnumRule> DomainEnumRules() { return kEnumRules; }

const TDomainLinkRule* FindDomainLinkRule(const char* editor) {
  for (const TDomainLinkRule& rule : kLinkRules)
    if (std::strcmp(rule.Editor, editor) == 0) return &rule;
  return nullptr;
}

const TDomainLinkRule* TDomainLinkProperty::Rule() {
  if (!ruleFound_) {
    // A class of its own without a row runs by its nearest ancestor's.
    for (auto cls = EditorClass(); cls != nullptr && rule_ == nullptr; cls = cls->Parent)
      rule_ = FindDomainLinkRule(cls->Name);
    ruleFound_ = true;
  }
  return rule_;
}

int32_t TDomainLinkProperty::GetRefName() {
  const TDomainLinkRule* rule = Rule();
  if (rule != nullptr && rule->TargetOf != nullptr) return rule->TargetOf(*this);
  if (rule != nullptr && rule->RefNo != 0) return rule->RefNo;
  return TRefProperty::GetRefName();
}

TClass TDomainLinkProperty::GetItemClass() {
  const TDomainLinkRule* rule = Rule();
  if (rule != nullptr && rule->ItemClassOf != nullptr) return rule->ItemClassOf(*this);
  return TRefProperty::GetItemClass();
}

bool TDomainLinkProperty::SuitableItem(const TSuitableItemInfo& info) {
  const TDomainLinkRule* rule = Rule();
  if (rule == nullptr || !rule->Replaces) {
    if (!TRefProperty::SuitableItem(info)) return false;
    // The base tests a registered item class only; a rule's own class counts too.
    TClass cls = rule != nullptr && rule->ItemClassOf != nullptr ? rule->ItemClassOf(*this) : nullptr;
    if (cls != nullptr && !info.Item->GetRealClass()->InheritsFrom(cls)) return false;
  } else if (PropCount == 0 || info.Item == nullptr) {
    return false;
  }
  return rule == nullptr || rule->Suitable == nullptr || rule->Suitable(*this, info.Item);
}

bool TDomainLinkProperty::HasAttribute(int attribute) {
  if (const TDomainLinkRule* rule = Rule()) {
    bool answer = false;
    if (rule->AttrOf != nullptr && rule->AttrOf(*this, attribute, answer)) return answer;
    if (rule->AttrOff & AttrBit(attribute)) return false;
    if (rule->AttrOn & AttrBit(attribute)) return true;
  }
  return TRefProperty::HasAttribute(attribute);
}

int32_t TDomainLinkProperty::DefaultValue() {
  const TDomainLinkRule* rule = Rule();
  return rule != nullptr && rule->DefaultOf != nullptr ? rule->DefaultOf(*this) : TRefProperty::DefaultValue();
}

TReferentItem* TDomainLinkProperty::BoundItem() {
  const TDomainLinkRule* rule = Rule();
  const TPropInfo* prop = PropCount > 0 ? GetPropInfo() : nullptr;
  if (rule == nullptr || rule->BoundRefNo == 0 || prop == nullptr || prop->Index == kNoIndex) return nullptr;
  return RefItemOf<TReferentItem>(rule->BoundRefNo, prop->Index);
}

bool TClassificationElementEdit::AllowEmptyValue() {
  auto* classification = ObjectAs<TClassificatorGroup>(BoundItem());
  if (classification != nullptr && classification->GetGroupingRequired() && GetValueAt(0) == 0) return false;
  return TDomainLinkProperty::AllowEmptyValue();
}

void TClassificationElementEdit::AddAffectedObjects(std::vector<TObject*>& objects) {
  if (objects.size() > 1) objects.erase(objects.begin() + 1, objects.end());
}

// The editor window locks and records only the first of the selected schemes.
void TSelectorGroupElementEdit::AddAffectedObjects(std::vector<TObject*>& objects) {
  if (objects.size() > 1) objects.erase(objects.begin() + 1, objects.end());
}

void TClassificationElementEdit::GetEditorKey(std::string& key) {
  TDomainLinkProperty::GetEditorKey(key);
  TReferentItem* classification = BoundItem();
  key += "[" + std::to_string(classification != nullptr ? classification->GetIdent() : 0) + "]";
}

std::string TSelPageParameterEdit::GetAnyValueCaption() { return Translate("[Any value]"); }

bool TDocumentViewMaketEditor::HasAttribute(int attribute) {
  if (attribute == paMultiSelect) {
    TVQ7Document* document = nullptr;
    for (int i = 0; i < PropCount; ++i) {
      auto* detail = ObjectAs<TMaketSchemeDetail>(GetComponent(i));
      TVQ7Document* own = detail != nullptr ? detail->GetDocumentItem() : nullptr;
      if (i > 0 && own != document) return false;
      document = own;
    }
    return true;
  }
  return TDomainLinkProperty::HasAttribute(attribute);
}

bool TModifierComboMenuItemProperty::HasAttribute(int attribute) {
  if (attribute == paValueMissing) {
    auto* modifier = ObjectAs<TModifier>(PropCount > 0 ? GetComponent(0) : nullptr);
    if (modifier == nullptr) return false;
    return ObjectAs<TModiGroupCombo>(modifier->GetMainParent()) != nullptr && modifier->FDish.Value() == 0 &&
           modifier->GetActiveHierarchy();
  }
  return TDomainLinkProperty::HasAttribute(attribute);
}

void TModifierComboMenuItemProperty::SetRefValue(int32_t value) {
  auto* modifier = ObjectAs<TModifier>(PropCount > 0 ? GetComponent(0) : nullptr);
  auto* item = RefItemOf<TVQ7MenuItem>(kMenuItemsRefNo, value);
  if (modifier == nullptr) return TDomainLinkProperty::SetRefValue(value);
  const std::string name = modifier->FName.Value(), alt = modifier->FAltName.Value();
  const std::string itemName = item ? item->FName.Value() : std::string(), itemAlt = item ? item->FAltName.Value() : "";
  bool copyNames = false;
  if (name.empty() && alt.empty()) {
    copyNames = item != nullptr;
  } else if (value == 0 ? alt != itemAlt : name != itemName) {
    const std::string question =
        Format(Translate("Menu Item and Modifier names are different, rename '%s'('%s') to '%s'('%s')?"),
               {name, alt, itemName, itemAlt});
    const int answer = Dialogs().RunModal(&AskModifierRename, question);
    if (answer == mrCancel) RaisePropertyUnchanged();
    copyNames = answer == mrYes;
  }
  TDomainLinkProperty::SetRefValue(value);
  if (copyNames && item != nullptr) {
    modifier->SetName(item->FName);
    modifier->SetAltName(item->FAltName);
  }
}

const TDomainEnumRule* TDomainEnumProperty::Rule() {
  for (auto cls = EditorClass(); cls != nullptr; cls = cls->Parent)
    for (const TDomainEnumRule& rule : kEnumRules)
      if (std::strcmp(rule.Editor, cls->Name) == 0) return &rule;
  return nullptr;
}

bool TDomainEnumProperty::SuitableIndex(int64_t ordinal) {
  if (!TUserEnumProperty::SuitableIndex(ordinal)) return false;
  const TDomainEnumRule* rule = Rule();
  return rule == nullptr || rule->Offers == nullptr || rule->Offers(*this, ordinal);
}

bool TDomainEnumProperty::GetAttribute(int attribute) {
  const TDomainEnumRule* rule = Rule();
  if (rule != nullptr && rule->ReadOnly) return attribute == paReadOnly;
  return TUserEnumProperty::GetAttribute(attribute);
}

void RegisterDomainLinkEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  const TTypeInfo* integer = TypeInfoOf<int32_t>();
  auto reg = [](const TTypeInfo* type, const char* owner, const char* name, TvqPropertyEditorClass editor) {
    TClass cls = owner != nullptr ? GetClass(owner) : nullptr;
    if (owner != nullptr && cls == nullptr) return;
    RegisterPropertyEditor(type, cls, name != nullptr ? name : "", editor);
  };
  reg(integer, "TCurrency", "Discount", TCurrencyDiscountEdit::StaticEditorClass());
  reg(integer, "TSelectorGroup", "DefaultSelector", TDefaultSelectorEdit::StaticEditorClass());
  reg(integer, "TDiscountDetail", "Category", TDiscCategoryEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TSelectorType), "TReferentItem", "SelectorType", TSelectorTypeEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TSelectorType), "TSelectorPanel", "SelectorType", TSelectorTypeEdit::StaticEditorClass());
  reg(TypeInfoOf<TSystemOrigin>(), nullptr, nullptr, TSysOriginView::StaticEditorClass());
  reg(VQ_TYPEINFO(TTaxRuleRate), "TTaxDishRule", nullptr, TTaxDishRuleTaxRateEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TCategoryAffiliation), "TVQ7MenuItem", nullptr, TClassificationElementEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TDosingDeviceAssign), nullptr, nullptr, TDosingDeviceEditor::StaticEditorClass());
  for (const char* owner : {"TParameter", "TParameterException"})
    reg(integer, owner, "RefValue", TParameterIntegerEdit::StaticEditorClass());
  reg(integer, "TModiSchemeDetail", "DefaultModifier", TDefaultModifierEdit::StaticEditorClass());
  reg(integer, "TPriceFormula", "Filter", TFormulaFilterEdit::StaticEditorClass());
  reg(integer, "TMcrAlgorithm", "ObjID", TMcrObjectEdit::StaticEditorClass());
  reg(integer, "TSelector", "RefParameter", TSelPageParameterEdit::StaticEditorClass());
  reg(TypeInfoOf<TCubeSourceType>(), "TVQReportServer", nullptr, TCubeSourceTypeProperty::StaticEditorClass());
  reg(integer, "TVQ7FunctionKey", "EOperation", TEOperationEdit::StaticEditorClass());
  for (const char* owner : {"TVQ7FunctionKey", "TxFormat"})
    reg(integer, owner, "Operation", TFOperationEdit::StaticEditorClass());
  reg(integer, "TCurrency", "McrAlgorithm", TCurrencyMcrAlgorithmEdit::StaticEditorClass());
  reg(integer, "TDiscount", "McrAlgorithm", TDiscountMcrAlgorithmEdit::StaticEditorClass());
  reg(TypeInfoOf<TMcrObjectType>(), "TMcrAlgorithm", "ObjType", TMCRObjectTypeEdit::StaticEditorClass());
  reg(TypeInfoOf<tdDimAxis>(), "Tvq7OlapCubeField", nullptr, TOlapFieldAxisEdit::StaticEditorClass());
  reg(TypeInfoOf<TFieldCalculationMode>(), "Tvq7OlapCubeField", nullptr,
      TFieldCalculationModeProperty::StaticEditorClass());
  reg(integer, "TServiceCheck", "Maket", TServiceCheckMaketProperty::StaticEditorClass());
  reg(integer, "TRestrictedReferentItem", "EditRight", TEditRightEdit::StaticEditorClass());
  reg(integer, "TMaketSchemeDetail", "XMLMaket", TDocumentViewMaketEditor::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToVQ7MenuItemUsual), "TModifier", "Dish", TModifierComboMenuItemProperty::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToPrinterDevice4ServChck), "TServiceCheck", nullptr,
      TServiceCheckPrinterEditor::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToExtBaseConfigNoPresets), nullptr, nullptr,
      TLinkToExtBaseConfigNoPresetsProperty::StaticEditorClass());
  RegisterPropertyEditor(VQ_TYPEINFO(TLinkToPriceTypeUsual), nullptr, "",
                         TPriceTypeParentProperty::StaticEditorClass());
  // Bound by a published property's own type.
  auto regProp = [](const char* owner, const char* typeOwner, const char* name, TvqPropertyEditorClass editor) {
    TClass cls = GetClass(owner), typeCls = GetClass(typeOwner);
    const TPropInfo* prop = typeCls != nullptr ? typeCls->FindProperty(name) : nullptr;
    if (cls != nullptr && prop != nullptr) RegisterPropertyEditor(prop->PropType, cls, name, editor);
  };
  reg(VQ_TYPEINFO(TLinkToServingPosition), nullptr, nullptr, tServingPositionPropEditor::StaticEditorClass());
  regProp("TParameter", "TParameter", "AccessLevel", TAccessPrivilegeEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TLinkToDiscountInComposition), nullptr, nullptr, TCompDiscountEdit::StaticEditorClass());
  regProp("TReferentItem", "TCurrency", "RateClass", TRateClassProperty::StaticEditorClass());
  regProp("TFilter", "TFilter", "Filter_Table", TFilterTableProperty::StaticEditorClass());
  regProp("TVQ7Device", "TVQ7Device", "Station", TDeviceStationProperty::StaticEditorClass());
  reg(VQ_TYPEINFO(TxsSQLList), nullptr, nullptr, TxsSqlQueryEditor::StaticEditorClass());
  regProp("TVQ7MenuItem", "TVQ7MenuItem", "RecommendedMenuItems", TRecommendedMenuItemsProperty::StaticEditorClass());
  RegisterSmallDomainEditors();
  RegisterLinkListEditors();
  RegisterAccountEditors();
  RegisterDesignEditors();
  RegisterDialogEditors();
  RegisterLongSetEditors();
  RegisterSubRowEditors();
  RegisterValueEditors();
  RegisterLargeImageEditors();
  reg(TypeInfoOf<TAffiliationType>(), nullptr, nullptr, TTradeGroupAffiliationProperty::StaticEditorClass());
  reg(VQ_TYPEINFO(TFormAssignment), "TFormScheme", nullptr, TFormSchemeAssignmentEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TSelectorGroupAffiliation), "TFormScheme", nullptr, TSelectorGroupElementEdit::StaticEditorClass());
  reg(VQ_TYPEINFO(TMaketSelectorAssign), "TReferentItem", nullptr, TMaketSelectorAssignProperty::StaticEditorClass());
  RegisterSmallEditProperties();
  RegisterEnumLinkEditors();
  RegisterItemPropEnumerators();
  RegisterTaxGroupEditors();
}

}  // namespace vq
