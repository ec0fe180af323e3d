#include "inspector/valueeditors.h"

#include "core/errors.h"
#include "core/localize.h"
#include "domain/access.h"
#include "domain/cardreaders.h"
#include "domain/namedclassifier.h"
#include "domain/parameters.h"
#include "domain/stations.h"
#include "inspector/propreg.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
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
constexpr int32_t kParamNameAction = 80;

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

int DefaultAskNameAction() {
  return QueryDlgEx(Translate("What kind of action do you want to perform with selected items?"), mtConfirmation,
                    {Translate("Rename"), Translate("Create Copy"), Translate("Undo")}, 0, 2);
}

void DefaultCopyItemNamed(TObject* object, const std::string& name) {
  auto* item = ObjectAs<TReferentItem>(object);
  if (item == nullptr || item->GetCollection() == nullptr) return;
  if (item->IsEditing()) item->Cancel(0);
  TReferentItem* copy = item->GetCollection()->PasteItem(item, 0);
  if (const TPropInfo* p = copy->ClassType()->FindProperty("Name")) SetStrProp(copy, p, name);
  copy->Post();
}

bool TItemMNameEdit::GetAttribute(int attribute) {
  if (attribute == paMultiSelect && GetParamBool(81, false)) return false;
  return TvqStringProperty::GetAttribute(attribute);
}

void TItemMNameEdit::internalSetValue(const std::string& value) {
  auto* first = ObjectAs<TReferentItem>(PropCount > 0 ? GetComponent(0) : nullptr);
  int action = 0;
  if (first != nullptr && !first->HasFlag(TReferentItem::rfNew)) {
    action = GetParameterShortValue(kParamNameAction, 0);
    if (action == 2) action = AskNameActionHook();
  }
  if (action == 0) {
    TvqStringProperty::internalSetValue(value);
    return;
  }
  if (action == 1)
    for (int i = 0; i < PropCount; ++i) CopyItemNamedHook(GetComponent(i), value);
  RaisePropertyUnchanged();
}

void RegisterValueEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  auto reg = [](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TPropInfo* p = cls->FindProperty(name)) RegisterPropertyEditor(p->PropType, cls, name, editor);
  };
  reg(TCashGroup::StaticClass(), "NetName", TNetworkNameProperty::StaticEditorClass());
  reg(TCashStation::StaticClass(), "NetName", TNetworkNameProperty::StaticEditorClass());
  reg(TMcrAlgorithm::StaticClass(), "MCRDeviceIdent", TMCRDeviceIdentPropertyEditor::StaticEditorClass());
  for (const char* name : {"Name", "AltName"})
    reg(TCustomNamedClassifierItem::StaticClass(), name, TItemMNameEdit::StaticEditorClass());
}

}  // namespace vq
