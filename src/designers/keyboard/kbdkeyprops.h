// The inspector editors of a keyboard layout: a key's object fields, which
// follow the key's kind and offer the special inputs for none, its kind
// fields, and the layout's "Keys" row that opens the layout editor. GUI
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "designers/keyboard/kbdspecial.h"
#include "designers/keyboard/layoutopen.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/links/linkprop.h"

namespace vq {

// The object field of a key: its collection follows the key's kind
// (AltTradeObject for AltObjectSifr, else TradeObject); with toNone it
// offers and shows the special inputs.
class TKeyObjectEdit : public TRefProperty {
  VQ_PROPERTY_EDITOR(TKeyObjectEdit, TRefProperty);
  void internalSetValue(const std::string& value) override;
  bool GetAttribute(int attribute) override;
  void GetValue(std::string& value) override;
  void GetValues(const TvqGetValueProc& proc) override;
  // Stores as the link editor does, then renews the key's names unless the
  // user keeps an own caption ("Do you want to save current name of key: '%s'?").
  void SetRefValue(int32_t value) override;
  int32_t GetRefName() override;
  const void* GetEditFormClass() override;
  // The kind of the edited field.
  TTradeObj Kind();
};

// The kind fields: only kinds with an editor form and a collection, and toNone.
class TKeyTradeObjEdit : public TUserEnumProperty {
  VQ_PROPERTY_EDITOR(TKeyTradeObjEdit, TUserEnumProperty);
  bool SuitableIndex(std::int64_t ordinal) override;
};

// The check boxes and editors of a key's properties, and the window caption
// left untranslated; once.
void RegisterKbdKeyEditors();

// A layout's "Keys": "[Double-Click to Open]"; the button opens the editor.
class TPropEditKBDLayoutKeys : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TPropEditKBDLayoutKeys, TvqPropertyEditor);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
  void Edit(bool readOnly) override;
};

}  // namespace vq
