// The hall-plan designer on the demo chain: tables placed on "Terrace 1"
// and saved reach vq7refserv, whose plan then holds the items and the map text.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "designers/hallplan/hallplandesign.h"
#include "domain/halls/halls.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

// The GUI thread is the kernel's task 0, as in the manager.
class DemoHallPlan : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }
  THallPlan* PlanNamed(const std::string& name) {
    TReferentCollection* plans = GetCollectionByRefNo(kHallPlansRefNo, true, true);
    for (int i = 0; i < plans->GetCount(); ++i)
      if (auto* plan = ObjectAs<THallPlan>(plans->Item(i)); plan && plan->FName.Value() == name) return plan;
    return nullptr;
  }
  TDemoLogin chain_;
};

TEST_F(DemoHallPlan, PlacedTablesAndTheMapTextReachTheServer) {
  GetCollectionByRefNo(kTablesRefNo, true, true);
  THallPlan* plan = PlanNamed("Terrace 1");
  ASSERT_NE(plan, nullptr);
  THallPlanDesign design(NewReferenceHallPlanStore());
  design.SetPlan(plan);
  const int before = design.Panel()->GetItemCount();
  std::vector<Tvq7Table*> offered = design.PaletteTables();
  ASSERT_GE(offered.size(), 3u);
  for (int i = 0; i < 3; ++i) ASSERT_NE(design.PlaceTable(offered[size_t(i)], 60 + 90 * i, 80), nullptr);
  QImage floor(32, 24, QImage::Format_RGB32);
  floor.fill(Qt::darkYellow);
  design.SetPicture(floor);
  std::string failure;
  design.Ask = [&](const std::string& question) {
    failure = question;
    return false;
  };
  ASSERT_TRUE(design.SavePlan()) << failure;
  EXPECT_FALSE(design.Modified());

  // What the server keeps, read afresh.
  auto store = NewReferenceHallPlanStore();
  const std::string dfm = store->ReadBlob(plan, THallPlan::kDFMBlob);
  EXPECT_NE(dfm.find("THallPlanMapPanel"), std::string::npos) << dfm;
  EXPECT_FALSE(store->ReadBlob(plan, "HALLPLANIMAGE24").empty());
  ASSERT_TRUE(plan->RereadInternal(false));
  EXPECT_EQ(plan->GetItems()->GetCount(), before + 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(plan->GetItems()->Find(offered[size_t(i)]->GetIdent()), nullptr) << i;

  // A second editor on the plan loads the placed tables and the picture.
  THallPlanDesign again(NewReferenceHallPlanStore());
  again.SetPlan(plan);
  EXPECT_EQ(again.Panel()->GetItemCount(), before + 3);
  EXPECT_TRUE(again.PictureChanged());
  EXPECT_EQ(again.PaletteTables().size(), offered.size() - 3);
}

}  // namespace
}  // namespace vq::test
