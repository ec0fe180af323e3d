#include "inspector/editors/valueeditors.h"

#include <climits>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/dictcharsets.h"
#include "core/text/localize.h"
#include "domain/halls/halls.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/codes.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/currencies.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/access.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/dosing.h"
#include "domain/stations/stations.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/valuerows.h"
#include "kernel/programcontext.h"
#include "refs/items/classif.h"
#include "refs/items/copychildren.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/dialogs.h"

namespace vq {

tErrorDescr eNetNameCharacters{.Code = 5066,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Property %s can not contain any of the following characters: %s"};

namespace {

constexpr int32_t kNoHour = 255;
constexpr std::size_t kNetBiosNameLength = 16;
constexpr int32_t kNameActionParameter = 80;
constexpr const char* kMasked = "********";

enum TNameAction { naRename = 0, naCopy = 1, naUndo = 2 };

TParameter* ParameterOf(TObject* object) {
  if (auto* p = dynamic_cast<TParameter*>(object)) return p;
  if (auto* e = dynamic_cast<TParameterException*>(object)) return e->GetParameter();
  return nullptr;
}

}  // namespace

void TFixedHourProperty::GetValueText(std::string& text) {
  const int64_t hour = GetValueAsInt64();
  text = hour >= 0 && hour <= 24 ? std::to_string(hour) : std::string();
}

void TFixedHourProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  if (text.empty()) {
    SetValueAsInt64(kNoHour);
    return;
  }
  const int64_t hour = StrToInt(text);  // a non-number raises the conversion error
  if (hour < 0 || hour > 24) throw EvqPropertyError(Format(Translate("Invalid Hour value %s"), {text}));
  SetValueAsInt64(hour);
}

void TMCRDeviceIdentPropertyEditor::GetValueText(std::string& text) {
  const int64_t ident = GetValueAsInt64();
  text = ident == 0 ? Translate("Accept any") : std::to_string(ident);
}

bool TvqIntegerNonZeroProperty::IsValueEmpty() { return AllEqual() && GetValueAsInt64() == 0; }

void TNetworkNameProperty::internalSetValue(const std::string& value) {
  TObject* first = PropCount > 0 ? GetComponent(0) : nullptr;
  if (first != nullptr && !IsItemDeleted(first) && value.find(':') != std::string::npos)
    ProcessErrorDescr(eNetNameCharacters, {TVarRec(Name()), TVarRec(std::string("':'"))});
  TvqStringProperty::internalSetValue(value);
  if (Trim(value).size() > kNetBiosNameLength)
    NetworkNameNoticeHook(Translate("Network names longer than 16 symbols are not supported by NetBIOS protocol."));
}

// --- names and codes

int DefaultAskItemNameAction(const std::string& question) {
  return QueryDlgEx(question, mtConfirmation, {Translate("Rename"), Translate("Create Copy"), Translate("Undo")}, 0,
                    naUndo);
}

TReferentItem* DefaultCopyRenamedItem(TReferentItem* item, const std::function<void(TReferentItem*)>& adjust) {
  TCopyWithChildren steps;
  steps.Adjust = [&](TReferentItem* copy, TReferentItem*) { adjust(copy); };
  return CopyItemWithChildren(item, {}, steps);
}

bool TItemMNameEdit::GetAttribute(int attribute) {
  if (attribute == paMultiSelect && GetParamBool(81, false)) return false;
  return TvqStringProperty::GetAttribute(attribute);
}

void TItemMNameEdit::internalSetValue(const std::string& value) {
  auto* first = dynamic_cast<TReferentItem*>(GetComponent(0));
  int action = naRename;
  if (first != nullptr && !first->HasFlag(TReferentItem::rfNew))
    action = GetParameterShortValue(kNameActionParameter, naRename);
  if (action == naUndo)
    action = Dialogs().RunModal(&DefaultAskItemNameAction,
                                Translate("What kind of action do you want to perform with selected items?"));
  if (action == naRename) {
    TvqStringProperty::internalSetValue(value);
    return;
  }
  if (action == naCopy) {
    const TPropInfo* prop = GetPropInfo();
    const std::string name = Trim(value);
    for (int i = 0; i < PropCount; ++i) {
      auto* item = dynamic_cast<TReferentItem*>(GetComponent(i));
      if (item == nullptr) continue;
      if (item->IsEditing()) item->Cancel();
      auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
      TCustomNamedClassifierItem* parent = named != nullptr ? named->GetMainParent() : nullptr;
      DefaultCopyRenamedItem(item, [&](TReferentItem* copy) {
        SetStrProp(copy, prop, name);
        // The copy stays beside its original under the main parent.
        if (parent != nullptr && !parent->HasChildIntf(copy))
          parent->AddChild(copy, copy->GetCollection() == parent->GetCollection() ? 0 : 1);
      });
    }
  }
  // The originals keep their names (a copy or an undo).
  throw EPropertyUnchanged();
}

bool TItemRefCodeEdit::GetAttribute(int attribute) {
  return attribute != paMultiSelect && TvqIntegerProperty::GetAttribute(attribute);
}

void TItemRefCodeEdit::internalSetValue(const std::string& value) {
  int32_t code = int32_t(StrToInt(Trim(value)));  // a non-number raises the conversion error
  auto* item = dynamic_cast<TReferentItem*>(GetComponent(0));
  TReferentCollection* collection = item != nullptr ? item->GetCollection() : nullptr;
  if (collection != nullptr) {
    const std::string prop = GetPropInfo()->Name;
    const TUsedCodes used = CodeController().UsedCodes(collection->GetRefID(), prop, code, code, item);
    if (!used.empty() && used.front().second != nullptr) {
      TReferentItem* other = used.front().second;
      const std::string question =
          Format(Translate("Code %d is already assigned to item '%s' (%s). Replace with valid code?"),
                 {TVarRec(code), TVarRec(other->GetItemName()), TVarRec(Translate(other->GetClassCaption()))});
      if (!Dialogs().AskYesNo(question)) throw EPropertyUnchanged();
      code = CodeController().NextFreeCode(collection->GetRefID(), prop, 0, item, {});
    }
  }
  SetValueAsInt64(code);
}

// --- prices and money

bool TPriceConstProperty::GetAttribute(int attribute) {
  if (attribute == paReadOnly) {
    auto* formula = dynamic_cast<TPriceFormula*>(GetComponent(0));
    return formula == nullptr || formula->GetCalcType() != pfctConsts || TMoneyProperty::GetAttribute(attribute);
  }
  return TMoneyProperty::GetAttribute(attribute);
}

void TPriceConstProperty::GetValueText(std::string& text) {
  if (GetValueAsInt64() == kNoPrice)
    text = Translate("[Not specified]");
  else
    TMoneyProperty::GetValueText(text);
}

void TPriceConstProperty::internalSetValue(const std::string& value) {
  if (Trim(value).empty())
    SetValueAsInt64(kNoPrice);
  else
    TMoneyProperty::internalSetValue(value);
}

bool TvqABSMoneyNonZeroProperty::IsValueEmpty() { return AllEqual() && GetValueAsInt64() == 0; }

// --- parameters

bool TParameterStringValue::AnyPassword() {
  for (int i = 0; i < PropCount; ++i)
    if (TParameter* p = ParameterOf(GetComponent(i)); p != nullptr && p->FFlags.Contains(pfPassword)) return true;
  return false;
}

bool TParameterStringValue::GetAttribute(int attribute) {
  if (attribute == paMultiSelect && AnyPassword()) return false;
  return TvqStringProperty::GetAttribute(attribute);
}

void TParameterStringValue::GetValueText(std::string& text) {
  if (AnyPassword())
    text = kMasked;
  else
    TvqStringProperty::GetValueText(text);
}

const TTypeInfo* TParameterEnumEdit::EnumType() {
  TParameter* p = ParameterOf(GetComponent(0));
  return FindEnumTypeInfo(p != nullptr ? p->FEnumType.Value() : std::string());
}

bool TParameterEnumEdit::GetAttribute(int attribute) {
  return attribute == paValueList || attribute == paMultiSelect || attribute == paRevertable;
}

bool TParameterEnumEdit::AllEqual() {
  for (int i = 1; i < PropCount; ++i)
    if (GetOrdValueAt(i) != GetOrdValue()) return false;
  return true;
}

void TParameterEnumEdit::GetValueText(std::string& text) { text = GetEnumName(EnumType(), GetOrdValue()); }

void TParameterEnumEdit::GetValues(const TvqGetValueProc& proc) {
  const TTypeInfo* type = EnumType();
  int64_t lo = type->MinValue, hi = type->MaxValue;
  if (TParameter* p = ParameterOf(GetComponent(0)); p != nullptr && (p->FMinValue != 0 || p->FMaxValue != 0)) {
    lo = std::max<int64_t>(lo, p->FMinValue);
    hi = std::min<int64_t>(hi, p->FMaxValue);
  }
  for (int64_t v = lo; v <= hi; ++v) proc(GetEnumName(type, v), nullptr);
}

void TParameterEnumEdit::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  int64_t found = -1;
  GetValues([&](const std::string& name, TObject*) {
    if (found < 0 && SameText(name, text)) found = GetEnumValue(EnumType(), name);
  });
  if (found < 0) {
    int64_t number = 0;
    if (!TryStrToInt64(text, number)) throw EvqPropertyError(Format(Translate("Invalid property value: %s"), {text}));
    found = number;
  }
  SetOrdValue(found);
}

// --- read-only views

void TRootTableView::GetValueText(std::string& text) {
  TReferentItem* table = FindItemByRefNo(kCheckTablesRefNo, int32_t(GetOrdValue()), false);
  // The missing table's text stands among data texts: it is in the data language.
  text = table != nullptr ? table->GetItemName()
                          : TranslateByDataLanguageDictionary("Unknown Table", IsAltLanguageActive());
}

void TDosingDeviceLst::GetValueText(std::string& text) {
  text.clear();
  for (int i = 0; i < PropCount; ++i) {
    auto* doser = dynamic_cast<TDosingDevice*>(GetComponent(i));
    if (doser == nullptr) continue;
    TDosingDeviceAssigns* assigns = doser->GetDosingDeviceAssigns();
    for (int32_t k = 0; k < assigns->GetCount(); ++k) {
      const int32_t ident = assigns->GetItem(k)->GetIdent();
      auto* dish = dynamic_cast<TCustomNamedClassifierItem*>(FindItemByRefNo(kMenuItemsRefNo, ident, false));
      if (dish == nullptr) continue;
      if (!text.empty()) text += ", ";
      text += std::to_string(dish->GetCode()) + " " + dish->GetItemName();
    }
  }
}

void RegisterValueEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  auto reg = [](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TPropInfo* p = cls->FindProperty(name)) RegisterPropertyEditor(p->PropType, cls, name, editor);
  };
  RegisterValueRowEditors();
  reg(TCashGroup::StaticClass(), "NetName", TNetworkNameProperty::StaticEditorClass());
  reg(TCashStation::StaticClass(), "NetName", TNetworkNameProperty::StaticEditorClass());
  reg(TMcrAlgorithm::StaticClass(), "MCRDeviceIdent", TMCRDeviceIdentPropertyEditor::StaticEditorClass());
  reg(Tvq7Table::StaticClass(), "Name", TItemMNameEdit::StaticEditorClass());
  // ExtCode is published by the descendants only; the row binds by name.
  const TTypeInfo* integer = TypeInfoOf<int32_t>();
  RegisterPropertyEditor(integer, TCustomNamedClassifierItem::StaticClass(), "Code",
                         TItemRefCodeEdit::StaticEditorClass());
  RegisterPropertyEditor(integer, TCustomNamedClassifierItem::StaticClass(), "ExtCode",
                         TItemExtCodeEdit::StaticEditorClass());
  reg(Tvq7OlapCube::StaticClass(), "FixedHour", TFixedHourProperty::StaticEditorClass());
  reg(TPriceFormula::StaticClass(), "Fixed", TPriceConstProperty::StaticEditorClass());
  reg(TCurrencyFaceValue::StaticClass(), "FaceValue", TvqABSMoneyNonZeroProperty::StaticEditorClass());
  reg(TParameter::StaticClass(), "StringValue", TParameterStringValue::StaticEditorClass());
  reg(TParameter::StaticClass(), "EnumValue", TParameterEnumEdit::StaticEditorClass());
  reg(TParameterException::StaticClass(), "EnumValue", TParameterEnumEdit::StaticEditorClass());
  reg(Tvq7OlapCubeScheme::StaticClass(), "RootTable", TRootTableView::StaticEditorClass());
  reg(TDosingDevice::StaticClass(), "DosingDeviceAssigns", TDosingDeviceLst::StaticEditorClass());
  reg(Tvq7Table::StaticClass(), "MaxGuests", TvqIntegerNonZeroProperty::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<tFiscRegPrintFlags>(), nullptr, "",
                         TFiscRegPrintFlagsPropertyEditor::StaticEditorClass());
}

}  // namespace vq
