// Links to reference items that a schema names for a parameter
// (vqeditor:type vqLinkToGUID, vqLinkToCode, vqLinkToSIFR): the parameter
// keeps the item's GUID, code or ident as text, so other systems can read
// it; vqeditor:linkitemtype names the class-info item of the linked items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/hook.h"
#include "rtl/requiredhook.h"

#include "inspector/editors/stdeditors.h"
#include "inspector/links/linkprop.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EXSDvqLinkToSomeItemExceptions, Exception);

class TXSDvqLinkToSomeItemEditor : public TRefProperty {
  VQ_PROPERTY_EDITOR(TXSDvqLinkToSomeItemEditor, TRefProperty);
  TClass GetItemClass() override;
  int32_t GetRefName() override;
  int32_t GetValueAt(int index) override;
  // No link stores an empty text.
  void SetRefValue(int32_t value) override;
  virtual int32_t LinkDataToItemID(int32_t refNo, const std::string& text);
  virtual std::string ItemIDToLinkData(int32_t refNo, int32_t ident);
  // The collection of vqeditor:linkitemtype; 0 when unknown.
  int32_t LinkedRefNo();
};

class TXSDvqLinkToGUIDEditor : public TXSDvqLinkToSomeItemEditor {
  VQ_PROPERTY_EDITOR(TXSDvqLinkToGUIDEditor, TXSDvqLinkToSomeItemEditor);
  int32_t LinkDataToItemID(int32_t refNo, const std::string& text) override;
  std::string ItemIDToLinkData(int32_t refNo, int32_t ident) override;
};

class TXSDvqLinkToCodeEditor : public TXSDvqLinkToSomeItemEditor {
  VQ_PROPERTY_EDITOR(TXSDvqLinkToCodeEditor, TXSDvqLinkToSomeItemEditor);
  int32_t LinkDataToItemID(int32_t refNo, const std::string& text) override;
  std::string ItemIDToLinkData(int32_t refNo, int32_t ident) override;
};

class TXSDvqLinkToSIFREditor : public TXSDvqLinkToSomeItemEditor {
  VQ_PROPERTY_EDITOR(TXSDvqLinkToSIFREditor, TXSDvqLinkToSomeItemEditor);
  int32_t LinkDataToItemID(int32_t refNo, const std::string& text) override;
  std::string ItemIDToLinkData(int32_t refNo, int32_t ident) override;
};

VQ_DECLARE_EXCEPTION(EXSDvqListBySomePropExceptions, Exception);

// A list of items kept as the XML element itemsLst with one element per
// item (NodeName) holding its GUID, code or ident.
class TXSDvqListBySomePropEditor : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TXSDvqListBySomePropEditor, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  // The items in the any-items form; the list it holds is stored.
  void ButtonClick(TEditInfo& info) override;
  virtual std::string NodeName();
  virtual TReferentItem* LinkDataToItem(const std::string& text);
  virtual std::string ItemToLinkData(TReferentItem* item);
  // The listed items up to the first text that names none.
  std::vector<TReferentItem*> ReadItems();
  void WriteItems(const std::vector<TReferentItem*>& items);
  int32_t LinkedRefNo();
};

class TXSDvqListByGUIDEditor : public TXSDvqListBySomePropEditor {
  VQ_PROPERTY_EDITOR(TXSDvqListByGUIDEditor, TXSDvqListBySomePropEditor);
  std::string NodeName() override { return "itemGUID"; }
  TReferentItem* LinkDataToItem(const std::string& text) override;
  std::string ItemToLinkData(TReferentItem* item) override;
};

class TXSDvqListByCodeEditor : public TXSDvqListBySomePropEditor {
  VQ_PROPERTY_EDITOR(TXSDvqListByCodeEditor, TXSDvqListBySomePropEditor);
  std::string NodeName() override { return "itemCode"; }
  TReferentItem* LinkDataToItem(const std::string& text) override;
  std::string ItemToLinkData(TReferentItem* item) override;
};

class TXSDvqListBySIFREditor : public TXSDvqListBySomePropEditor {
  VQ_PROPERTY_EDITOR(TXSDvqListBySIFREditor, TXSDvqListBySomePropEditor);
  std::string NodeName() override { return "itemSIFR"; }
  TReferentItem* LinkDataToItem(const std::string& text) override;
  std::string ItemToLinkData(TReferentItem* item) override;
};

// The form of links to items of any collection (the shell installs it):
// caption, the collections new links may name, the items in and out; true
// when closed with OK. The form asks through the editor's dialogs. Schema
// lists and the inspector's link lists use it.
bool DefaultXsdItemListForm(const std::string& caption, const std::vector<int32_t>& refNos,
                            std::vector<TReferentItem*>& items, TUserDialogs& dialogs);
inline Hook<bool(const std::string& caption, const std::vector<int32_t>& refNos, std::vector<TReferentItem*>& items,
                 TUserDialogs& dialogs)>
    XsdItemListFormHook{&DefaultXsdItemListForm};
// Its default only logs.
inline const TRequiredHook kXsdItemListFormRequired{"XsdItemListFormHook", XsdItemListFormHook,
                                                    TRequiredOf::AttendedPrograms};

void RegisterXsdLinkEditors();

}  // namespace vq
