// The selector-group rows of categories and modifier schemes: which groups
// give a row, the pages each row counts, and the button that opens the
// designer on the group's pages for the item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/collection_fixture.h"
#include "domain/halls/selectors.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/classprops.h"
#include "refs/items/refregistry.h"
#include "selectorrows_fixture.h"
#include "support/currentdialogs.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

constexpr int32_t kMenuGroup = 10, kPaymentGroup = 11, kPresetGroup = 12, kClosedGroup = 13;
constexpr int32_t kSoups = 5, kDesserts = 6;

class GroupSelectorRows : public SelectorRowsFixture {
 protected:
  GroupSelectorRows() {
    StartBaseReferenceManager(false, "STATION1");
    RegisterDialogEditors();
    RegisterSelectors();
    auto* cats = RegisterLoaded<TCategListItems>(kCategListRefNo, "CATEGLIST");
    auto* schemes = RegisterLoaded<TModiSchemes>(kModiSchemesRefNo, "MODISCHEMES");
    Group(kMenuGroup, 1, "Menu");
    Group(kPaymentGroup, 2, "Payments");  // another selector type
    Group(kPresetGroup, 1, "Preset")->FOvalisPreset = pmDealer;
    Group(kClosedGroup, 1, "Closed")->FStatus = rsInactive;
    for (int32_t ident : {kSoups, kDesserts}) {
      auto* c = static_cast<TCategListItem*>(cats->CreateItem(ident));
      c->FName = dynstr040("Category " + std::to_string(ident));
      c->FStatus = rsActive;
    }
    scheme_ = static_cast<TModiScheme*>(schemes->CreateItem(kSoups));  // the same ident in another collection
    scheme_->FName = dynstr040("Toppings");
    scheme_->FStatus = rsActive;
    soups_ = static_cast<TCategListItem*>(cats->FindItem(kSoups));
  }
  ~GroupSelectorRows() override { StopBaseReferenceManager(); }

  // The item's selector-group rows, by the group each stands for.
  static std::vector<const TPropInfo*> Rows(TReferentItem* item) {
    return RowsOfType(item, VQ_TYPEINFO(TGroupSelectorProp));
  }
  static const TPropInfo* RowOf(TReferentItem* item, int32_t group) {
    for (const TPropInfo* p : Rows(item))
      if (p->Index == group) return p;
    return nullptr;
  }
  // The editor the inspector makes for the row, bound to the item.
  static std::unique_ptr<TvqPropertyEditor> Editor(TReferentItem* item, const TPropInfo* prop) {
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, item);
    EXPECT_EQ(cls, TMenuGroupSelectorsEdit::StaticEditorClass());
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, 1, nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetPropEntry(0, item, prop);
    return editor;
  }
  static std::string Text(TvqPropertyEditor& editor) {
    std::string text;
    editor.GetValueText(text);
    return text;
  }

  TCategListItem* soups_ = nullptr;
  TModiScheme* scheme_ = nullptr;
};

TEST_F(GroupSelectorRows, OnlyAccessibleMenuGroupsWithoutPresetGiveARow) {
  for (TReferentItem* item : {static_cast<TReferentItem*>(soups_), static_cast<TReferentItem*>(scheme_)}) {
    const std::vector<const TPropInfo*> rows = Rows(item);
    ASSERT_EQ(rows.size(), 1u) << item->ClassName();
    EXPECT_EQ(rows.front()->Index, kMenuGroup);
  }
}

TEST_F(GroupSelectorRows, TheRowCountsTheGroupsLivePagesThatLeadToTheItem) {
  Page(kMenuGroup, 400, kSoups);
  Page(kMenuGroup, 400, kSoups);
  Page(kMenuGroup, 400, kSoups, rsDeleted);  // deleted pages do not count
  Page(kMenuGroup, 400, kSoups, rsInactive);
  Page(kMenuGroup, 400, kDesserts);  // another category
  Page(kMenuGroup, 939, kSoups);     // the modifier scheme of the same ident
  Page(kPaymentGroup, 400, kSoups);  // another group
  Page(kMenuGroup, 401, kSoups);     // a modifier group's operation

  const struct {
    TReferentItem* item;
    const char* text;
  } cases[] = {{soups_, "3 pages"}, {scheme_, "1 pages"}};
  for (const auto& c : cases) {
    const TPropInfo* row = RowOf(c.item, kMenuGroup);
    ASSERT_NE(row, nullptr) << c.item->ClassName();
    std::unique_ptr<TvqPropertyEditor> editor = Editor(c.item, row);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(*editor), c.text) << c.item->ClassName();
    for (int a = paValueList; a <= paMultiChecked; ++a)
      EXPECT_EQ(editor->GetAttribute(a), a == paDialog || a == paReadOnly) << "attribute " << a;
    // The count follows the pages: writing it changes nothing.
    SetOrdProp(c.item, row, 42);
    EXPECT_EQ(Text(*editor), c.text);
  }
}

TEST_F(GroupSelectorRows, TheButtonOpensTheDesignerOnTheGroupsPagesForTheItem) {
  TScriptedContext context;
  std::vector<std::string> opened;
  RecordDesignerOpenings(context, opened);
  const struct {
    TReferentItem* item;
    bool readOnly;
    const char* expected;
  } cases[] = {
      {soups_, false, "10 400 5"},  // a category: the page operation that takes a category
      {soups_, true, "10 400 5 ro"},
      {scheme_, false, "10 939 5"},  // a modifier scheme: its own operation
  };
  for (const auto& c : cases) {
    opened.clear();
    std::unique_ptr<TvqPropertyEditor> editor = Editor(c.item, RowOf(c.item, kMenuGroup));
    ASSERT_NE(editor, nullptr);
    EXPECT_THROW(editor->Edit(c.readOnly), EPropertyUnchanged) << c.expected;
    EXPECT_EQ(opened, std::vector<std::string>{c.expected});
  }

  // A group gone since the row was made is reported, and nothing opens.
  std::unique_ptr<TvqPropertyEditor> editor = Editor(soups_, RowOf(soups_, kMenuGroup));
  ASSERT_NE(editor, nullptr);
  opened.clear();
  groups_->DeleteByIdent(kMenuGroup);
  EXPECT_EQ(CodeOf([&] { editor->Edit(false); }), 406);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace vq::test
