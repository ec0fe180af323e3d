// The inspector captions per class and language: built once, kept until
// cleared, merged over several objects, and a failure cached for nothing.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "domain/currencies.h"
#include "domain/menuitems.h"
#include "inspector/propaliases.h"
#include "refedit/aliascache.h"
#include "refedit/refeditform.h"

namespace vq::test {
namespace {

class AliasCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAliasesCache();
    AliasLanguageHook.Set([this] { return language_; });
    AliasGroupHook.Set([this](TvqAliasGroupRec& rec) {
      ++queries_[rec.ClassType->ClassName() + ":" + rec.Language];
      if (fail_) throw Exception("alias settings unreadable");
      TvqAliases& level = levels_[rec.ClassType->ClassName() + rec.Language];
      level.SetAsText(rec.ClassType == TCurrency::StaticClass() ? "[Main=Main]\nName=" + rec.Language + " name\n"
                                                                : "[Main=Main]\nCode=" + rec.Language + " code\n");
      rec.Entries[0] = &level;
      return true;
    });
  }
  void TearDown() override { ClearAliasesCache(); }

  std::string language_ = "English";
  bool fail_ = false;
  std::map<std::string, int> queries_;
  std::map<std::string, TvqAliases> levels_;
};

TEST_F(AliasCache, OneBuildPerClassAndLanguage) {
  TCurrency a, b;
  TvqAliases aliases;
  ASSERT_TRUE(LoadObjectsAliases({&a}, aliases, false));
  ASSERT_TRUE(LoadObjectsAliases({&b}, aliases, false));
  EXPECT_EQ(queries_["TCurrency:English"], 1);
  EXPECT_NE(aliases.GetAsText().find("English name"), std::string::npos) << aliases.GetAsText();
  language_ = "German";
  ASSERT_TRUE(LoadObjectsAliases({&a}, aliases, false));
  EXPECT_EQ(queries_["TCurrency:German"], 1);
  EXPECT_NE(aliases.GetAsText().find("German name"), std::string::npos);
  EXPECT_EQ(AliasesCacheSize(), 2);
  ClearAliasesCache();
  ASSERT_TRUE(LoadObjectsAliases({&a}, aliases, false));
  EXPECT_EQ(queries_["TCurrency:German"], 2);
}

TEST_F(AliasCache, SeveralClassesAreMerged) {
  TCurrency currency;
  TVQ7MenuItem dish;
  TvqAliases aliases;
  ASSERT_TRUE(LoadObjectsAliases({&currency, &dish}, aliases, false));
  const std::string text = aliases.GetAsText();
  EXPECT_NE(text.find("English name"), std::string::npos) << text;
  EXPECT_NE(text.find("English code"), std::string::npos) << text;
  EXPECT_TRUE(LoadObjectsAliases({}, aliases, false));
}

TEST_F(AliasCache, AFailureCachesNothingAndIsShownWhenAsked) {
  TCurrency currency;
  TvqAliases aliases;
  fail_ = true;
  EXPECT_THROW(LoadObjectsAliases({&currency}, aliases, false), Exception);
  std::vector<std::string> shown;
  RefEditErrorHook.Set([&](const std::string& m, const std::string&) {
    shown.push_back(m);
    return false;
  });
  EXPECT_FALSE(LoadObjectsAliases({&currency, &currency}, aliases, true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Inspection settings were not loaded due to following errors:", 0), 0u);
  EXPECT_NE(shown[0].find("The edit form will be closed."), std::string::npos);
  EXPECT_EQ(AliasesCacheSize(), 0);
  fail_ = false;
  EXPECT_TRUE(LoadObjectsAliases({&currency}, aliases, false));
  EXPECT_EQ(AliasesCacheSize(), 1);
}

TEST_F(AliasCache, ClearingWithNoticeTellsTheFormsOnlyOnceTheCacheIsEmpty) {
  TCurrency currency;
  TvqAliases aliases;
  ASSERT_TRUE(LoadObjectsAliases({&currency}, aliases, false));
  ASSERT_EQ(AliasesCacheSize(), 1);
  std::vector<int> sizesSeen;
  AliasesChangedHook.Set([&] { sizesSeen.push_back(AliasesCacheSize()); });
  ClearAliasesCacheAndNotify();
  ClearAliasesCache();
  AliasesChangedHook.Reset();
  EXPECT_EQ(sizesSeen, std::vector<int>{0}) << "the plain clear tells nobody";
}

}  // namespace
}  // namespace vq::test
