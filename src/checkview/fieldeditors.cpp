#include "checkview/fieldeditors.h"

#include "inspector/base/propreg.h"
#include "inspector/links/fieldnames.h"

namespace vq {

void RegisterFormatFieldEditors() {
  static const bool done = [] {
    const struct {
      const char* Class;
      const char* Property;
      TvqPropertyEditorClass Editor;
    } rows[] = {
        {"TFieldFormat", "FieldName", TFieldNameProperty::StaticEditorClass()},
        {"TFieldFormat", "Format", TFieldFormatProperty::StaticEditorClass()},
        {"TImageFormat", "FieldName", TFieldNameProperty::StaticEditorClass()},
        {"TImageFormat", "ImageIndexFieldName", TImageIndexFieldNameProperty::StaticEditorClass()},
        {"TImageFormat", "ImageFileName", TImageFileNameProperty::StaticEditorClass()},
        {"TRefItemSketchFormat", "FieldName", TFieldNameProperty::StaticEditorClass()},
        {"TProgressBarFormat", "PositionFieldName", TInt64FieldNameProperty::StaticEditorClass()},
        {"TProgressBarFormat", "MaxValueFieldName", TInt64FieldNameProperty::StaticEditorClass()},
    };
    for (const auto& row : rows) {
      TClass cls = GetClass(row.Class);
      const TPropInfo* prop = cls ? cls->FindProperty(row.Property) : nullptr;
      if (prop) RegisterPropertyEditor(prop->PropType, cls, row.Property, row.Editor);
    }
    return true;
  }();
  (void)done;
}

}  // namespace vq
