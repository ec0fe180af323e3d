#include "designers/printlayout/pdfilter.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>

#include "pdlayout_fixture.h"

namespace vq::test {
namespace {

class FilterTest : public PDLayoutFixture {
 protected:
  ~FilterTest() override { LayoutScriptCheckHook.Reset(); }
};

TEST_F(FilterTest, TheFourStoredKindsOpenInTheirMode) {
  struct Case {
    const char* Stored;
    bool Advanced;
    const char* Shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", false, "  Filter := ()"},
           {"Quantity>1", false, "  Filter := (Quantity>1)"},
           {"begin;Filter := Quantity > 1;end", true, "begin\nFilter := Quantity > 1\nend"},
           {"{(*#ShortNotation#*)};begin;  Filter := (Quantity>1);end", false, "  Filter := (Quantity>1)"},
       }) {
    band_->Filter = c.Stored;
    TFilterModel model(*band_, context_.Dialogs);
    EXPECT_EQ(model.Advanced(), c.Advanced) << c.Stored;
    EXPECT_EQ(model.EditorText, c.Shown) << c.Stored;
  }
}

TEST_F(FilterTest, ConfirmingStoresShortNotationAndEmptyRemoves) {
  band_->Filter = "Quantity>1";
  context_.Dialogs.OnModal(&ShowFilter, [](TFilterModel&) { return true; });
  EXPECT_TRUE(TfmPDFilter::EditBandFilter(context_.Dialogs, *band_));
  EXPECT_EQ(band_->Filter, "{(*#ShortNotation#*)};begin;  Filter := (Quantity>1);end");

  band_->Filter = "begin;Filter := Quantity > 1;end";
  context_.Dialogs.OnModal(&ShowFilter, [](TFilterModel& model) {
    EXPECT_TRUE(model.CanSwitch());
    model.SetAdvanced(false);
    EXPECT_EQ(model.EditorText, "Filter := Quantity > 1") << "the statement line stays alone";
    model.SetAdvanced(true);
    model.EditorText += "\nx";
    EXPECT_FALSE(model.CanSwitch()) << "the last line is no longer end";
    model.EditorText = "  \n ";
    return true;
  });
  EXPECT_TRUE(TfmPDFilter::EditBandFilter(context_.Dialogs, *band_));
  EXPECT_EQ(band_->Filter, "") << "an empty editor removes the filter";

  band_->Filter = "Quantity>1";
  context_.Dialogs.OnModal(&ShowFilter, [](TFilterModel& model) {
    model.EditorText = "";
    return false;
  });
  EXPECT_FALSE(TfmPDFilter::EditBandFilter(context_.Dialogs, *band_));
  EXPECT_EQ(band_->Filter, "Quantity>1") << "Cancel changes nothing";
}

TEST_F(FilterTest, TheCheckCompilesTheFilterScriptAndPlacesTheCaretInTheUserText) {
  std::string checked;
  TPDBand* current = nullptr;
  LayoutScriptCheckHook.Set([&](TPDObject*, const std::string& script) {
    checked = script;
    current = page_->CurrentBand;
    // The error sits at "Bad" on the user's second line.
    const size_t at = script.find("Bad");
    return at == std::string::npos ? TScriptCheckResult{} : TScriptCheckResult{false, "Unknown name", int(at)};
  });
  band_->Filter = "Quantity>1";
  TFilterModel model(*band_, context_.Dialogs);
  model.EditorText = "  Filter := (Quantity > 1) and\n  (Bad > 1)";
  const TScriptCheckResult result = model.Check();
  EXPECT_EQ(current, band_) << "the band is the page's current band while checking";
  EXPECT_EQ(page_->CurrentBand, nullptr);
  ASSERT_FALSE(result.Ok);
  EXPECT_EQ(result.Message, "Unknown name");
  EXPECT_EQ(result.Position, int(model.EditorText.find("Bad"))) << checked;

  model.SetAdvanced(true);
  const TScriptCheckResult advanced = model.Check();
  EXPECT_EQ(advanced.Position, int(checked.find("Bad"))) << "advanced mode has no head";

  TFilterModel conditions(*band_, context_.Dialogs);
  conditions.EditorText = "";
  EXPECT_TRUE(conditions.Check().Ok);

  TfmPDFilter form;
  model.SetAdvanced(false);
  form.Bind(&model);
  form.show();
  form.accept();
  EXPECT_TRUE(form.isVisible()) << "a filter that does not compile cannot be confirmed";
  EXPECT_EQ(context_.Dialogs.MessageTexts(), std::vector<std::string>{"Unknown name"});
  EXPECT_EQ(form.Editor()->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), long(model.EditorText.find("Bad")));
  EXPECT_TRUE(SaveScreenshot(form, "TfmPDFilter"));
  form.reject();
}

}  // namespace
}  // namespace vq::test
