// The set and right-level rows the program registers at start-up, over the
// demo chain: the plain set rows of stations, function keys and report
// servers list their collections, and every class with a right level links
// it to a right. (The registrations are the program's, so these run where
// the shell's registration tables are.)
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/values/longset.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/selectortypes.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/longsetedit.h"
#include "inspector/links/linkprop.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "shell/menus/menuregs.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/longsetrows.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class RightRowsDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    before_.Assign(&CurrentManUser());
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterMenuLinkTypes();
    RegisterMenuLinkProperties();
  }
  void TearDown() override {
    chain_.Stop();
    CurrentManUser().Assign(&before_);
  }
  static std::unique_ptr<TvqPropertyEditor> Element(TLongSetProperty& editor, const std::string& caption) {
    return ElementRow(editor, caption);
  }

  TDemoLogin chain_;
  TManUserInfo before_;
};

TEST_F(RightRowsDemo, PlainSetRowsListTheirCollections) {
  test::TScriptedContext context;
  context.Dialogs.OnQuestion = [](const std::string&) { return true; };
  struct Case {
    const char* owner;
    const char* prop;
    int32_t refNo;
    TClass elementClass;
  } cases[] = {{"TCashStation", "Rights", kRightGroupsRefNo, TRight::StaticClass()},
               {"TVQ7FunctionKey", "SlctTypes", kSelectorTypesRefNo, nullptr},
               {"TVQReportServer", "ItemsRights", kObjectRightsRefNo, Tvq7AccessObjectRight::StaticClass()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner) + "." + c.prop);
    TClass owner = GetClass(c.owner);
    ASSERT_NE(owner, nullptr);
    const std::unique_ptr<TObject> object = owner->Create();
    const TPropInfo* prop = owner->FindProperty(c.prop);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(GetPropertyEditorClass(prop, object.get()), TLongSetProperty::StaticEditorClass());
    const TRefPropInfo* info = FindRefPropInfo(prop->PropType, owner, c.prop);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->RefNo, c.refNo);
    auto editor = std::make_unique<TLongSetProperty>(nullptr, 1, nullptr);
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetPropEntry(0, object.get(), prop);
    EXPECT_EQ(editor->GetElementRefNo(), c.refNo);
    const auto elements = editor->Elements();
    ASSERT_FALSE(elements.empty());
    for (const auto& [caption, item] : elements)
      EXPECT_TRUE(c.elementClass == nullptr || item->InheritsFrom(c.elementClass)) << caption;
    // The first element through its row, then back.
    const int32_t bit = editor->GetItemBit(elements[0].second);
    editor->GetLongSetAt(0)->Clear();
    Element(*editor, elements[0].first)->SetValue("True");
    EXPECT_TRUE(editor->GetLongSetAt(0)->GetBit(bit));
    std::string text;
    editor->GetValueText(text);
    EXPECT_EQ(text, "[" + elements[0].first + "]");
    editor->SetValue("[]");
    EXPECT_FALSE(editor->GetLongSetAt(0)->GetBit(bit));
  }
}

// Every class that publishes RightLvl links it to a right; the restaurants
// show theirs by name.
TEST_F(RightRowsDemo, RightLevelsLinkToRights) {
  std::set<std::string> carriers;
  for (int32_t refNo = 1; refNo < 400; ++refNo) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    TClass cls = c != nullptr ? c->GetItemClass() : nullptr;
    const TPropInfo* prop = cls != nullptr ? cls->FindProperty("RightLvl") : nullptr;
    if (prop == nullptr) continue;
    carriers.insert(cls->ClassName());
    const TRefPropInfo* info = FindRefPropInfo(prop->PropType, cls, "RightLvl");
    ASSERT_NE(info, nullptr) << cls->ClassName();
    EXPECT_EQ(info->ItemClass, TRight::StaticClass()) << cls->ClassName();
  }
  EXPECT_TRUE(carriers.count("TVQ7Restaurant"));
  EXPECT_GE(carriers.size(), 5u);

  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(FindItemByRefNo(kRestaurantsRefNo, 1, false));
  TvqInspectorRow* row = inspector.FindRow("RightLvl");
  ASSERT_NE(row, nullptr);
  auto* link = dynamic_cast<TRefProperty*>(row->Editor);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetRefName(), kRightsRefNo);
  EXPECT_NE(inspector.Dump().find("Right level = 10\n"), std::string::npos) << "the row reads as words";
  TReferentItem* right = CollectionByRefNo(link->GetRefName())->Find(link->GetValueAt(0));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->GetName(), "Riverside Bistro");
}

}  // namespace
}  // namespace vq::test
