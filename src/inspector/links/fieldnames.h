// The property names a format object of a check view may show: a format
// object is bound to an item, and its field-name rows offer the published
// properties of that item's class that the class's view admits (by kind:
// any, byte enumerations for an image, integers for an image index, strings
// for an image file, 64-bit integers for a progress bar); the format row
// offers format words by the type of the object's named field.
#pragma once

#include <string>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "inspector/links/fieldformatobject.h"
#include "rtl/hook.h"

namespace vq {

class TFieldNameProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TFieldNameProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  // The offered names, rebuilt when the first object is another one.
  const std::vector<std::string>& Names();

 protected:
  // The names for a bound format object; the default takes every admitted
  // property (byte enumerations only for an image).
  virtual void FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names);
  // Whether a typed text that begins no name is stored as typed.
  virtual bool StoresFreeText() const { return true; }
  // The admitted published properties of the item's class whose kind passes.
  static void Candidates(TObject* item, bool (*kind)(const TPropInfo*), std::vector<std::string>& names);

 private:
  std::vector<std::string> names_;
  TObject* builtFor_ = nullptr;
  bool built_ = false;
};

class TImageIndexFieldNameProperty : public TFieldNameProperty {
  VQ_PROPERTY_EDITOR(TImageIndexFieldNameProperty, TFieldNameProperty);
  void FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) override;
};

class TImageFileNameProperty : public TFieldNameProperty {
  VQ_PROPERTY_EDITOR(TImageFileNameProperty, TFieldNameProperty);
  void FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) override;
};

class TInt64FieldNameProperty : public TFieldNameProperty {
  VQ_PROPERTY_EDITOR(TInt64FieldNameProperty, TFieldNameProperty);
  void FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) override;
};

// Format words by the named field's type: dates and times, money signs,
// or, for a quantity, the item's integer and enumeration properties; a
// text that begins none is not stored.
class TFieldFormatProperty : public TFieldNameProperty {
  VQ_PROPERTY_EDITOR(TFieldFormatProperty, TFieldNameProperty);
  void FillNames(IFieldFormatObject& format, TObject* item, std::vector<std::string>& names) override;
  bool StoresFreeText() const override { return false; }
};

}  // namespace vq
