#include "inspector/xsd/xsdlinks.h"

#include <pugixml.hpp>

#include <mutex>
#include <sstream>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/model/namedclassifier.h"
#include "inspector/xsd/xsdeditors.h"
#include "inspector/xsd/xsdsettings.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/items/specialitems.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The collection of the class info that vqeditor:linkitemtype names; 0 when unknown.
int32_t XsdLinkedRefNo(TvqPropertyEditor& editor) {
  auto* attributes = editor.PropCount > 0 ? dynamic_cast<IPropertyAttributes*>(editor.GetComponent(0)) : nullptr;
  if (attributes == nullptr || editor.GetPropInfo() == nullptr) return 0;
  TStringList lines;
  if (!attributes->GetPropertyAttributes(editor.GetPropInfo()->Name, lines)) return 0;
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

}  // namespace

int32_t TXSDvqLinkToSomeItemEditor::LinkedRefNo() { return XsdLinkedRefNo(*this); }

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

TReferentItem* ItemByCode(int32_t refNo, const std::string& text) {
  int64_t code = 0;
  if (!TryStrToInt64(Trim(text), code) || code == 0) return nullptr;
  TReferentCollection* c = CollectionByRefNo(refNo);
  for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) {
    auto* item = ObjectAs<TReferentItem>(static_cast<TObject*>(c->GetItem(i)));
    const TPropInfo* prop = item && item->GetIdent() != 0 ? CodeProperty(item) : nullptr;
    if (prop == nullptr || GetOrdProp(item, prop) != code) continue;
    // Only items in an active hierarchy (items without one: not deleted).
    auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
    if (named != nullptr && (named->GetParentRefNo() != 0 ? !named->IsEffectivelyActive() : named->IsDeleted()))
      continue;
    return item;
  }
  return nullptr;
}

std::string CodeText(TReferentItem* item) {
  const TPropInfo* prop = CodeProperty(item);
  if (prop == nullptr)
    throw EXSDvqLinkToSomeItemExceptions(Format("Item %S contains no property 'Code'", {item->GetCaption(false)}));
  return IntToStr(GetOrdProp(item, prop));
}

}  // namespace

int32_t TXSDvqLinkToCodeEditor::LinkDataToItemID(int32_t refNo, const std::string& text) {
  TReferentItem* item = ItemByCode(refNo, text);
  return item ? item->GetIdent() : 0;
}

std::string TXSDvqLinkToCodeEditor::ItemIDToLinkData(int32_t refNo, int32_t ident) {
  TReferentItem* item = FindItemByRefNo(refNo, ident, false);
  return item ? CodeText(item) : std::string();
}

// ---- ident

int32_t TXSDvqLinkToSIFREditor::LinkDataToItemID(int32_t, const std::string& text) {
  int64_t ident = 0;
  return TryStrToInt64(Trim(text), ident) && ident >= INT32_MIN && ident <= INT32_MAX ? int32_t(ident) : 0;
}

std::string TXSDvqLinkToSIFREditor::ItemIDToLinkData(int32_t, int32_t ident) { return IntToStr(ident); }

// ---- item lists

int32_t TXSDvqListBySomePropEditor::LinkedRefNo() { return XsdLinkedRefNo(*this); }

bool TXSDvqListBySomePropEditor::GetAttribute(int attribute) {
  return PropCount != 0 && (attribute == paDialog || attribute == paReadOnly);
}

std::string TXSDvqListBySomePropEditor::NodeName() {
  throw EXSDvqListBySomePropExceptions("TXSDvqListBySomePropEditor.xmlListsNodeName: no code");
}

TReferentItem* TXSDvqListBySomePropEditor::LinkDataToItem(const std::string&) {
  throw EXSDvqListBySomePropExceptions("TXSDvqListBySomePropEditor.linkDataIntoItem: no code");
}

std::string TXSDvqListBySomePropEditor::ItemToLinkData(TReferentItem*) {
  throw EXSDvqListBySomePropExceptions("TXSDvqListBySomePropEditor.itemIntoLinkData: no code");
}

std::vector<TReferentItem*> TXSDvqListBySomePropEditor::ReadItems() {
  std::vector<TReferentItem*> items;
  const std::string text = GetStrValue();
  if (Trim(text).empty()) return items;
  pugi::xml_document doc;
  ParseOutsideXml(text, doc);
  const std::string node = NodeName();
  for (pugi::xml_node e : doc.document_element().children(node.c_str())) {
    TReferentItem* item = LinkDataToItem(e.child_value());
    if (item == nullptr) break;
    items.push_back(item);
  }
  return items;
}

void TXSDvqListBySomePropEditor::WriteItems(const std::vector<TReferentItem*>& items) {
  pugi::xml_document doc;
  pugi::xml_node list = doc.append_child("itemsLst");
  const std::string node = NodeName();
  for (TReferentItem* item : items) list.append_child(node.c_str()).text().set(ItemToLinkData(item).c_str());
  std::ostringstream out;
  list.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  SetStrValue(out.str());
}

void TXSDvqListBySomePropEditor::GetValueText(std::string& text) {
  text = Format(Translate("[%d items]"), {int32_t(ReadItems().size())});
}

void TXSDvqListBySomePropEditor::ButtonClick(TEditInfo&) {
  std::vector<TReferentItem*> items = ReadItems();
  // The caption names the parameter.
  const std::string caption = Format(Translate("Extended property '%s' types list"), {Name()});
  if (XsdItemListFormHook(caption, {LinkedRefNo()}, items, Dialogs())) WriteItems(items);
  RaisePropertyUnchanged();
}

TReferentItem* TXSDvqListByGUIDEditor::LinkDataToItem(const std::string& text) {
  const int32_t refNo = LinkedRefNo();
  if (refNo <= 0 || Trim(text).empty()) return nullptr;
  return FindItemWithFilterByRefNo(refNo, MakeItemFilter<TFindByGUID>(false, {TVarRec(Trim(text))}).Get());
}

std::string TXSDvqListByGUIDEditor::ItemToLinkData(TReferentItem* item) { return item->GetGUIDStringIfStored(); }

TReferentItem* TXSDvqListByCodeEditor::LinkDataToItem(const std::string& text) {
  const int32_t refNo = LinkedRefNo();
  return refNo > 0 ? ItemByCode(refNo, text) : nullptr;
}

std::string TXSDvqListByCodeEditor::ItemToLinkData(TReferentItem* item) { return CodeText(item); }

TReferentItem* TXSDvqListBySIFREditor::LinkDataToItem(const std::string& text) {
  const int32_t refNo = LinkedRefNo();
  int64_t ident = 0;
  if (refNo <= 0 || !TryStrToInt64(Trim(text), ident) || ident < INT32_MIN || ident > INT32_MAX) return nullptr;
  return FindItemByRefNo(refNo, int32_t(ident), false);
}

std::string TXSDvqListBySIFREditor::ItemToLinkData(TReferentItem* item) { return IntToStr(item->GetIdent()); }

bool DefaultXsdItemListForm(const std::string& caption, const std::vector<int32_t>&, std::vector<TReferentItem*>&,
                            TUserDialogs&) {
  WriteToLog(0, caption + ": the any-items form is not installed");
  return false;
}

void RegisterXsdLinkEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterXsdEditorClass(TXSDvqLinkToGUIDEditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqLinkToCodeEditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqLinkToSIFREditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqListByGUIDEditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqListByCodeEditor::StaticEditorClass());
    RegisterXsdEditorClass(TXSDvqListBySIFREditor::StaticEditorClass());
  });
}

}  // namespace vq
