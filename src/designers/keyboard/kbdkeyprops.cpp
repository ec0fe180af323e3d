#include "designers/keyboard/kbdkeyprops.h"

#include <mutex>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/halls/keyboards.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int kDigits = 10;

std::string DigitWord() {
  std::string word;
  TranslateCurDataText("Digit", word);
  return word.empty() ? std::string("Digit") : word;
}

// The entry texts of the value list start with a flags character.
std::string WithoutFlags(const std::string& value) {
  size_t start = 0;
  while (start < value.size() && static_cast<unsigned char>(value[start]) < 0x20) ++start;
  return value.substr(start);
}

std::string JoinNames(const std::string& first, const std::string& second) {
  if (second.empty()) return first;
  return first.empty() ? second : first + " - " + second;
}

std::function<std::string()>& StartFolder() {
  static std::function<std::string()> folder = [] { return std::string("."); };
  return folder;
}

}  // namespace

std::string KbdLayoutStartFolder() { return StartFolder()(); }

std::string KbdSpecialText(int32_t code) {
  if (code == kKbdSpecialAlt) return "ALT";
  if (code == kKbdSpecialDoubleZero) return "00";
  if (code >= kKbdSpecialDigit0 && code < kKbdSpecialDigit0 + kDigits)
    return std::string(1, char('0' + (code - kKbdSpecialDigit0)));
  return {};
}

int32_t KbdSpecialCode(int tag) {
  if (tag >= 0 && tag < kDigits) return kKbdSpecialDigit0 + tag;
  return tag == kKbdSpecialAltTag ? kKbdSpecialAlt : 0;
}

std::string KbdSpecialShownText(int32_t code) {
  const std::string text = KbdSpecialText(code);
  if (text.empty() || code == kKbdSpecialAlt) return text;
  return DigitWord() + " " + text;
}

int32_t KbdSpecialCodeOfText(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (SameText(trimmed, "ALT")) return kKbdSpecialAlt;
  const std::string prefix = DigitWord() + " ";
  if (trimmed.size() == prefix.size() + 1 && trimmed.compare(0, prefix.size(), prefix) == 0) {
    const char digit = trimmed.back();
    if (digit >= '0' && digit <= '9') return kKbdSpecialDigit0 + (digit - '0');
  }
  return 0;
}

void SetKeyNames(TKbdLayoutKey* key) {
  if (key == nullptr) return;
  TReferentItem* main = key->GetObjectItem();
  TReferentItem* alternative = key->GetAltObjectItem();
  std::string name = main ? main->GetCaption(false) : std::string();
  std::string altName = main ? main->GetCaption(true) : std::string();
  if (alternative != nullptr) {
    name = JoinNames(name, alternative->GetCaption(false));
    altName = JoinNames(altName, alternative->GetCaption(true));
  }
  key->SetName(dynstr040(name));
  key->SetAltName(dynstr040(altName));
}

const void* TradeObjKindEditorForm(TTradeObj kind) {
  const char* className = TradeObjItemClassName(kind);
  if (className == nullptr || *className == 0) return nullptr;
  TClass cls = FindClass(className);
  return cls != nullptr ? RefEditFormForClassHook(cls) : nullptr;
}

// --- TKeyObjectEdit

TTradeObj TKeyObjectEdit::Kind() {
  auto* key = PropCount > 0 ? ObjectAs<TKbdLayoutKey>(GetComponent(0)) : nullptr;
  if (key == nullptr) return toNone;
  const TPropInfo* prop = GetPropInfo();
  const bool alternative = prop != nullptr && SameText(prop->Name, "AltObjectSifr");
  return alternative ? key->FAltTradeObject : key->FTradeObject;
}

int32_t TKeyObjectEdit::GetRefName() { return TradeObjRefNo(Kind()); }

const void* TKeyObjectEdit::GetEditFormClass() { return TradeObjKindEditorForm(Kind()); }

bool TKeyObjectEdit::GetAttribute(int attribute) {
  switch (attribute) {
    case paValueList:
    case paSortList:
    case paRevertable:
      return true;
    case paDialog:
      return TRefProperty::GetAttribute(attribute);
    default:
      return false;
  }
}

void TKeyObjectEdit::GetValue(std::string& value) {
  if (Kind() != toNone) {
    TRefProperty::GetValue(value);
    return;
  }
  value = KbdSpecialShownText(GetValueAt(0));
}

void TKeyObjectEdit::GetValues(const TvqGetValueProc& proc) {
  if (Kind() != toNone) {
    TRefProperty::GetValues(proc);
    return;
  }
  const std::string none = FlagsChar(nullptr);
  proc(none, nullptr);
  proc(none + "ALT", nullptr);
  for (int digit = 0; digit < kDigits; ++digit) proc(none + KbdSpecialShownText(KbdSpecialCode(digit)), nullptr);
}

void TKeyObjectEdit::internalSetValue(const std::string& value) {
  if (Kind() != toNone) {
    TRefProperty::internalSetValue(value);
    return;
  }
  SetRefValue(KbdSpecialCodeOfText(WithoutFlags(value)));
}

void TKeyObjectEdit::SetRefValue(int32_t value) {
  TRefProperty::SetRefValue(value);
  for (int i = 0; i < PropCount; ++i) {
    auto* key = ObjectAs<TKbdLayoutKey>(GetComponent(i));
    if (key == nullptr) continue;
    if (key->GetKeyFlag(kbdfOwnCaption) &&
        Dialogs().AskYesNo(
            Format(Translate("Do you want to save current name of key: '%s'?"), {TVarRec(key->FName.Value())})))
      continue;
    if (Kind() != toNone) {
      SetKeyNames(key);
    } else {
      const std::string text = KbdSpecialText(value);
      key->SetName(dynstr040(text));
      key->SetAltName(dynstr040(text));
    }
    key->SetKeyFlag(kbdfOwnCaption, false);
  }
}

// --- TKeyTradeObjEdit

bool TKeyTradeObjEdit::SuitableIndex(std::int64_t ordinal) {
  if (!TUserEnumProperty::SuitableIndex(ordinal)) return false;
  const auto kind = static_cast<TTradeObj>(ordinal);
  return kind == toNone || (TradeObjKindEditorForm(kind) != nullptr && TradeObjRefNo(kind) > 0);
}

void RegisterKbdKeyEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddNotTranslatedProperty("TfmLayout", "Caption");
    TClass key = TKbdLayoutKey::StaticClass();
    for (const auto& [prop, check] : {std::pair{"Name", "UseOwnCaption"},
                                      {"AltName", "UseOwnCaption"},
                                      {"VisualType_Image", "UseOwnImage"},
                                      {"VisualType_BColor", "UseOwnBColor"},
                                      {"VisualType_TextColor", "UseOwnTextColor"},
                                      {"MainChar", "UseMainChar"},
                                      {"AltChar", "UseAltChar"}})
      registerCheckedProperty(key, prop, check);
    for (const char* name : {"ObjectSifr", "AltObjectSifr"})
      if (const TPropInfo* prop = key->FindProperty(name))
        RegisterPropertyEditor(prop->PropType, key, name, TKeyObjectEdit::StaticEditorClass());
    for (const char* name : {"TradeObject", "AltTradeObject"})
      if (const TPropInfo* prop = key->FindProperty(name))
        RegisterPropertyEditor(prop->PropType, key, name, TKeyTradeObjEdit::StaticEditorClass());
  });
}

// --- TPropEditKBDLayoutKeys

bool TPropEditKBDLayoutKeys::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paActsWhenReadOnly;
}

void TPropEditKBDLayoutKeys::GetValueText(std::string& text) { text = Translate("[Double-Click to Open]"); }

void TPropEditKBDLayoutKeys::ButtonClick(TEditInfo&) { Edit(true); }

void TPropEditKBDLayoutKeys::Edit(bool) {
  auto* inspected = PropCount > 0 ? ObjectAs<TKbdLayout>(GetComponent(0)) : nullptr;
  if (inspected == nullptr) RaisePropertyUnchanged();
  // The editor works on the collection's item, not on an editing copy of it.
  TReferentCollection* layouts = CollectionByRefNo(kKbdLayoutsRefNo);
  auto* layout = layouts != nullptr ? layouts->Find<TKbdLayout>(inspected->GetIdent()) : nullptr;
  OpenKbdLayoutEditor(layout != nullptr ? layout : inspected);
  RaisePropertyUnchanged();
}

void InstallKeyboardLayoutEditor(std::function<std::string()> startFolder) {
  StartFolder() = std::move(startFolder);
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterKbdKeyEditors();
    if (const TPropInfo* prop = TKbdLayout::StaticClass()->FindProperty("Keys"))
      RegisterPropertyEditor(prop->PropType, TKbdLayout::StaticClass(), "Keys",
                             TPropEditKBDLayoutKeys::StaticEditorClass());
  });
}

}  // namespace vq
