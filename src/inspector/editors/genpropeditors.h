// Editors of generated property values: a string shown and typed under its
// type's edit mask (a "s/…/…/" mask comes from reference data and runs with
// a match limit), and the registration of the generated value types.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inspector/base/polymorphprop.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/links/linkprop.h"
#include "inspector/prices/pricerowhooks.h"

namespace vq {

// A generated string value; the type is found by the property's index.
class TPropEditCustomPropANSIString : public TvqMaskEditProperty {
  VQ_PROPERTY_EDITOR(TPropEditCustomPropANSIString, TvqMaskEditProperty);
  // The type's StringMask; empty without a type.
  std::string GetMask() override;
  // With a mask, the inherited key, then "[" kind "]" and "[" VQPropName "]",
  // so masked values of different types never share a cell editor.
  void GetEditorKey(std::string& key) override;
};

// A "Value list" value (kind 4): the stored text is the enumValue of one
// value of the type's enumeration (VQEnumLink, collection 40), chosen among
// that enumeration's values (collection 41); choosing none stores "".
class TPropEditCustomPropLstValue : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditCustomPropLstValue, TRefProperty);
  int32_t GetRefName() override;
  TClass GetItemClass() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  // The first value of the enumeration, in order, whose enumValue is the
  // stored text exactly; 0 when none is.
  int32_t GetValueAt(int index) override;
  void SetRefValue(int32_t value) override;
  // The inherited key and "[" the enumeration's ident "]".
  void GetEditorKey(std::string& key) override;

 private:
  int32_t EnumIdent();
  int32_t enum_ = -1;
};

// A value of a type whose kind may change while the program runs: the proxy's
// inner editor is of the class the type's current kind asks for (made on
// demand, replaced when the kind changes). Without a type there is no inner
// editor and the value is plain text.
class TGENProperty : public TvqPolymorphProperty {
  VQ_PROPERTY_EDITOR(TGENProperty, TvqPolymorphProperty);
  ~TGENProperty() override;
  // Kinds 1 and 2 the UTF-8 memo, 3, 6 and 8 integers, 4 the value-list
  // chooser, 9 dates, any other kind text with a form.
  static TvqPropertyEditorClass InnerClassForKind(int kind);
  // The current inner editor (made or replaced now); null without a type.
  TvqPropertyEditor* Inner() { return GetInnerEditor(true); }
  TvqPropertyEditor* GetInnerEditor(bool create) override;
  // One object, or objects 2..n with the text of object 1 (case-sensitive).
  bool AllEqual() override;

  void internalSetValue(const std::string& value) override;
  void GetValueText(std::string& text) override;
  void GetValue(std::string& value) override;

 private:
  TvqPropertyEditor* inner_ = nullptr;
};

// RegisterGeneratedPropEditors (pricerowhooks.h, for the start-up) binds
// TGeneratedANSIPropValue on reference items to this editor and
// TGeneratedUTF8PropValue to the UTF-8 memo editor and TGeneratedLstPropValue
// to TGENProperty.

}  // namespace vq
