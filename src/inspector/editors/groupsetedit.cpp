#include "inspector/editors/groupsetedit.h"

#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/menu/classifications.h"
#include "domain/money/currencies.h"
#include "domain/periphery/servicechecks.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

TClassificatorGroup* GroupOf(TReferentItem* item) { return ObjectAs<TClassificatorGroup>(static_cast<TObject*>(item)); }

}  // namespace

bool TClassificatorGroupSubGroupsEditor::GetAttribute(int attribute) {
  return attribute == paValueList || TLongSetProperty::GetAttribute(attribute);
}

int32_t TClassificatorGroupSubGroupsEditor::GetElementRefNo() { return kClassificatorGroupsRefNo; }

std::string TClassificatorGroupSubGroupsEditor::GetFormCaption(TReferentCollection*) {
  return Translate("Choose Classification with a set of Categories.");
}

// Categories of other classifications share the bits (a bit is a number in
// the group), so only the linked classification's own are elements at all:
// typed lists, the buttons and the chooser never touch the others.
bool TClassificatorGroupSubGroupsEditor::LongSetSuitableItem(TReferentItem* item, bool flag) {
  TClassificatorGroup* group = GroupOf(item);
  return group != nullptr && !group->IsClassification() && ShowSubItemProp(item) &&
         TLongSetProperty::LongSetSuitableItem(item, flag);
}

int32_t TClassificatorGroupSubGroupsEditor::ClassificationAt(int index) {
  if (index < 0 || index >= PropCount) return 0;
  const TEntry& e = Entry(index);
  return e.Instance != nullptr && e.PropInfo != nullptr ? static_cast<int32_t>(GetOrdProp(e.Instance, e.PropInfo)) : 0;
}

bool TClassificatorGroupSubGroupsEditor::ShowSubItemProp(TReferentItem* item) {
  if (PropCount == 0 || item == nullptr) return false;
  const int32_t value = ClassificationAt(0);
  for (int i = 1; i < PropCount; ++i)
    if (ClassificationAt(i) != value) return false;
  return (item->GetIdent() >> 8) == (value >> 8);
}

TLongSet* TClassificatorGroupSubGroupsEditor::GetLongSetAt(int) { return nullptr; }

void TClassificatorGroupSubGroupsEditor::GetValueText(std::string& text) {
  text.clear();
  const int32_t value = ClassificationAt(0);
  TReferentCollection* groups = CollectionByRefNo(kClassificatorGroupsRefNo);
  if (value == 0 || groups == nullptr) return;
  TReferentItem* group = groups->Find<TReferentItem>(value);
  text = group != nullptr ? group->GetName() : std::to_string(value);
}

void TClassificatorGroupSubGroupsEditor::GetValues(const TvqGetValueProc& proc) {
  TReferentCollection* groups = CollectionByRefNo(kClassificatorGroupsRefNo);
  for (int32_t i = 0; groups != nullptr && i < groups->GetCount(); ++i) {
    TClassificatorGroup* group = GroupOf(groups->Item(i));
    if (group != nullptr && group->GetIdent() != 0 && group->IsClassification() && !IsItemDeleted(group))
      proc(group->GetName(), group);
  }
}

void TClassificatorGroupSubGroupsEditor::internalSetValue(const std::string& value) {
  const std::string name = Trim(value);
  // "[a, b]" is the categories' list, as the set rows read it.
  if (!name.empty() && name.front() == '[') return TLongSetProperty::internalSetValue(name);
  int32_t ident = 0;
  if (!name.empty()) {
    GetValues([&](const std::string& text, TObject* object) {
      if (ident == 0 && SameText(text, name)) ident = static_cast<TReferentItem*>(object)->GetIdent();
    });
    if (ident == 0) throw Exception(Format(Translate("'%s' is not a classification"), {TVarRec(name)}));
  }
  for (int i = 0; i < PropCount; ++i)
    if (const TEntry& e = Entry(i); e.Instance != nullptr && e.PropInfo != nullptr)
      SetOrdProp(e.Instance, e.PropInfo, ident);
}

bool TClassificatorGroupSubGroupsEditor::AllEqual() {
  for (int i = 1; i < PropCount; ++i)
    if (ClassificationAt(i) != ClassificationAt(0)) return false;
  return TLongSetProperty::AllEqual();
}

void TClassificatorGroupSubGroupsEditor::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TLongSetProperty::GetProperties(owner, [&](TvqPropertyEditor* row) {
    auto* element = dynamic_cast<TLongSetElementProperty*>(row);
    if (element != nullptr && !ShowSubItemProp(element->Element())) {
      delete row;
      return;
    }
    proc(row);
  });
}

TLongSet* TCurrencyGroupEdit::GetLongSetAt(int index) {
  auto* currency = index >= 0 && index < PropCount ? ObjectAs<TCurrency>(Entry(index).Instance) : nullptr;
  return currency != nullptr ? currency->GetLimitDishes() : nullptr;
}

bool TCurrencyGroupEdit::ShowSubItemProp(TReferentItem* item) {
  if (!TClassificatorGroupSubGroupsEditor::ShowSubItemProp(item)) return false;
  for (int i = 0; i < PropCount; ++i)
    if (auto* currency = ObjectAs<TCurrency>(Entry(i).Instance); currency != nullptr && currency->FGroup != 0)
      return true;
  return false;
}

TLongSet* TServiceCheckGroupEdit::GetLongSetAt(int index) {
  auto* check = index >= 0 && index < PropCount ? ObjectAs<TServiceCheck>(Entry(index).Instance) : nullptr;
  return check != nullptr ? check->GetPrintGroups() : nullptr;
}

int32_t TMcrDevTypesEdit::GetElementRefNo() { return kInpDevTypesRefNo; }

TvqPropertyEditorClass FindGroupSetEditor(std::string_view name) {
  for (TvqPropertyEditorClass cls :
       {TCurrencyGroupEdit::StaticEditorClass(), TServiceCheckGroupEdit::StaticEditorClass(),
        TMcrDevTypesEdit::StaticEditorClass()})
    if (name == cls->Name) return cls;
  return nullptr;
}

}  // namespace vq
