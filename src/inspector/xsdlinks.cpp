#include "inspector/xsdlinks.h"

#include <mutex>

#include "domain/classinfos.h"
#include "domain/namedclassifier.h"
#include "inspector/xsdeditors.h"
#include "inspector/xsdsettings.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refs/specialitems.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

int32_t TXSDvqLinkToSomeItemEditor::LinkedRefNo() {
  auto* attributes = PropCount > 0 ? dynamic_cast<IPropertyAttributes*>(GetComponent(0)) : nullptr;
  if (attributes == nullptr || GetPropInfo() == nullptr) return 0;
  TStringList lines;
  if (!attributes->GetPropertyAttributes(GetPropInfo()->Name, lines)) return 0;
  const int at = lines.IndexOfName("vqeditor:linkitemtype");
  if (at < 0) return 0;
  auto* info = ObjectAs<TClassInfoItem>(static_cast<TObject*>(FindItemWithFilterByRefNo(
      kClassInfosRefNo, MakeItemFilter<TFindByGUID>(false, {TVarRec(lines.ValueFromIndex(at))}).Get())));
  try {
    return info ? info->GetRefNo() : 0;
  } catch (const Exception&) {
    return 0;
  }
}

TClass TXSDvqLinkToSomeItemEditor::GetItemClass() {
  const int32_t refNo = LinkedRefNo();
  TReferentCollection* c = refNo > 0 ? CollectionByRefNo(refNo) : nullptr;
  return c ? c->GetItemClass() : nullptr;
}

int32_t TXSDvqLinkToSomeItemEditor::GetRefName() {
  const int32_t refNo = LinkedRefNo();
  return refNo > 0 ? refNo : TRefProperty::GetRefName();
}

int32_t TXSDvqLinkToSomeItemEditor::GetValueAt(int index) {
  const int32_t refNo = LinkedRefNo();
  return refNo > 0 ? LinkDataToItemID(refNo, GetStrValueAt(index)) : 0;
}

void TXSDvqLinkToSomeItemEditor::SetRefValue(int32_t value) {
  const int32_t refNo = LinkedRefNo();
  SetStrValue(value == 0 || refNo <= 0 ? std::string() : ItemIDToLinkData(refNo, value));
}

int32_t TXSDvqLinkToSomeItemEditor::LinkDataToItemID(int32_t, const std::string&) {
  throw EXSDvqLinkToSomeItemExceptions("TXSDvqLinkToSomeItemEditor.linkDataToItemID: no code");
}

std::string TXSDvqLinkToSomeItemEditor::ItemIDToLinkData(int32_t, int32_t) {
  throw EXSDvqLinkToSomeItemExceptions("TXSDvqLinkToSomeItemEditor.itemIDToLinkData: no code");
}

// ---- GUID

int32_t TXSDvqLinkToGUIDEditor::LinkDataToItemID(int32_t refNo, const std::string& text) {
  if (Trim(text).empty()) return 0;
  TReferentItem* item =
      FindItemWithFilterByRefNo(refNo, MakeItemFilter<TFindByGUID>(false, {TVarRec(Trim(text))}).Get());
  return item ? item->GetIdent() : 0;
}

std::string TXSDvqLinkToGUIDEditor::ItemIDToLinkData(int32_t refNo, int32_t ident) {
  return FindItemByRefNo(refNo, ident, true)->GetGUIDStringIfStored();
}

// ---- code

namespace {

const TPropInfo* CodeProperty(TReferentItem* item) {
  return dynamic_cast<TCustomNamedClassifierItem*>(item) ? item->ClassType()->FindProperty("Code") : nullptr;
}

}  // namespace

int32_t TXSDvqLinkToCodeEditor::LinkDataToItemID(int32_t refNo, const std::string& text) {
  int64_t code = 0;
  if (!TryStrToInt64(Trim(text), code) || code == 0) return 0;
  TReferentCollection* c = CollectionByRefNo(refNo);
  for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) {
    auto* item = ObjectAs<TReferentItem>(static_cast<TObject*>(c->GetItem(i)));
    const TPropInfo* prop = item && item->GetIdent() != 0 ? CodeProperty(item) : nullptr;
    if (prop == nullptr || GetOrdProp(item, prop) != code) continue;
    // Only items in an active hierarchy (items without one: not deleted).
    auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
    if (named != nullptr && (named->GetParentRefNo() != 0 ? !named->IsEffectivelyActive() : named->IsDeleted()))
      continue;
    return item->GetIdent();
  }
  return 0;
}

std::string TXSDvqLinkToCodeEditor::ItemIDToLinkData(int32_t refNo, int32_t ident) {
  TReferentItem* item = FindItemByRefNo(refNo, ident, false);
  if (item == nullptr) return {};
  const TPropInfo* prop = CodeProperty(item);
  if (prop == nullptr)
    throw EXSDvqLinkToSomeItemExceptions(Format("Item %S contains no property 'Code'", {item->GetCaption(false)}));
  return IntToStr(GetOrdProp(item, prop));
}

// ---- ident

int32_t TXSDvqLinkToSIFREditor::LinkDataToItemID(int32_t, const std::string& text) {
  int64_t ident = 0;
  return TryStrToInt64(Trim(text), ident) && ident >= INT32_MIN && ident <= INT32_MAX ? int32_t(ident) : 0;
}

std::string TXSDvqLinkToSIFREditor::ItemIDToLinkData(int32_t, int32_t ident) { return IntToStr(ident); }

void RegisterXsdLinkEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterXsdEditorClass(TXSDvqLinkToGUIDEditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqLinkToCodeEditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqLinkToSIFREditor::StaticEditorClass());
  });
}

}  // namespace vq
