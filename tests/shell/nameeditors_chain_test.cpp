// The name rows after login on the demo chain: Name and AltName of the
// name-only classifier items (dishes, menu groups, categories, tables) get
// the rename-or-copy editor, or the UTF-8 memo where system parameter 82
// (Name) or 83 (AltName) holds 85.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/halls/halls.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/settings/parameters.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "refedit/tools/sysinfo.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "shell/hooks/editoranswers.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class NameEditorsChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    // Shift held skips the settings analysis and its window.
    ShiftHeldHook.Set([] { return true; });
  }
  void TearDown() override {
    ShiftHeldHook.Reset();
    chain_.Stop();
  }

  // The editor class of the inspector's row named property for item, as the
  // rows of a one-item selection are made.
  static std::string RowEditor(TObject* item, const char* property) {
    TvqComponentList list;
    list.Add(item);
    std::string found;
    GetComponentProperties(
        nullptr, nullptr, list,
        [&](TvqPropertyEditor* e) {
          if (e->Name() == property) found = e->EditorClassName();
          delete e;
        },
        tkProperties);
    return found;
  }

  // The parameter of ident, made in the loaded collection when the demo has none.
  static TParameter* Parameter(int32_t ident) {
    if (TParameter* p = GetParameter(ident)) return p;
    return static_cast<TParameter*>(CollectionByRefNo(kParametersRefNo)->CreateItem(ident));
  }

  TDemoLogin chain_{"MANN"};
};

TEST_F(NameEditorsChain, NameAndAltNameRowsFollowParameters82And83AfterLogin) {
  auto* dish = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(CollectionByRefNo(kMenuItemsRefNo)->GetItem(0)));
  auto* group = static_cast<TObject*>(CollectionByRefNo(kCategListRefNo)->GetItem(0));
  auto* category = ObjectAs<TClassificatorGroup>(FindItemByRefNo(kClassificatorGroupsRefNo, kDemoColdCategory, true));
  auto* table = static_cast<TObject*>(FindItemByRefNo(kTablesRefNo, 1, true));
  ASSERT_NE(dish, nullptr);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(category, nullptr);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(category->GetNumInGroup(), 0) << "a category, not a classification";
  // Tables publish no AltName: no row for it.
  struct Item {
    const char* what;
    TObject* item;
    bool altName;
  };
  const std::vector<Item> items = {
      {"dish", dish, true}, {"menu group", group, true}, {"category", category, true}, {"table", table, false}};

  // Before any parameter exists: the name editor for both rows.
  ASSERT_EQ(GetParameter(kParamNameMemo), nullptr) << "the demo keeps parameter 82 unset";
  ASSERT_EQ(GetParameter(kParamAltNameMemo), nullptr) << "the demo keeps parameter 83 unset";
  PrepareManagerAfterLoad();
  for (const Item& i : items) {
    EXPECT_EQ(RowEditor(i.item, "Name"), "TItemMNameEdit") << i.what << ", no parameter 82";
    EXPECT_EQ(RowEditor(i.item, "AltName"), i.altName ? "TItemMNameEdit" : "") << i.what << ", no parameter 83";
  }

  TParameter* nameMode = Parameter(kParamNameMemo);
  TParameter* altMode = Parameter(kParamAltNameMemo);
  struct Case {
    int32_t name, alt;
    const char *nameEditor, *altEditor;
  } cases[] = {
      {85, 0, "TPropEditUTF8StringMemo", "TItemMNameEdit"},
      {0, 85, "TItemMNameEdit", "TPropEditUTF8StringMemo"},
      {85, 85, "TPropEditUTF8StringMemo", "TPropEditUTF8StringMemo"},
      {84, 86, "TItemMNameEdit", "TItemMNameEdit"},  // only 85 means the memo
      {1, 1, "TItemMNameEdit", "TItemMNameEdit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "82=" << c.name << " 83=" << c.alt);
    nameMode->FShortValue = c.name;
    altMode->FShortValue = c.alt;
    PrepareManagerAfterLoad();
    for (const Item& i : items) {
      EXPECT_EQ(RowEditor(i.item, "Name"), c.nameEditor) << i.what;
      EXPECT_EQ(RowEditor(i.item, "AltName"), i.altName ? c.altEditor : "") << i.what;
    }
  }
  // The binding is made at login, not read on each row: a parameter changed
  // afterwards waits for the next login.
  nameMode->FShortValue = 85;
  EXPECT_EQ(RowEditor(dish, "Name"), "TItemMNameEdit");
  PrepareManagerAfterLoad();
  EXPECT_EQ(RowEditor(dish, "Name"), "TPropEditUTF8StringMemo");
  nameMode->FShortValue = 0;
  PrepareManagerAfterLoad();
}

}  // namespace
}  // namespace vq::test
