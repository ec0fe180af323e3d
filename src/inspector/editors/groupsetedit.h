// Bit-set rows whose elements the row itself narrows: a currency's or a
// service check's classification with its set of categories (the row links
// a classification, its sub-rows are that classification's categories with
// the bit of their number in the group), and a card-reader algorithm's
// input device types, chosen from a plain list.
#pragma once

#include <string>
#include <string_view>

#include "inspector/editors/longsetedit.h"

namespace vq {

class TClassificatorGroupSubGroupsEditor : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TClassificatorGroupSubGroupsEditor, TLongSetProperty);

  bool GetAttribute(int attribute) override;
  int32_t GetElementRefNo() override;
  bool GetChooseTerminals() override { return false; }
  std::string GetFormCaption(TReferentCollection* collection) override;
  std::string GetRefFieldName() override { return "NumInGroup"; }
  // The categories of the linked classification (while they show);
  // classifications are what the row links.
  bool LongSetSuitableItem(TReferentItem* item, bool flag) override;
  // A category of the one classification every inspected object holds.
  bool ShowSubItemProp(TReferentItem* item) override;
  // The set of an inspected object: none here, the descendants name it.
  TLongSet* GetLongSetAt(int index) override;
  // The linked classification's name; empty for none.
  void GetValueText(std::string& text) override;
  // The classifications by name.
  void GetValues(const TvqGetValueProc& proc) override;
  // A classification's name (or empty for none) links it on every object;
  // "[a, b]" sets the categories of the list.
  void internalSetValue(const std::string& value) override;
  bool AllEqual() override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;

 protected:
  int32_t ClassificationAt(int index);
};

// A currency's dish categories (Group, set LimitDishes); they show only
// while some inspected currency is limited to a classification.
class TCurrencyGroupEdit : public TClassificatorGroupSubGroupsEditor {
  VQ_PROPERTY_EDITOR(TCurrencyGroupEdit, TClassificatorGroupSubGroupsEditor);
  TLongSet* GetLongSetAt(int index) override;
  bool ShowSubItemProp(TReferentItem* item) override;
};

// A service check's printed categories (GroupSifr, set PrintGroups).
class TServiceCheckGroupEdit : public TClassificatorGroupSubGroupsEditor {
  VQ_PROPERTY_EDITOR(TServiceCheckGroupEdit, TClassificatorGroupSubGroupsEditor);
  TLongSet* GetLongSetAt(int index) override;
};

// A card-reader algorithm's input device types (collection 99), a plain list.
class TMcrDevTypesEdit : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TMcrDevTypesEdit, TLongSetProperty);
  int32_t GetElementRefNo() override;
  TReferentItem* GroupOfElement(TReferentItem*) override { return nullptr; }
};

// The editors above by class name, for the link tables; null for others.
TvqPropertyEditorClass FindGroupSetEditor(std::string_view name);

}  // namespace vq
