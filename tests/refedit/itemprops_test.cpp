// Properties of the demo chain's items that editors and enumerators add:
// enumeration values as links, a plug-in's configurations, an employee's
// role in each restaurant and the XML texts of linked systems.
#include <algorithm>

#include "demoeditors.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/enumregistry.h"
#include "domain/periphery/smallcolls.h"
#include "domain/staff/employees.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/links/custenums.h"
#include "inspector/links/enumlinks.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

using ItemProps = DemoEditors;

// The editor the inspector makes for a property of object.
TvqPropertyEditor* RowEditor(TvqInspectorModel& inspector, TObject* object, const char* name) {
  inspector.SetInspectedObjects({object});
  TvqInspectorRow* row = inspector.FindRow(name);
  return row != nullptr ? row->Editor : nullptr;
}

// Values of enumeration 5 by ident: 1 "Dish" "1", 2 "Drink" "2", 3 "Voucher"
// "12a", 4 "Retired kind" "3" (inactive).
TEST_F(ItemProps, EnumerationValuesShowByExactNumberAndStoreOnlyNumbers) {
  auto* dish = Demo<TVQ7MenuItem>(kMenuItemsRefNo, 1);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  auto* editor = dynamic_cast<TPropEditLinkToEnumPropValues*>(RowEditor(inspector, dish, "ItemKind"));
  ASSERT_NE(editor, nullptr) << "the dish's ItemKind row links to enumeration 5";
  EXPECT_STREQ(editor->EditorClassName(), "TPropEditLinkToEnumProp000005");
  struct Shown {
    int32_t stored, link;
  } shown[] = {{1, 1}, {2, 2}, {3, 4}, {12, 0}, {99, 0}, {0, 0}};
  for (const Shown& c : shown) {
    dish->FItemKind = TLinkToEnumPropValues(c.stored);
    EXPECT_EQ(editor->GetValueAt(0), c.link) << c.stored;
  }
  dish->FItemKind = TLinkToEnumPropValues(3);
  EXPECT_NE(editor->Value().find("Retired kind"), std::string::npos) << "an inactive value still shows its name";
  struct Chosen {
    int32_t link, stored;
  } chosen[] = {{2, 2}, {3, 2}, {99, 2}, {1, 1}, {0, 0}};
  dish->FItemKind = TLinkToEnumPropValues(2);
  for (const Chosen& c : chosen) {
    editor->SetRefValue(c.link);
    EXPECT_EQ(dish->FItemKind.Value(), c.stored) << "choosing " << c.link;
  }
  // Offered: the active values of enumeration 5 only.
  std::vector<int32_t> offered;
  TReferentCollection* values = GetCollectionByRefNo(kEnumDataInfosRefNo, true, true);
  for (int i = 0; i < values->GetCount(); ++i) {
    TSuitableItemInfo info;
    info.Instance = dish;
    info.Item = static_cast<TReferentItem*>(values->GetItem(i));
    if (editor->SuitableItem(info)) offered.push_back(info.Item->GetIdent());
  }
  EXPECT_EQ(offered, (std::vector<int32_t>{1, 2, 3}));
}

class TEnumOf77 : public TPropEditLinkToEnumPropValues {
 public:
  TEnumOf77(int32_t ident) : TPropEditLinkToEnumPropValues(nullptr, 1, nullptr) { EnumIdent = ident; }
};

TEST_F(ItemProps, AMissingEnumerationShowsNothingAndNoIdentIsAnError) {
  auto* dish = Demo<TVQ7MenuItem>(kMenuItemsRefNo, 1);
  TEnumOf77 missing(77);
  missing.SetPropEntry(0, dish, dish->ClassType()->FindProperty("ItemKind"));
  dish->FItemKind = TLinkToEnumPropValues(1);
  EXPECT_EQ(missing.GetValueAt(0), 0);
  missing.SetRefValue(1);
  EXPECT_EQ(dish->FItemKind.Value(), 1) << "nothing stored without the enumeration";
  TEnumOf77 none(0);
  none.SetPropEntry(0, dish, dish->ClassType()->FindProperty("ItemKind"));
  EXPECT_THROW(none.GetValueAt(0), EAssertionFailed);
}

TEST_F(ItemProps, AnEventOffersTheActiveConfigurationsOfItsPlugIn) {
  TEventListRefItem event;
  TPropEditPluginConf editor(nullptr, 1, nullptr);
  editor.SetDialogs(test::CurrentProgramDialogs());
  editor.SetPropEntry(0, &event, event.ClassType()->FindProperty("PluginConfig"));
  auto* conf = Demo<TLinkedSystemsConf>(kLinkedSystemsConfsRefNo, kDemoPluginConf);
  TSuitableItemInfo info;
  info.Instance = &event;
  info.Item = conf;
  struct Case {
    int32_t plugin;
    TRecordStatus status;
    bool offered;
  } cases[] = {{kDemoPluginType, rsActive, true},
               {0, rsActive, false},
               {kDemoLinkedSubType, rsActive, false},
               {kDemoPluginType, rsInactive, false}};
  const TRecordStatus saved = conf->GetStatus();
  for (const Case& c : cases) {
    event.FPlugin = TLinkToLinkedSystemsType(c.plugin);
    conf->FStatus = c.status;
    EXPECT_EQ(editor.SuitableItem(info), c.offered) << c.plugin << " " << int(c.status);
  }
  conf->FStatus = saved;
}

TEST_F(ItemProps, AnEmployeeHasARoleRowPerRestaurant) {
  auto* anna = Demo<TEmployee>(kEmployeesRefNo, 100);  // waiter of restaurant 1 (role 12)
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObjects({anna});
  TvqInspectorRow* first = inspector.FindRow("RESTAURANTS^1");
  TvqInspectorRow* second = inspector.FindRow("RESTAURANTS^" + std::to_string(kDemoHilltop));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->Editor->EditorClassName(), "TPropEditLinkToSomeRestRoleItem");
  EXPECT_EQ(first->Editor->GetOrdValue(), 12);
  EXPECT_EQ(second->Editor->GetOrdValue(), 0) << "no role in the second restaurant";
  {
    tvqObjectInspector view(inspector);
    view.resize(420, 360);
    view.show();
    view.scrollTo(view.IndexOf(first, 0), QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    // The cell names the role; its in-place editor gets the ident.
    const QString shown = view.model()->data(view.IndexOf(first, 1)).toString();
    EXPECT_TRUE(shown.endsWith("Waiters 1")) << shown.toStdString();
    EXPECT_EQ(view.model()->data(view.IndexOf(first, 1), Qt::EditRole).toString(), "12");
    EXPECT_EQ(view.model()->data(view.IndexOf(second, 1)).toString(), "");
    EXPECT_TRUE(uitest::SaveScreenshot(view, "TEmployeePropEnumerator"));
  }
  TStringList captions;
  std::vector<const TPropInfo*> props;
  enumClassTypeProps(TEmployee::StaticClass(), nullptr, &captions, 0, props);
  EXPECT_GE(captions.IndexOf("[Employee roles=Employee roles]"), 0);
  EXPECT_GE(captions.IndexOf("RESTAURANTS^1=Riverside Bistro//"), 0) << captions.Text();

  // A role in the second restaurant, then clearing the first; clearing the
  // only role left is refused and keeps it.
  SetEmployeeRestaurantRole(anna, kDemoHilltop, 22);
  EXPECT_EQ(GetEmployeeRestaurantRole(anna, kDemoHilltop), 22);
  EXPECT_EQ(GetEmployeeRestaurantRole(anna, 1), 12);
  SetEmployeeRestaurantRole(anna, 1, 0);
  EXPECT_EQ(GetEmployeeRestaurantRole(anna, 1), 0);
  EXPECT_EQ(CodeOf([&] { SetEmployeeRestaurantRole(anna, kDemoHilltop, 0); }), 4146);
  EXPECT_EQ(GetEmployeeRestaurantRole(anna, kDemoHilltop), 22);
  SetEmployeeRestaurantRole(anna, kDemoHilltop, 9999);
  EXPECT_EQ(GetEmployeeRestaurantRole(anna, kDemoHilltop), 22) << "a role that is gone changes nothing";
}

TEST_F(ItemProps, ARestaurantAddedLaterGetsItsRowOnceTheVersionMoves) {
  const std::vector<int32_t> before = RoleRowRestaurants();
  EXPECT_EQ(before, (std::vector<int32_t>{1, 3, 4, kDemoHilltop}));
  TReferentCollection* restaurants = GetCollectionByRefNo(kRestaurantsRefNo, true, true);
  auto* harbour = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(restaurants->CreateNewItem(6, nullptr)));
  ASSERT_NE(harbour, nullptr);
  harbour->SetName(dynstr040("Pier Kitchen"));
  harbour->FRegion = TLinkToRestaurantRegion(1);
  harbour->FBasicCurrency = TLinkToCurrency(1);
  harbour->SetStatus(rsActive);
  harbour->Post();
  RunLoopUntil([&] { return restaurants->GetDataVersion() != 0 && RoleRowRestaurants().size() == 5; }, 10000);
  EXPECT_EQ(RoleRowRestaurants(), (std::vector<int32_t>{1, 3, 4, kDemoHilltop, 6}));
}

TEST_F(ItemProps, LinkedSystemsShowTheirXmlTexts) {
  auto* conf = Demo<TLinkedSystemsConf>(kLinkedSystemsConfsRefNo, kDemoPluginConf);
  auto* plugin = Demo<TLinkedSystemsType>(kLinkedSystemsTypesRefNo, kDemoPluginType);
  struct Case {
    TReferentItem* item;
    const char* name;
    std::string text;
  } cases[] = {{conf, "configRAWXML", kDemoPluginConfig}, {plugin, "ConfigScheme", kDemoPluginScheme}};
  for (const Case& c : cases) {
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(c.item, props, 0);
    auto it = std::find_if(props.begin(), props.end(), [&](const TPropInfo* p) { return p->Name == c.name; });
    ASSERT_NE(it, props.end()) << c.name;
    EXPECT_EQ(GetStrProp(c.item, *it), c.text);
  }
  // Other classes get no blob rows.
  std::vector<const TPropInfo*> dishProps;
  CustomPropsOfClass(TVQ7MenuItem::StaticClass(), dishProps, 0);
  for (const TPropInfo* p : dishProps) EXPECT_NE(p->Name, "configRAWXML");
  for (const TPropInfo* p : dishProps) EXPECT_NE(p->Name, "ConfigScheme");
}

}  // namespace
}  // namespace vq::test
