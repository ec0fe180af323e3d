// Hexadecimal integer rows: the typed text passes the "$"-and-hex-digits mask
// before anything is written, and the cell editor carries the same mask.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "support/currentdialogs.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {
class THexMaskHolder : public TPersistent {
  VQ_OBJECT(THexMaskHolder, TPersistent)
 public:
  int32_t FFlags{0x10};
};
}  // namespace
}  // namespace vq::test

using vq::test::THexMaskHolder;
VQ_BEGIN_CLASS(THexMaskHolder)
VQ_PROP(Flags, &THexMaskHolder::FFlags, &THexMaskHolder::FFlags);
VQ_END_CLASS

namespace vq::test {
namespace {

class HexMask : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    RegisterStandardPropertyEditors();
    const TPropInfo* prop = THexMaskHolder::StaticClass()->FindProperty("Flags");
    RegisterPropertyEditor(prop->PropType, THexMaskHolder::StaticClass(), "Flags", THexProperty::StaticEditorClass());
    inspector_.SetInspectedObject(&holder_);
    row_ = inspector_.FindRow("Flags");
  }
  THexMaskHolder holder_;
  TvqInspectorModel inspector_{test::CurrentProgramDialogs()};
  TvqInspectorRow* row_ = nullptr;
};

TEST_F(HexMask, OnlyADollarAndHexDigitsAreWritten) {
  ASSERT_NE(row_, nullptr);
  ASSERT_STREQ(row_->Editor->EditorClassName(), "THexProperty");
  ASSERT_EQ(row_->Settings, TvqHexEditProperties());
  inspector_.LoadValue(row_);
  EXPECT_EQ(row_->Value, "$10");
  const struct {
    const char* text;
    bool accepted;
    int32_t stored;
  } cases[] = {
      {"$1F", true, 0x1F}, {"$ff", true, 0xFF}, {"$0", true, 0},       {"$7fffFFFF", true, 0x7FFFFFFF},
      {"31", false, 0},    {"$", false, 0},     {"$G1", false, 0},     {"$1F ", false, 0},
      {" $1F", false, 0},  {"0x1F", false, 0},  {"$1F\n$2", false, 0}, {"", false, 0},
  };
  for (const auto& c : cases) {
    holder_.FFlags = 0x10;
    row_->ValueLoaded = false;
    if (c.accepted) {
      EXPECT_TRUE(inspector_.CommitValue(row_, c.text)) << c.text;
      EXPECT_EQ(holder_.FFlags, c.stored) << c.text;
    } else {
      EXPECT_THROW(inspector_.CommitValue(row_, c.text), EvqMaskEditException) << c.text;
      EXPECT_EQ(holder_.FFlags, 0x10) << c.text;
    }
  }
}

TEST_F(HexMask, TheCellEditorValidatesWithTheSameMask) {
  ASSERT_NE(row_, nullptr);
  tvqObjectInspector view(inspector_);
  view.resize(320, 200);
  view.show();
  ASSERT_TRUE(inspector_.FocusProperty("Flags"));
  const QModelIndex index = view.IndexOf(row_, 1);
  QWidget* editor = view.itemDelegate()->createEditor(view.viewport(), QStyleOptionViewItem(), index);
  auto* line = qobject_cast<QLineEdit*>(editor);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->validator(), nullptr);
  for (const auto& [text, state] : std::initializer_list<std::pair<QString, QValidator::State>>{
           {"$1F", QValidator::Acceptable}, {"$", QValidator::Intermediate}, {"1F", QValidator::Invalid}}) {
    QString typed = text;
    int at = 0;
    EXPECT_EQ(line->validator()->validate(typed, at), state) << text.toStdString();
  }
  delete editor;
}

}  // namespace
}  // namespace vq::test
