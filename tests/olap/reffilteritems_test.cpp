// Filter items over the reference collections: the values of a field, the
// members of a bound dimension, the report servers of the user's role, the
// user's own restaurant, and the rows they make in the filter dialog.
#include "olap/filters/reffilteritems.h"

#include <gtest/gtest.h>

#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filterdialog.h"
#include "olap/filters/refcubedim.h"
#include "reffixture.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class RefFilterItems : public RefFixture {
 protected:
  RefFilterItems() {
    restaurants_ = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    // Restaurant 2 is never offered; 3 is inactive; 4 sorts before 1.
    for (auto [ident, name, status] : {std::tuple{1, "Pier", rsActive},
                                       {2, "Head office", rsActive},
                                       {3, "Closed", rsInactive},
                                       {4, "Harbour", rsActive}})
      Item<TVQ7Restaurant>(restaurants_, ident, [name = name, status = status](TVQ7Restaurant* r) {
        r->SetName(dynstr040(name));
        r->FStatus = status;
      });
    servers_ = Register(new TVQReportServers(), kReportServersRefNo, "REPORTSERVERS");
    for (auto [ident, name, status] :
         {std::tuple{1, "Reporting", rsActive}, {2, "Archive", rsActive}, {3, "Old", rsInactive}})
      Item<TVQReportServer>(servers_, ident, [name = name, status = status](TVQReportServer* s) {
        s->SetName(dynstr040(name));
        s->FStatus = status;
      });
    auto* roles = Register(new TRoles(), kRolesRefNo, "ROLES");
    Item<TRole>(roles, 7, [](TRole* r) {
      r->SetName(dynstr040("Managers"));
      r->SetReportServer(1, true);
      r->SetReportServer(3, true);
    });
    auto* employees = Register(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
    Item<TEmployee>(employees, 11, [](TEmployee* e) {
      e->SetName(dynstr040("Anna"));
      e->FDefaultRestaurant = TLinkToRestaurant(4);
    });
    Item<TEmployee>(employees, 12, [](TEmployee* e) {
      e->SetName(dynstr040("Ben"));
      e->FDefaultRestaurant = TLinkToRestaurant(0);
    });
    Item<TEmployee>(employees, 13, [](TEmployee* e) {
      e->SetName(dynstr040("Clara"));
      e->FDefaultRestaurant = TLinkToRestaurant(9);
    });
    CurrentManUser().FRole = 7;
  }
  tdVQ7CubeDim* Dim(const std::string& field, const std::string& collection) {
    auto* dim = static_cast<tdVQ7CubeDim*>(structure_.Dims()->Add());
    dim->PutFieldName(field);
    dim->PutCaption(field);
    dim->PutCollectionName(collection);
    return dim;
  }
  template <class T>
  T* AddItem(TFilterItems& items, tdCubeDim* dim) {
    auto* item = static_cast<T*>(items.Add(TFilterItem::CreateForDim(T::StaticClass(), dim)));
    return item;
  }
  static std::vector<std::pair<std::string, int32_t>> Members(TOLAPDictFilterItem& item) {
    TStringList list;
    item.GetDictItems(list);
    std::vector<std::pair<std::string, int32_t>> members;
    for (int i = 0; i < list.Count(); ++i) members.emplace_back(list.Strings(i), ObjectIdent(list.Objects(i)));
    return members;
  }

  tdCubeStruct structure_{tdVQ7CubeDim::StaticClass()};
  TReferentCollection* restaurants_ = nullptr;
  TReferentCollection* servers_ = nullptr;
};

using Values = std::vector<std::string>;

TEST_F(RefFilterItems, ValueListReadsOneFieldPerAcceptedItem) {
  struct Case {
    const char* collection;
    const char* field;
    Values expected;
  } cases[] = {
      {"Restaurants", "Name", {"Pier", "Harbour"}},  // never 2, only active ones
      {" restaurants ", " NAME ", {"Pier", "Harbour"}},
      {"REPORTSERVERS", "name", {"Reporting", "Archive", "Old"}},  // other collections take every item
      {"REPORTSERVERS", "ItemIdent", {"1", "2", "3"}},
      {"Restaurants", "", {}},
      {"", "Name", {}},
      {"NOSUCH", "Name", {}},
      {"REPORTSERVERS", "NoSuchField", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueList(c.collection, c.field), c.expected) << c.collection << "/" << c.field;
}

TEST_F(RefFilterItems, DictionaryMembersAreSortedWithTheirIdents) {
  TvqDictFilterItem item;
  item.Dim = Dim("RESTAURANT", "RESTAURANTS");
  EXPECT_EQ(Members(item), (std::vector<std::pair<std::string, int32_t>>{
                               {"Closed", 3}, {"Harbour", 4}, {"Head office", 2}, {"Pier", 1}}));
  // Unbound dimensions give none.
  for (tdCubeDim* dim : {static_cast<tdCubeDim*>(Dim("OTHER", "")), static_cast<tdCubeDim*>(Dim("X", "NOSUCH"))}) {
    item.Dim = dim;
    EXPECT_TRUE(Members(item).empty()) << dim->FFieldName;
  }
  tdCubeStruct plain;
  item.Dim = static_cast<tdCubeDim*>(plain.Dims()->Add());
  EXPECT_TRUE(Members(item).empty()) << "a dimension that is not reference-bound";
}

TEST_F(RefFilterItems, TheReportServerFilterOffersTheRolesUsableServersOnly) {
  TFilterItems companion;
  auto* servers = AddItem<TvqReportServFilterItem>(companion, Dim("SERVER", "REPORTSERVERS"));
  EXPECT_EQ(Members(*servers), (std::vector<std::pair<std::string, int32_t>>{{"Reporting", 1}}));
  EXPECT_TRUE(RoleHasReportServer(1));
  EXPECT_FALSE(RoleHasReportServer(2));

  // Its one server is chosen and fixed in the filter dialog.
  TFilterItems items;
  TFilterDialogModel model(items, &companion);
  model.Build();
  const TFilterControl& list = model.Rows()[0].Controls[1];
  EXPECT_EQ(list.Choices, Values{"Reporting"});
  EXPECT_EQ(list.Text, "Reporting");
  EXPECT_FALSE(list.Enabled);
  model.ReadAllControls();
  ASSERT_EQ(servers->GetSelectedItems()->Count(), 1);
  EXPECT_EQ(ObjectIdent(servers->GetSelectedItems()->Objects(0)), 1);

  // A role listing a second usable server leaves the choice open.
  static_cast<TRole*>(FindItemByRefNo(kRolesRefNo, 7, true))->SetReportServer(2, true);
  EXPECT_EQ(Members(*servers).size(), 2u);
  CurrentManUser().FRole = 0;
  EXPECT_TRUE(Members(*servers).empty()) << "no role, no servers";
}

TEST_F(RefFilterItems, TheRestaurantFilterStartsWithTheUsersRestaurantAndKeepsItWhileLoading) {
  struct Case {
    int32_t user;
    std::vector<std::string> selected;
  } cases[] = {{11, {"Harbour"}},
               // An employee without a restaurant link works for restaurant 1.
               {12, {"Pier"}},
               {13, {}},
               {0, {}}};
  for (const Case& c : cases) {
    CurrentManUser().FIdent = c.user;
    TvqRestaurantFilterItem item;
    std::vector<std::string> selected;
    for (int i = 0; i < item.GetSelectedItems()->Count(); ++i) selected.push_back(item.GetSelectedItems()->Strings(i));
    EXPECT_EQ(selected, c.selected) << c.user;
  }

  CurrentManUser().FIdent = 11;
  TvqRestaurantFilterItem own, stored;
  stored.GetSelectedItems()->Clear();
  stored.GetSelectedItems()->AddObject("Pier", IdentObject(1));
  {
    const TFilterItemsLoadingScope loading;
    own.Assign(&stored);
  }
  EXPECT_EQ(own.GetSelectedItems()->Strings(0), "Harbour") << "a stored choice does not replace the user's own";
  own.Assign(&stored);
  EXPECT_EQ(own.GetSelectedItems()->Strings(0), "Pier") << "outside loading it is an ordinary copy";
  EXPECT_FALSE(FilterItemsLoading());
}

TEST_F(RefFilterItems, StoredFiltersMakeTheReferenceKindsByName) {
  TFilterItems items;
  AddItem<TvqDictFilterItem>(items, Dim("WAITER", "EMPLOYEES"));
  AddItem<TvqRestaurantFilterItem>(items, Dim("RESTAURANT", "RESTAURANTS"));
  TFilterItems back;
  back.LoadFromString(items.SaveToString(), &structure_);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.FilterItem(0)->ClassType(), TvqDictFilterItem::StaticClass());
  EXPECT_EQ(back.FilterItem(1)->ClassType(), TvqRestaurantFilterItem::StaticClass());
}

// The tree builders know only the plain kinds: the request writes the
// reference kinds as plain dictionary items with the user's choice, the
// rest as they are.
TEST_F(RefFilterItems, TheTreeRequestWritesTheReferenceKindsAsPlainDictionaryItems) {
  CurrentManUser().FIdent = 11;
  TFilterItems items;
  auto* restaurants = AddItem<TvqRestaurantFilterItem>(items, Dim("RESTAURANT", "RESTAURANTS"));
  restaurants->GetSelectedItems()->Clear();  // every restaurant, not the user's own
  auto* waiters = AddItem<TvqDictFilterItem>(items, Dim("WAITER", "EMPLOYEES"));
  waiters->GetSelectedItems()->AddObject("Anna", IdentObject(4));
  waiters->GetSelectedItems()->AddObject("B%", IdentObject(5));
  auto* misc = AddItem<TMiscFilterItem>(items, Dim("DISH", ""));
  misc->FValue = "Soup";
  const std::string text = items.TreeRequestText();
  EXPECT_EQ(text.find("Tvq"), std::string::npos) << text;

  TFilterItems back;
  back.LoadFromString(text);
  ASSERT_EQ(back.Count(), 3);
  const struct {
    TClass kind;
    const char* field;
    const char* selected;
  } expected[] = {{TOLAPDictFilterItem::StaticClass(), "RESTAURANT", ""},
                  {TOLAPDictFilterItem::StaticClass(), "WAITER", "Anna,B%"},
                  {TMiscFilterItem::StaticClass(), "DISH", ""}};
  for (int32_t i = 0; i < 3; ++i) {
    TFilterItem* item = back.FilterItem(i);
    EXPECT_EQ(item->ClassType(), expected[i].kind) << i;
    EXPECT_EQ(item->FFieldName, expected[i].field);
    if (auto* dict = ObjectAs<TOLAPDictFilterItem>(item)) {
      EXPECT_EQ(dict->GetSelectedItems()->CommaText(), expected[i].selected) << expected[i].field;
    }
  }
  EXPECT_EQ(ObjectAs<TMiscFilterItem>(back.FilterItem(2))->FValue, "Soup");
  EXPECT_EQ(restaurants->GetSelectedItems()->Count(), 0) << "the report's own items are left as they were";
}

TEST_F(RefFilterItems, AValueFilterRowOffersTheFieldsValues) {
  TFilterItems items;
  tdVQ7CubeDim* dim = Dim("RESTNAME", "");
  dim->FDimDictionary = "Restaurants";
  dim->FDimDictField = "Name";
  auto* value = AddItem<TNewDictFilterItem>(items, dim);
  TFilterDialogModel model(items);
  model.Build();
  const TFilterControl& combo = model.Rows()[0].Controls[1];
  EXPECT_EQ(combo.Kind, TFilterControlKind::Combo);
  EXPECT_EQ(combo.Choices, (Values{"Pier", "Harbour"}));
  model.SetText(0, 1, "Pier");
  model.ReadAllControls();
  EXPECT_EQ(value->FValue, "Pier");
  EXPECT_EQ(value->GetDescription(), "RESTNAME: Pier");
  value->SetPlaceholders();
  EXPECT_EQ(value->FValue, "[RESTNAME]");
}

}  // namespace
}  // namespace vq::test
