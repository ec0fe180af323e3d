// Selections kept in an SQL query value's XML: the captions shown, "+" and
// "-", single values, and that binding alone never rewrites the value.
#include <gtest/gtest.h>

#include <QToolButton>

#include <memory>
#include <string>

#include "fixtures.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/smalleditprops.h"
#include "inspector/editors/strselect.h"
#include "rtl/stringlist.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

const char* const kQuery =
    "<Query propData=\"old\">"
    "<Values><v text=\"Bar, upstairs\">1</v><v text=\"Terrace\">2</v><v text=\"Hall\">3</v>"
    "<v text=\"\">4</v><v text=\"Kitchen\">5</v></Values>"
    "<SelectValues><val text=\"stale\">1</val><val text=\"gone\">9</val></SelectValues>"
    "</Query>";

struct Bound {
  TSample sample;
  std::unique_ptr<TxsSqlQueryEditor> editor;
  explicit Bound(const std::string& value) {
    sample.FName = value;
    editor = std::make_unique<TxsSqlQueryEditor>(nullptr, 1, nullptr);
    editor->SetPropEntry(0, &sample, sample.ClassType()->FindProperty("Name"));
  }
  // The single-value rows, freed after use.
  std::vector<std::unique_ptr<TvqPropertyEditor>> Rows() {
    std::vector<std::unique_ptr<TvqPropertyEditor>> rows;
    editor->GetExtraProperties(nullptr, [&](TvqPropertyEditor* e) { rows.emplace_back(e); });
    return rows;
  }
};

TEST(SqlQuerySelection, BindingShowsTheSelectionAndStoresNothing) {
  Bound b(kQuery);
  EXPECT_EQ(b.sample.FName, kQuery) << "the stale captions stay until the user changes the selection";
  auto rows = b.Rows();  // fills the offered values
  ASSERT_EQ(rows.size(), 3u) << "values after the first one without a caption are ignored";
  EXPECT_EQ(rows[0]->Name(), "Bar, upstairs");
  EXPECT_TRUE(rows[0]->GetAttribute(paHidden) && rows[0]->GetAttribute(paReadOnly));
  std::string text;
  b.editor->GetValueText(text);
  EXPECT_EQ(text, "[\"Bar, upstairs\"]") << "9 is no longer offered: kept, not shown";
  EXPECT_EQ(rows[0]->Value(), "True");
  EXPECT_EQ(rows[1]->Value(), "False");
  EXPECT_EQ(b.sample.FName, kQuery);
}

TEST(SqlQuerySelection, ButtonsAndSingleValuesRewriteTheSelection) {
  struct Case {
    const char* what;
    int button;  // -1: tick the value of key 2
    std::string select, propData, shown;
  } cases[] = {
      {"+ selects every offered value", TStringValuesSelectProperty::kSelectAllButton,
       "<SelectValues><val text=\"Bar, upstairs\">1</val><val text=\"Terrace\">2</val><val text=\"Hall\">3</val>"
       "</SelectValues>",
       "&quot;Bar, upstairs&quot;,Terrace,Hall", "[\"Bar, upstairs\",Terrace,Hall]"},
      {"- stores an empty selection", TStringValuesSelectProperty::kSelectNoneButton, "<SelectValues/>", "", "[]"},
      {"a ticked value joins the selection; a key no longer offered keeps no caption", -1,
       "<SelectValues><val text=\"Bar, upstairs\">1</val><val text=\"Terrace\">2</val>"
       "<val text=\"\">9</val></SelectValues>",
       "&quot;Bar, upstairs&quot;,Terrace,", "[\"Bar, upstairs\",Terrace]"},
  };
  for (const Case& c : cases) {
    Bound b(kQuery);
    auto rows = b.Rows();
    if (c.button >= 0) {
      TEditInfo info;
      info.ButtonIndex = c.button;
      b.editor->ButtonClick(info);
    } else {
      static_cast<TvqBoolProperty&>(*rows[1]).SetBoolValue(true);
    }
    const std::string& stored = b.sample.FName;
    EXPECT_NE(stored.find(c.select), std::string::npos) << c.what << "\n" << stored;
    EXPECT_NE(stored.find("propData=\"" + c.propData + "\""), std::string::npos) << c.what << "\n" << stored;
    EXPECT_EQ(stored.find("stale"), std::string::npos) << c.what;
    std::string text;
    b.editor->GetValueText(text);
    EXPECT_EQ(text, c.shown) << c.what;
  }
}

class SelectionCell : public uitest::GuiFixture {};

TEST_F(SelectionCell, TheRowsCellOffersPlusAndMinus) {
  RegisterSmallEditProperties();
  Bound b(kQuery);
  b.Rows();
  const TvqEditPropertiesClass settings = GetEditPropertiesClass(b.editor.get(), true);
  ASSERT_EQ(settings, TvqStringValuesSelectProperties());
  std::unique_ptr<QWidget> cell(CreateInPlaceEditor(settings, nullptr, b.editor.get(), [&](int button) {
    TEditInfo info;
    info.ButtonIndex = button;
    b.editor->ButtonClick(info);
  }));
  ASSERT_NE(cell, nullptr);
  auto* none = cell->findChild<QToolButton*>("btnSelectNone");
  auto* all = cell->findChild<QToolButton*>("btnSelectAll");
  ASSERT_TRUE(none && all);
  EXPECT_EQ(none->text(), "-");
  EXPECT_EQ(all->text(), "+");
  none->click();
  EXPECT_NE(b.sample.FName.find("<SelectValues/>"), std::string::npos) << b.sample.FName;
  all->click();
  std::string text;
  b.editor->GetValueText(text);
  EXPECT_EQ(text, "[\"Bar, upstairs\",Terrace,Hall]");
}

}  // namespace
}  // namespace vq::test
