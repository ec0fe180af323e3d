// Alias sets: the text form both ways, merging, translation, the global
// dictionary and the check-box registry.
#include <gtest/gtest.h>

#include "core/text/localize.h"
#include "fixtures.h"
#include "inspector/base/propaliases.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

TEST(Aliases, ReadingLines) {
  TvqAliases a;
  a.SetAsText(
      "Loose=Free\n"
      "[Main=Main data] HIDDEN // shown later\n"
      "Price READONLY = Sale price, HIDDEN // per unit\n"
      "Name = Dish, name\n"
      "   \n"
      "[  ] \n"
      "Code\n"
      "[Extra=More] AUTOEXPAND\n"
      "9bad\n");
  TvqBandItem* band = nullptr;
  TvqPropItem* price = a.FindProperty("price", &band);
  ASSERT_NE(price, nullptr);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->Name, "Main");
  EXPECT_EQ(band->Caption, "Main data");
  EXPECT_EQ(band->AuxHelp, "shown later");
  EXPECT_FALSE(band->Visible());
  EXPECT_TRUE(band->Enabled());
  EXPECT_EQ(price->Caption, "Sale price");
  EXPECT_EQ(price->AuxHelp, "per unit");
  EXPECT_FALSE(price->Enabled());
  EXPECT_FALSE(price->Visible());
  // A comma cuts the caption; the rest is read as options.
  EXPECT_EQ(a.FindProp("Name")->Caption, "Dish");
  EXPECT_TRUE(a.FindProp("Name")->Visible());
  // An empty band line ends the current band.
  EXPECT_EQ(a.FindProp("Code")->Band, "");
  EXPECT_EQ(a.FindProp("Loose")->Band, "");
  EXPECT_EQ(a.FindBand("Extra")->Behavior, bbAutoExpand);
  EXPECT_EQ(a.PropertyCount(), 4);
  EXPECT_EQ(a.BandCount(), 2);
}

TEST(Aliases, WritingAndReadingBack) {
  TvqAliases empty;
  EXPECT_EQ(empty.GetAsText(), "");
  TvqAliases oneBand;
  oneBand.SetAsText("[Solo=Alone]");
  EXPECT_EQ(oneBand.GetAsText(), "\n[Solo=Alone]\n");

  TvqAliases a;
  a.SetAsText(
      "Loose\n[Main=Main data] HIDDEN // later\nPrice READONLY = Sale price, HIDDEN // per unit\n"
      "[Auto=A] AUTOCOLLAPSE\n[Empty=E]\nQty=Quantity\n");
  const std::string text = a.GetAsText();
  EXPECT_EQ(text,
            "Loose\n"
            "[Main=Main data] HIDDEN//later\n"
            "Price READONLY,HIDDEN=Sale price//per unit\n"
            "[Empty=E]\n"
            "Qty=Quantity\n"
            "\n[Auto=A]\n");
  TvqAliases back;
  back.SetAsText(text);
  EXPECT_EQ(back.GetAsText(), text);
  EXPECT_EQ(back.FindBand("Auto")->Behavior, bbStored);  // behaviour is not written
}

TEST(Aliases, FindTakesTheLastAndRenamingMovesExactBands) {
  TvqAliases a;
  a.SetAsText("[Main=M]\nPrice=First\n");
  a.AddProperty(nullptr, "Spare", false, true, TvqAliasOptions{aoEnabled, aoVisible}, "", "x");
  a.Property(1).Band = "main";  // differs in case only
  a.RenameBand(*a.FindBand("Main"), "Core");
  EXPECT_EQ(a.FindProp("Price")->Band, "Core");
  EXPECT_EQ(a.FindProp("Spare")->Band, "main");
  TvqAliases twice;
  twice.SetAsText("A=one\n");
  twice.Merge(TvqAliases(), false);
  EXPECT_EQ(twice.FindProp("a")->Caption, "one");
}

TEST(Aliases, MergeOverwriteAndTranslation) {
  TvqAliases target, source;
  target.SetAsText("[Main=Old band]\nPrice=Old price\nCode\n");
  source.SetAsText("[Main=New band]//help\nPrice=New price\nCode=Code caption\nLines^=Line caption\n");
  TvqAliases keep;
  keep.Assign(target);
  keep.Merge(source, false);
  EXPECT_EQ(keep.FindProp("Price")->Caption, "Old price");
  EXPECT_EQ(keep.FindProp("Code")->Caption, "Code caption");
  EXPECT_EQ(keep.FindBand("Main")->AuxHelp, "help");
  target.Merge(source, true);
  EXPECT_EQ(target.FindProp("Price")->Caption, "New price");

  // With a property list only those (cut after "^") are taken, translated.
  // Translated through the active dictionary.
  auto french = std::make_unique<TDictionary>();
  french->LangName = "French";
  french->Ext = ".FRA";
  french->AddTranslate("Line caption //", "Ligne //aide", false);
  DictList().Add(std::move(french));
  ScopeExit noDictionary([] { DictList().Clear(); });
  DictList().SetActiveDictIndex(DictList().GetDictCount() - 1, false);
  static const TPropInfo bound{.Name = "Lines^17"};
  const std::vector<const TPropInfo*> props{&bound};
  TvqAliases some;
  some.Merge(source, &props, true, true);
  ASSERT_EQ(some.PropertyCount(), 1);
  EXPECT_EQ(some.Property(0).Caption, "Ligne");
  EXPECT_EQ(some.Property(0).AuxHelp, "aide");
  int changes = 0;
  some.OnChange = [&] { ++changes; };
  some.BeginUpdate();
  some.SetAsText("X");
  some.SetOtherCategoryName("Rest");
  EXPECT_EQ(changes, 0);
  some.EndUpdate();
  EXPECT_EQ(changes, 1);
}

TEST(Aliases, GlobalDictionary) {
  TvqAliases a;
  LoadGlobalAliases(a);
  TvqBandItem* band = nullptr;
  TvqPropItem* item = a.FindProperty("ImageIndex", &band);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption, "DB Image");
  EXPECT_EQ(band->Caption, "Appearance");
  EXPECT_EQ(a.FindProp("Tag")->Caption, "Tag");
  EXPECT_EQ(a.BandCount(), 7);
  EXPECT_EQ(a.OtherCategoryName(), "Other");
}

TEST(Aliases, CheckedPropertyRegistry) {
  ClearCheckedPropertyRegistry();
  EXPECT_THROW(registerCheckedProperty(TSample::StaticClass(), "Name", "Missing"), EAssertionFailed);
  registerCheckedProperty(TSample::StaticClass(), "Name", "Count");  // not a Boolean: skipped
  registerCheckedProperty(TSample::StaticClass(), "Name", "Active");
  const TPropInfo* check = nullptr;
  EXPECT_TRUE(FindCheckedProperty(TSampleChild::StaticClass(), "NAME", check));
  EXPECT_EQ(check, TSample::StaticClass()->FindProperty("Active"));
  EXPECT_FALSE(FindCheckedProperty(TOther::StaticClass(), "Name", check));
  TSample s;
  TSampleChild c;
  TOther o;
  EXPECT_TRUE(FindCheckedPropertyForObjects({&s, &c}, "Name", check));
  EXPECT_FALSE(FindCheckedPropertyForObjects({&c, &s}, "Name", check));  // TSample is not a TSampleChild
  EXPECT_FALSE(FindCheckedPropertyForObjects({&s, &o}, "Name", check));
  ClearCheckedPropertyRegistry();
}

}  // namespace
}  // namespace vq::test
