// Report filters over the demo chain's own reference data: vq7refserv
// serves its demo folder, the manager logs in and loads every collection;
// a restaurant filter offers every active restaurant of the chain (the
// demo keeps ident 2, which the filters read as the head office, free), and
// a report-server filter of a role that lists only the
// demo's report server offers "Reporting" alone, chosen and fixed, which
// asks the report to load that server's cube.
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "inspector/base/propreg.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/filterpropeditors.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class ReportFiltersDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterStandardPropertyEditors();
    RegisterOLAPReportFilterEditors();
  }
  void TearDown() override { chain_.Stop(); }

  tdCubeDim* Dim(const std::string& field, const std::string& collection) {
    auto* dim = static_cast<tdVQ7CubeDim*>(structure_.Dims()->Add());
    dim->PutFieldName(field);
    dim->PutCaption(field);
    dim->PutCollectionName(collection);
    return dim;
  }
  // The editor of a row of the settings over items, bound to it.
  static std::unique_ptr<TvqPropertyEditor> EditorOf(TOLAPReportFilterSettings& settings, const std::string& row) {
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(&settings, props, 0);
    for (const TPropInfo* prop : props)
      if (prop->Name == row) {
        std::unique_ptr<TvqPropertyEditor> editor(GetPropertyEditorClass(prop, &settings)->Create(nullptr, 1, nullptr));
        editor->SetPropEntry(0, &settings, prop);
        return editor;
      }
    return nullptr;
  }

  TDemoLogin chain_;
  tdCubeStruct structure_{tdVQ7CubeDim::StaticClass()};
};

TEST_F(ReportFiltersDemo, ARestaurantFilterOffersEveryActiveRestaurantOfTheChain) {
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  ASSERT_NE(restaurants, nullptr);
  EXPECT_EQ(restaurants->Find<TVQ7Restaurant>(2), nullptr)
      << "no restaurant of the demo stands where the head office would";
  std::vector<std::string> active;
  for (int32_t i = 0; i < restaurants->GetCount(); ++i) {
    auto* r = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(restaurants->Item(i)));
    if (r != nullptr && r->GetIdent() != 0 && r->GetStatus() == rsActive) active.push_back(r->FName.Value());
  }
  ASSERT_NE(std::find(active.begin(), active.end(), "Hilltop Grill"), active.end());
  EXPECT_EQ(ValueList("Restaurants", "Name"), active);

  TFilterItems items;
  items.Add(
      TFilterItem::CreateForDim(TvqRestaurantFilterItem::StaticClass(), Dim("RESTAURANT", restaurants->GetNameText())));
  TOLAPReportFilterSettings settings;
  settings.SetArgs({TVarRec(static_cast<TObject*>(&items))});
  auto editor = EditorOf(settings, "reportFilter000");
  ASSERT_NE(editor, nullptr);
  std::vector<std::string> rows;
  editor->GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    rows.push_back(row->Name());
    delete row;
  });
  ASSERT_EQ(rows.size(), active.size()) << "every active restaurant";
  for (const std::string& name : active)
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const std::string& row) { return row.find(name) != std::string::npos; }),
              1)
        << name;
}

TEST_F(ReportFiltersDemo, TheReportServerOfTheRoleIsChosenAndFixed) {
  auto* role = ObjectAs<TRole>(static_cast<TObject*>(FindItemByRefNo(kRolesRefNo, CurrentManUser().FRole, false)));
  ASSERT_NE(role, nullptr);
  TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
  ASSERT_NE(servers, nullptr);
  for (int32_t i = 0; i < servers->GetCount(); ++i)
    role->SetReportServer(servers->Item(i)->GetIdent(), servers->Item(i)->GetIdent() == 1);

  TFilterItems items, companion;
  items.Companion = &companion;
  int loads = 0;
  items.OnFilterSourceChanged = [&] {
    ++loads;
    return true;
  };
  auto* server = companion.Add(
      TFilterItem::CreateForDim(TvqReportServFilterItem::StaticClass(), Dim("SERVER", servers->GetNameText())));
  TOLAPReportFilterSettings settings;
  settings.SetArgs({TVarRec(static_cast<TObject*>(&items))});
  EXPECT_FALSE(settings.CanApply());
  auto editor = EditorOf(settings, "customFilter000");
  ASSERT_NE(editor, nullptr);
  TStringList* chosen = static_cast<TvqReportServFilterItem*>(server)->GetSelectedItems();
  ASSERT_EQ(chosen->Count(), 1);
  EXPECT_EQ(chosen->Strings(0), "Reporting");
  EXPECT_TRUE(editor->GetAttribute(paReadOnly));
  EXPECT_EQ(loads, 1) << "the working server's cube is asked for";
  EXPECT_TRUE(items.ServerData);
  EXPECT_TRUE(settings.CanApply());
}

}  // namespace
}  // namespace vq::test
