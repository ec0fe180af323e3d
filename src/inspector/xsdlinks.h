// Links to reference items that a schema names for a parameter
// (vqeditor:type vqLinkToGUID, vqLinkToCode, vqLinkToSIFR): the parameter
// keeps the item's GUID, code or ident as text, so other systems can read
// it; vqeditor:linkitemtype names the class-info item of the linked items.
#pragma once

#include <cstdint>
#include <string>

#include "inspector/linkprop.h"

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

void RegisterXsdLinkEditors();

}  // namespace vq
