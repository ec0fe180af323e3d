// Editors of generated property values: a string shown and typed under its
// type's edit mask (a "s/…/…/" mask comes from reference data and runs with
// a match limit), and the registration of the generated value types.
#pragma once

#include <string>

#include "inspector/pricerowhooks.h"
#include "inspector/stdeditors.h"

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

// RegisterGeneratedPropEditors (pricerowhooks.h, for the start-up) binds
// TGeneratedANSIPropValue on reference items to this editor and
// TGeneratedUTF8PropValue to the UTF-8 memo editor.

}  // namespace vq
