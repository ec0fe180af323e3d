// The log configuration and class-information editors over the demo chain:
// which class infos are listed, the log rows of a class and what setting
// them stores, the views offered, and what the class infos' search finds.
#include <algorithm>

#include "demoeditors.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/staff/employees.h"
#include "inspector/base/objinspector.h"
#include "refedit/forms/logconfigform.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"

namespace vq::test {
namespace {

using LogEditors = DemoEditors;

TClassInfoItem* Info(int32_t refNo) {
  auto* info = ObjectAs<TClassInfoItem>(
      static_cast<TObject*>(GetCollectionByRefNo(kClassInfosRefNo, true, true)->FindItem(refNo * 256 + 1)));
  EXPECT_NE(info, nullptr) << refNo;
  return info;
}

TReferentItem* Group() {
  return static_cast<TReferentItem*>(
      GetCollectionByRefNo(kClassInfoGroupsRefNo, true, true)->FindItem(kDemoClassInfoGroup));
}

TEST_F(LogEditors, OnlyClassInfosWithEditedAliasesAreListedOneAtATime) {
  TfmRefEdit& w = Open("TfmLogConfig");
  EXPECT_EQ(w.Caption().rfind("Log Configuration", 0), 0u) << w.Caption();
  ASSERT_TRUE(w.SelectGroups({Group()}));
  std::vector<int32_t> listed;
  for (const TListRow& row : w.Rows().Rows()) listed.push_back(row.first->GetIdent());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed,
            (std::vector<int32_t>{kMenuItemsRefNo * 256 + 1, kCurrenciesRefNo * 256 + 1, kEmployeesRefNo * 256 + 1}))
      << "the discount's info edits no aliases";
  EXPECT_FALSE(w.ApplyViewMode(vmTable));
  EXPECT_NE(w.Rows().ViewMode(), vmTable);
  EXPECT_TRUE(w.ApplyViewMode(vmList));
  EXPECT_FALSE(w.Policies().Make->CollectionAllowAdd(TvqTab::GetCollection(w.TabSet().Current()),
                                                     TClassInfoItem::StaticClass()));
  ASSERT_GE(w.Rows().Rows().size(), 2u);
  ASSERT_TRUE(w.SelectRows({0, 1}, true));
  EXPECT_EQ(w.Rows().Selected().size(), 1u) << "one class info at a time";
  EXPECT_EQ(w.Rows().Selected().front(), w.Rows().Rows()[1].first);
}

TEST_F(LogEditors, TheRowsOfAClassFollowItsHiddenAndAlwaysLoggedLists) {
  TfmRefEdit& w = Open("TfmLogConfig");
  ASSERT_TRUE(w.SelectGroups({Group()}));
  TClassInfoItem* currency = Info(kCurrenciesRefNo);
  ASSERT_GE(w.Rows().RowOf(currency), 0);
  ASSERT_TRUE(w.SelectRows({w.Rows().RowOf(currency)}, true));
  TvqInspectorModel& insp = w.Inspector();
  auto row = [&](const char* name) -> TvqInspectorRow* {
    TvqInspectorRow* r = insp.FindRow(name);
    return r != nullptr && TvqInspectorModel::IsShown(r) ? r : nullptr;
  };
  struct Case {
    const char* name;
    bool shown;
    const char* value;
    bool editable;
  } cases[] = {
      {"Name", true, "True", false},       // always logged: read-only
      {"Code", true, "True", false},       // hidden, but the chain's infos always log it
      {"RoundMethod", false, "", false},   // hidden
      {"RoundRule", true, "False", true},  // not logged
      {"ExtCode", true, "True", true},    {"ciNameOfClass", false, "", false},  // the record's own fields never show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvqInspectorRow* r = row(c.name);
    ASSERT_EQ(r != nullptr, c.shown);
    if (r == nullptr) continue;
    ASSERT_NE(dynamic_cast<TLogPropEdit*>(r->Editor), nullptr);
    EXPECT_EQ(r->Editor->Value(), c.value);
    EXPECT_EQ(w.Policies().Inspect->AllowEditProperty(c.name), c.editable);
  }
  // Logging a property removes every occurrence; not logging it adds one.
  // Logging removes the entry; not logging adds one (the list keeps no
  // duplicates, so a second "False" adds nothing).
  TStringList& log = currency->List(ciplLog);
  auto entries = [&](const char* name) {
    int n = 0;
    for (int i = 0; i < log.Count(); ++i) n += log[i] == name ? 1 : 0;
    return n;
  };
  ASSERT_EQ(entries("RoundRule"), 1);
  TvqInspectorRow* rule = row("RoundRule");
  ASSERT_NE(rule, nullptr);
  rule->Editor->SetValue("True");
  EXPECT_EQ(entries("RoundRule"), 0);
  EXPECT_EQ(rule->Editor->Value(), "True");
  TvqInspectorRow* ext = row("ExtCode");
  ASSERT_NE(ext, nullptr);
  ext->Editor->SetValue("False");
  ext->Editor->SetValue("false");
  EXPECT_EQ(entries("ExtCode"), 1) << "added once; only \"True\" logs";
  EXPECT_EQ(ext->Editor->Value(), "False");
  Shoot(w, "TfmLogConfig");
  w.Session().Undo();
}

TEST_F(LogEditors, TheClassInfosAreFoundByCaptionIdentOrAlternativeNameOnly) {
  TfmRefEdit& w = Open("TfmClassInfos");
  ASSERT_TRUE(w.SelectGroups({Group()}));
  const size_t all = w.Rows().Rows().size();
  EXPECT_EQ(all, 4u);
  struct Case {
    std::string text;
    size_t rows;
  } cases[] = {
      {std::to_string(kCurrenciesRefNo * 256 + 1), 1},  // the ident
      {"currency", 1},                                  // the caption
      {"TCURRENCY", 0},                                 // the class name is no caption
      {"zzz", 0},
  };
  for (const Case& c : cases) {
    w.SetFindFilter(true, c.text);
    EXPECT_EQ(w.Rows().Rows().size(), c.rows) << c.text;
  }
  w.SetFindFilter(false, "zzz");
  EXPECT_EQ(w.Rows().Rows().size(), all) << "the panel off admits every item";
  Shoot(w, "TfmClassInfos");
}

}  // namespace
}  // namespace vq::test
