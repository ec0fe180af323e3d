#include <gtest/gtest.h>

#include <map>

#include "print/graph/graphfuncs.h"
#include "print/graph/graphreport.h"
#include "print/pddb.h"
#include "print/qt/graphmaket.h"
#include "rtl/classes.h"
#include "rtl/objecthandles.h"

using namespace vq;

TEST(ReportFunctions, ToWordsRU) {
  const struct {
    double amount;
    const char* words;
  } cases[] = {
      {1234.56, "одна тысяча двести тридцать четыре рубля 56 копеек"},
      {21, "двадцать один рубль 00 копеек"},
      {2000, "две тысячи рублей 00 копеек"},
      {11, "одиннадцать рублей 00 копеек"},
      {1000000, "один миллион рублей 00 копеек"},
      {21.01, "двадцать один рубль 01 копейка"},
      {0, "00 копеек"},
      {-3, "минус три рубля 00 копеек"},
      // Kopecks always in two digits, rounded half up, carried into roubles.
      {12.5, "двенадцать рублей 50 копеек"},
      {12.345, "двенадцать рублей 35 копеек"},
      {1.999, "два рубля 00 копеек"},
      {112.02, "сто двенадцать рублей 02 копейки"},
      // Beyond fifteen digits: still words, never an exponent.
      {1e15, "один квадрильон рублей 00 копеек"},
      {1e-7, "00 копеек"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToWordsRU(c.amount), c.words) << c.amount;
}

TEST(ReportFunctions, NumberWordsGenderAndGroups) {
  EXPECT_EQ(NumberWordsRU("", 'm'), "Нуль");
  EXPECT_EQ(NumberWordsRU("1", 'f'), "одна ");
  EXPECT_EQ(NumberWordsRU("2", 'n'), "два ");
  EXPECT_EQ(NumberWordsRU("1", 'n'), "одно ");
  EXPECT_EQ(NumberWordsRU("2001012", 'm'), "два миллиона одна тысяча двенадцать ");
  EXPECT_EQ(NumberWordsRU("- 5", 'm'), "минус пять ");
  EXPECT_EQ(NumberWordsRU("-000", 'm'), "");
  // Group ten and above share one name.
  EXPECT_EQ(NumberWordsRU("1" + std::string(33, '0'), 'm'), "один многольён ");
}

namespace {

// The items the sample data answers: plain objects stand in for reference items.
TComponent& Soup() {
  static TComponent* const soup = new TComponent;
  return *soup;
}
TComponent& Salad() {
  static TComponent* const salad = new TComponent;
  return *salad;
}

// Reference data of a layout: two item classes, items by ident and code.
TReportDataCallbacks SampleData(std::map<std::string, std::string> variables) {
  TReportDataCallbacks c;
  c.ItemByNumber = [](const std::string& col, int32_t number) -> std::optional<TReportItem> {
    if (col == "RefItemClasses") {
      const TClass classes[] = {TComponent::StaticClass(), TPersistent::StaticClass()};
      if (number < 0 || number > 1) return std::nullopt;
      return TReportItem{.Class = classes[number], .Name = classes[number]->ClassName()};
    }
    if (col == "Dishes" && number == 12) return TReportItem{.Object = &Soup(), .Name = "Soup"};
    return std::nullopt;
  };
  c.ItemByCode = [](const std::string& col, int32_t code) -> std::optional<TReportItem> {
    if (col == "Dishes" && code == 7) return TReportItem{.Object = &Salad(), .Name = "Salad"};
    return std::nullopt;
  };
  c.VariableValue = [variables = std::move(variables)](const std::string& name, std::string& value) {
    auto it = variables.find(name);
    if (it == variables.end()) return false;
    value = it->second;
    return true;
  };
  return c;
}

}  // namespace

TEST(ReportFunctions, LookupsOnlyWhileCallbacksInstalled) {
  RegisterReportFunctions();
  TGraphReport report;
  EXPECT_EQ(report.Evaluate("getItemBySIFRNum('Dishes', 12)").AsNumber(), 0);
  EXPECT_TRUE(ReportItemClasses().empty());
  EXPECT_TRUE(KnownReportVariables().empty());
  {
    TReportDataScope scope(SampleData({{"RestaurantName", "Ivy"}, {"MaketName", std::string(5000, 'x')}}));
    // Items come as the object handles scripts use for them.
    const double soup = report.Evaluate("getItemBySIFRNum('Dishes', 12)").AsNumber();
    EXPECT_NE(soup, 0);
    EXPECT_EQ(HandleToObject(static_cast<int32_t>(soup)), &Soup());
    EXPECT_EQ(ReportItemBySIFRNum("Dishes", 12), &Soup());
    EXPECT_EQ(report.Evaluate("GetItemByCodeNum('Dishes', 7)").AsNumber(), ObjectToHandle(&Salad()));
    EXPECT_EQ(report.Evaluate("getItemByCodeNum('Dishes', 8)").AsNumber(), 0);
    EXPECT_EQ(ReportItemClasses(), (std::vector<TClass>{TComponent::StaticClass(), TPersistent::StaticClass()}));
    EXPECT_EQ(KnownReportVariables(), (std::vector<std::string>{"RestaurantName", "MaketName"}));
    std::string value;
    ASSERT_TRUE(ReportVariable("MaketName", value));
    EXPECT_EQ(value.size(), kReportVariableMax);
    EXPECT_FALSE(ReportVariable("RestaurantAddr", value));
  }
  EXPECT_FALSE(ReportDataCallbacksInstalled());
  EXPECT_EQ(report.Evaluate("getItemBySIFRNum('Dishes', 12)").AsNumber(), 0);
  EXPECT_EQ(report.Evaluate("towordsru(21.01)").AsText(), "двадцать один рубль 01 копейка");
}

// A graphic receipt layout reaches the reference data only while it prints.
TEST(ReportFunctions, PrintedLayoutReachesReferenceDataOfItsName) {
  RegisterReportFunctions();
  TPDDataSource source;
  TGraphReport layout;
  TGraphBand* title = layout.AddPage()->AddBand("Title", graphband::kReportTitle);
  title->Height = 20;
  auto* memo = title->Add<TGraphMemo>("m1");
  memo->Width = 600;
  memo->Height = 20;
  memo->Text = "[getItemByCodeNum('Dishes', 7)] [ToWordsRU(2000)]";
  std::string askedFor;
  ReportDataCallbacksHook.Set([&askedFor](const std::string& maketName) -> std::optional<TReportDataCallbacks> {
    askedFor = maketName;
    return SampleData({});
  });
  auto report = PrepareGraphMaket("Receipt", layout.SaveToText(), source, 1);
  ReportDataCallbacksHook.Set(nullptr);
  EXPECT_EQ(askedFor, "Receipt");
  EXPECT_EQ(report->ExportText(), std::to_string(ObjectToHandle(&Salad())) + " две тысячи рублей 00 копеек\n");
  EXPECT_FALSE(ReportDataCallbacksInstalled());
}
