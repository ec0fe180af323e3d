// What the field-name editors of the inspector ask of a check-view format
// object, and the filter through which the check view says which properties
// of an item its formats may show. Light on purpose: the format classes that
// implement it live beside the cash-screen components.
#pragma once

#include <string>

#include "rtl/hook.h"
#include "rtl/object.h"

namespace vq {

// What a format object tells these editors; the check view's format
// classes implement it.
class IFieldFormatObject {
 public:
  enum TFormatKind { fkField, fkFieldFormat, fkCustomImage, fkImage, fkProgressBar };
  virtual TFormatKind FormatKind() const = 0;
  // The item whose properties the object shows; null when unbound.
  virtual TObject* FormatBoundItem() const = 0;
  // The property of the item the object shows (its FieldName).
  virtual std::string FormatFieldName() const = 0;

 protected:
  ~IFieldFormatObject() = default;
};

// Whether the view of an item class shows a property (the view item of the
// check view); the default admits every one. Programs that link the check
// view set it at start-up.
inline Hook<bool(TClass itemClass, const TPropInfo* prop)> FormatPropertyFilterHook{
    [](TClass, const TPropInfo*) { return true; }};

}  // namespace vq
