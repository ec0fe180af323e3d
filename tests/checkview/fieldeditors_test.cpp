// The inspector rows of format elements: their field names get the field-name
// editors. Apart from the other tests: the inspector's headers and the
// cash-screen components' do not meet in one unit.
#include <gtest/gtest.h>

#include <memory>

#include "check/view/fieldeditors.h"
#include "inspector/base/propreg.h"
#include "rtl/object.h"

namespace vq::test {
namespace {

TEST(FormatFieldEditors, FieldNamesOfElementsGetTheFieldNameEditors) {
  RegisterFormatFieldEditors();
  const struct {
    const char* Class;
    const char* Property;
    const char* Editor;
  } cases[] = {{"TFieldFormat", "FieldName", "TFieldNameProperty"},
               {"TFieldFormat", "Format", "TFieldFormatProperty"},
               {"TImageFormat", "ImageIndexFieldName", "TImageIndexFieldNameProperty"},
               {"TImageFormat", "ImageFileName", "TImageFileNameProperty"},
               {"TProgressBarFormat", "MaxValueFieldName", "TInt64FieldNameProperty"}};
  for (const auto& c : cases) {
    TClass cls = GetClass(c.Class);
    ASSERT_NE(cls, nullptr) << c.Class;
    std::unique_ptr<TObject> element(cls->CreateOwned(nullptr));
    TvqPropertyEditorClass editor = GetPropertyEditorClass(cls->FindProperty(c.Property), element.get());
    ASSERT_NE(editor, nullptr) << c.Class << "." << c.Property;
    EXPECT_STREQ(editor->Name, c.Editor) << c.Class << "." << c.Property;
  }
}

}  // namespace
}  // namespace vq::test
