#include "print/pdtrans.h"

#include <gtest/gtest.h>

#include "core/text/localize.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "rtl/hook.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

using VT = TPDVarType;

const TTypeInfo* NameType() {
  static const TTypeInfo info = MakeStringType("string", tkLString);
  return &info;
}

// A layout over "Dishes" (with a reference field to dishes, collection 8) and
// "Pays", in a German dictionary, with reference paths Name, Category and
// Category.Name.
class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dictionary = std::make_unique<TDictionary>();
    dictionary->LangName = "German";
    dictionary->Ext = ".DEU";
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Dishes", "Gerichte"},
             {"Name", "Bezeichnung"},
             {"Price", "Preis"},
             {"Quantity", "Menge"},
             {"Dish", "Gericht"},
             {"Dish name", "Gericht name"},
             {"Seat", "Seat num"},
             {"Pays", "Zahlungen"},
             {"SUM", "Summe"},
             {"RecCount", "Anzahl"},
             {"Virtual", "Virtuell"},
             {"MainParent", "Oberteil"},
             {"Price //Price of one", "Preis //Preis pro Stueck"}})
      dictionary->AddTranslate(key, value, false);
    DictList().Add(std::move(dictionary));
    previous_ = DictList().SetActiveDictIndex(DictList().GetDictCount() - 1, false);
    ClearMaketTranslationCaches();

    RefPropertyExistsHook.Set([](int32_t col, const std::string& path) {
      return col == 8 && (SameText(path, "Name") || SameText(path, "Category") || SameText(path, "Category.Name"));
    });
    RefPropertyTypeHook.Set([](int32_t, const std::string& path) -> const TTypeInfo* {
      return SameText(path, "Category") ? TypeInfoOf<int32_t>() : NameType();
    });
    RefPropertiesHook.Set([](int32_t col, const std::string& path) {
      if (col != 8) return std::vector<TPDRefProperty>{};
      if (path.empty())
        return std::vector<TPDRefProperty>{{"Name", "Dish name", "The printed name"},
                                           {"Category", "Dish category", "The group"}};
      return std::vector<TPDRefProperty>{{"Name", "Dish name", ""}};
    });

    dishes_ = new TPDDataSet;
    dishes_->SetName("Dishes");
    for (auto [name, type, ref] : std::initializer_list<std::tuple<const char*, VT, int>>{{"Name", VT::vtString, 0},
                                                                                          {"Price", VT::vtFrac, 0},
                                                                                          {"Quantity", VT::vtFrac, 0},
                                                                                          {"Dish", VT::vtInteger, 8},
                                                                                          {"Seat", VT::vtInteger, 0}})
      dishes_->FieldDefs()->AddField(type, name, {}, ref);
    source_.AddDataSet(dishes_);
    pays_ = new TPDDataSet;
    pays_->SetName("Pays");
    pays_->FieldDefs()->AddField(VT::vtFrac, "Sum");
    source_.AddDataSet(pays_);
    doc_ = report_.AddPage();
    report_.SetDataSource(&source_);
    band_ = new TPDBand(doc_);
    band_->SetBandType(btMasterData);
    band_->SetDataSetName("Dishes");
    memo_ = new TPDMemo(band_);
    manager_ = GetMaketTranslateManager(report_, 0);
  }

  void TearDown() override {
    ReleaseTranslateManager(report_);
    ShowSystemNames() = false;
    RefPropertyExistsHook.Reset();
    RefPropertyTypeHook.Reset();
    RefPropertiesHook.Reset();
    CheckTablesHook.Reset();
    ClearMaketTranslationCaches();
    DictList().SetActiveDictIndex(previous_, false);
    DictList().Clear();
  }

  TPDReport report_;
  TPDDataSource source_;
  TPDDataSet* dishes_ = nullptr;
  TPDDataSet* pays_ = nullptr;
  TPDDocument* doc_ = nullptr;
  TPDBand* band_ = nullptr;
  TPDMemo* memo_ = nullptr;
  std::shared_ptr<TPDMaketTranslateManager> manager_;
  int previous_ = 0;
};

TEST_F(TranslateTest, FieldsAreNamedFromCaptionsWithoutDotsSpacesOrDashes) {
  // Named when the manager was made: translated captions, "Seat num" joined.
  EXPECT_EQ(dishes_->FieldDefs()->GetFieldDef(1)->UserName(), "Preis");
  EXPECT_EQ(dishes_->FieldDefs()->GetFieldDef(4)->UserName(), "Seatnum");
  EXPECT_EQ(GetFieldDefDisplayName(*dishes_->FieldDefs()->GetFieldDef(4)), "Seatnum");
  ShowSystemNames() = true;
  EXPECT_EQ(GetFieldDefDisplayName(*dishes_->FieldDefs()->GetFieldDef(4)), "Seat");
}

TEST_F(TranslateTest, FieldsAreNamedFromCheckTablesAndClassProperties) {
  CheckTablesHook.Set([] {
    return std::vector<TPDCheckTable>{{5, "Lines", {{"Price", "Price of one"}}},
                                      {6, "PAYS", {{"Sum", "The paid sum"}}}};
  });
  dishes_->AliasInfo = 5;
  pays_->RefColNum = 8;
  pays_->FieldDefs()->AddField(VT::vtInteger, "Category");
  pays_->FieldDefs()->GetFieldDef(0)->AliasInfo = "pays.Sum";
  NameFieldDefs(source_);
  const TPDFieldDef* price = dishes_->FieldDefs()->GetFieldDef(1);
  EXPECT_EQ(price->UserName(), "Preis");
  EXPECT_EQ(price->Desc, "Preis pro Stueck");
  // "Name" has no entry in the table: its caption.
  EXPECT_EQ(dishes_->FieldDefs()->GetFieldDef(0)->UserName(), "Bezeichnung");
  // A table named before the dot; no translation for the joined text.
  EXPECT_EQ(pays_->FieldDefs()->GetFieldDef(0)->UserName(), "Sum");
  EXPECT_EQ(pays_->FieldDefs()->GetFieldDef(0)->Desc, "The paid sum");
  // A property of the class of the dataset's collection.
  EXPECT_EQ(pays_->FieldDefs()->GetFieldDef(1)->UserName(), "Dishcategory");
  EXPECT_EQ(pays_->FieldDefs()->GetFieldDef(1)->Desc, "The group");
}

TEST_F(TranslateTest, OneTextBothWays) {
  struct Case {
    const char* system;
    const char* user;
  };
  const Case cases[] = {
      {"[Name] x [Price]", "[Bezeichnung] x [Preis]"},
      {"[Pays.Sum]", "[Zahlungen.Sum]"},
      {"[Price*Quantity]", "[Preis*Menge]"},
      {"[SUM(Price)]", "[SUMME(Preis)]"},
      {"[SUMIF(Price;Quantity>=2)]", "[SUMIF(Preis;Menge>=2)]"},
      {"[RecCount]", "[Anzahl]"},
      {"[Unknown] stays", "[Unknown] stays"},
      {"no brackets", "no brackets"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_->TextToUser(memo_, c.system), c.user) << c.system;
    EXPECT_EQ(manager_->TextToSystem(memo_, c.user), c.system) << c.user;
  }
  // A qualified expression keeps its operator and drops the band's own dataset.
  EXPECT_EQ(manager_->TextToUser(memo_, "[Dishes.Price*Dishes.Quantity]"), "[Preis*Menge]");
}

TEST_F(TranslateTest, SystemNamesSwitchKeepsNamesButRewritesAttributeCalls) {
  ShowSystemNames() = true;
  EXPECT_EQ(manager_->TextToUser(memo_, "[Name] [Price]"), "[Name] [Price]");
  EXPECT_EQ(manager_->TextToUser(memo_, "sattrvalue('Dishes.Dish.Name')"), "[Dish.Name]");
  EXPECT_EQ(manager_->TextToUser(memo_, "[SUM(Price)]"), "[SUM(Price)]");
}

TEST_F(TranslateTest, AttributeCallsBecomeUserPathsAndComeBackTyped) {
  const std::string user = manager_->TextToUser(memo_, "SATTRVALUE('Dishes.Dish.Name')");
  EXPECT_EQ(user, "[Gericht.Gerichtname]");
  EXPECT_EQ(manager_->TextToSystem(memo_, user), "[Dishes.Dish.Name]");
  EXPECT_EQ(manager_->ScriptToSystem(memo_, user), "sAttrValue('Dishes.Dish.Name')");
  EXPECT_EQ(manager_->ScriptToSystem(memo_, "[Gericht.Category]"), "iAttrValue('Dishes.Dish.Category')");
  // From another band's memo the dataset leads the user path.
  auto* other = new TPDBand(doc_);
  other->SetBandType(btMasterData);
  other->SetDataSetName("Pays");
  auto* otherMemo = new TPDMemo(other);
  EXPECT_EQ(manager_->TextToUser(otherMemo, "IATTRVALUE('Dishes.Dish.Category')"), "[Gerichte.Gericht.Dishcategory]");
}

TEST_F(TranslateTest, ScriptFormDropsBracketsOutsideQuotesOnly) {
  EXPECT_EQ(manager_->ScriptToSystem(memo_, "x := '[Preis]' + [Preis];"), "x := '[Price]' + Dishes.Price;");
  // A name that resolves nowhere stays as written (a variable of the run, say).
  EXPECT_EQ(manager_->ScriptToSystem(memo_, "[Nothing]"), "[Nothing]");
  EXPECT_EQ(manager_->TextToUser(memo_, "[PageNo] [Pays.Nothing]"), "[PageNo] [Pays.Nothing]");
}

TEST_F(TranslateTest, AlternativeLanguageMemosTakeAlternativePaths) {
  GlobalVariables().AddEx("RestaurantName", "System.Restaurant.Name", VT::vtString, "System.Restaurant.AltName");
  memo_->Content()->SetText("[RestaurantName]");
  auto* alt = new TPDMemo(band_);
  alt->AltLang = true;
  alt->Content()->SetText("[RestaurantName]");
  manager_->ReportToSystem();
  EXPECT_EQ(Trim(memo_->Content()->Text()), "[System.Restaurant.Name]");
  EXPECT_EQ(Trim(alt->Content()->Text()), "[System.Restaurant.AltName]");
  GlobalVariables().Delete(GlobalVariables().Count() - 1);
}

TEST_F(TranslateTest, WholeReportGoesToUserFormAndBack) {
  memo_->Content()->SetText("[Name] [SUM(Price)]");
  band_->SortKeys = "Name DESC;Price";
  band_->GroupFields = "Seat";
  band_->Category = "Seat";
  TPDFieldDef* calc = band_->CalcFields()->AddField(VT::vtFrac, "Total");
  calc->Expression = "Price*Quantity";
  auto* param = report_.RepParams()->Add();
  param->FieldName = "Price";
  const std::string stored = report_.SaveToString();
  manager_->ReportToUser();
  EXPECT_EQ(band_->DataSetName(), "Gerichte");
  EXPECT_EQ(band_->SortKeys, "Bezeichnung desc;Preis");
  EXPECT_EQ(band_->GroupFields, "Seatnum");
  EXPECT_EQ(band_->Category, "Seatnum");
  EXPECT_EQ(calc->Expression, "Preis*Menge");
  EXPECT_EQ(param->FieldName, "Preis");
  EXPECT_EQ(Trim(memo_->Content()->Text()), "[Bezeichnung] [SUMME(Preis)]");
  manager_->ReportToSystem();
  EXPECT_EQ(band_->DataSetName(), "Dishes");
  EXPECT_EQ(band_->SortKeys, "Name desc;Price");
  EXPECT_EQ(param->FieldName, "Price");
  EXPECT_EQ(Trim(memo_->Content()->Text()), "[Name] [SUM(Price)]");
  EXPECT_EQ(calc->Expression, "Price*Quantity");
  band_->SortKeys = "Name DESC;Price";
  EXPECT_EQ(report_.SaveToString(), stored);
}

TEST_F(TranslateTest, DataSetNamesBothWays) {
  auto* virt = new TPDVDataSet("Virtual[3]");
  source_.AddDataSet(virt);
  EXPECT_EQ(DataSetNameToUser(report_, "Dishes"), "Gerichte");
  EXPECT_EQ(DataSetNameToUser(report_, "Virtual[3]"), "Virtuell[3]");
  EXPECT_EQ(DataSetNameToUser(report_, "Nowhere"), "Nowhere");
  EXPECT_EQ(DataSetNameToSystem(report_, "Gerichte"), "Dishes");
  EXPECT_EQ(DataSetNameToSystem(report_, "Virtuell[3]"), "Virtual[3]");
  EXPECT_EQ(DataSetNameToSystem(report_, "Nowhere"), "Nowhere");
  EXPECT_EQ(FieldRefToUser(report_, dishes_, "MainParent"), "Oberteil");
  EXPECT_EQ(FieldRefToSystem(report_, dishes_, "Oberteil"), "MainParent");
  EXPECT_EQ(FieldRefToUser(report_, dishes_, "Pays.Sum"), "Zahlungen.Sum");
  EXPECT_EQ(FieldRefToSystem(report_, dishes_, "Zahlungen.Sum"), "Pays.Sum");
  EXPECT_EQ(FieldRefToSystem(report_, dishes_, "Gerichte.Preis"), "Price");
}

TEST_F(TranslateTest, FilterScripts) {
  struct Case {
    const char* filter;
    const char* script;
  };
  const Case cases[] = {
      {"", ""},
      {";", "begin\r\n  Filter := True;\r\nend"},
      {"[Preis]>10; [Menge]<5", "begin\r\n  Filter := (Dishes.Price>10) and (Dishes.Quantity<5);\r\nend"},
      {"Price>10", "begin\r\n  Filter := (Price>10);\r\nend"},
      {"begin x := [Preis]; Filter := x > 1; end", "begin x := Dishes.Price\r\nFilter := x > 1\r\nend\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterToScript(band_, c.filter), c.script) << c.filter;
}

TEST_F(TranslateTest, OneManagerPerReportUntilReleased) {
  auto again = GetMaketTranslateManager(report_, kTranslateUtf8);
  EXPECT_EQ(again, manager_);
  EXPECT_EQ(again->Flags(), 0);
  EXPECT_EQ(again->GetReport(), &report_);
  ReleaseTranslateManager(report_);
  auto fresh = GetMaketTranslateManager(report_, kTranslateUtf8);
  EXPECT_NE(fresh, manager_);
  EXPECT_EQ(fresh->Flags(), kTranslateUtf8);
}

TEST_F(TranslateTest, PropertyCaptionsFollowTheDictionary) {
  EXPECT_EQ(manager_->TextToUser(memo_, "[Dish.Name]"), "[Gericht.Gerichtname]");
  // The built-in language: the captions as the classes give them.
  DictList().SetActiveDictIndex(0, false);
  ReleaseTranslateManager(report_);
  auto builtIn = GetMaketTranslateManager(report_, 0);
  EXPECT_EQ(builtIn->TextToUser(memo_, "[Dish.Name]"), "[Dish.Dishname]");
}

}  // namespace
}  // namespace vq
