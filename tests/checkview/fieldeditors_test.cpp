// The inspector rows of format elements: their field names get the field-name
// editors; cash-screen components and formats read as captions. Apart from the other tests: the inspector's headers and
// the cash-screen components' do not meet in one unit.
#include <gtest/gtest.h>

#include <memory>

#include "checkview/fieldeditors.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "rtl/classes.h"
#include "rtl/object.h"
#include "support/currentdialogs.h"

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

// A manager reads captions, not class names, in the inspector's header of a
// cash-screen component or a format and in the rows of the parts it is made
// of; a class without a caption keeps its name.
TEST(ScreenClassCaptions, TheInspectorShowsCaptionsWhereClassNamesWere) {
  const struct {
    const char* Class;
    const char* Header;
    const char* Row;
    const char* Value;
  } cases[] = {{"TGLabel", "Label", "Font", "(Font)"},
               {"TGButton", "Button", "BLabel", "(Badge)"},
               {"TGButton", "Button", "Picture", "(Picture)"},
               {"TVKeyboard", "Keyboard", "ButtonLabel", "(Badge)"},
               {"TDfmFormat", "Receipt format", "ColorScheme", "(Color scheme)"},
               {"TFieldFormat", "Item", "Font", "(Font)"}};
  for (const auto& c : cases) {
    TClass cls = GetClass(c.Class);
    ASSERT_NE(cls, nullptr) << c.Class;
    std::unique_ptr<TObject> object(cls->CreateOwned(nullptr));
    static_cast<TComponent*>(object.get())->SetName("probe");
    TvqInspectorModel inspector{test::CurrentProgramDialogs()};
    inspector.SetInspectedObject(object.get());
    EXPECT_EQ(inspector.HeaderText(), std::string("probe:  ") + c.Header) << c.Class;
    TvqInspectorRow* row = inspector.FindRow(c.Row);
    ASSERT_NE(row, nullptr) << c.Class << "." << c.Row;
    inspector.LoadValue(row);
    EXPECT_EQ(row->Value, c.Value) << c.Class << "." << c.Row;
  }
  TComponent plain;
  plain.SetName("probe");
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&plain);
  EXPECT_EQ(inspector.HeaderText(), "probe:  TComponent");
}

}  // namespace
}  // namespace vq::test
