// The map panel on the demo chain: the server's main hall fills a panel with
// its tables, a table nudged with Shift+Right is stored with the plan, and
// another station reads the new place from the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "cashscreen/hallplanmap.h"
#include "cashscreen/qtcanvas.h"
#include "domain/halls/halls.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "ui/vqapplication.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class MapChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override { chain_.Stop(); }

  TDemoLogin chain_;
};

TEST_F(MapChainTest, AMovedTableIsStoredAndAnotherStationReadsItsPlace) {
  auto* plan = ObjectAs<THallPlan>(FindItemByRefNo(kHallPlansRefNo, 1, false));
  ASSERT_NE(plan, nullptr);
  ASSERT_EQ(plan->GetItems()->GetCount(), kDemoTablesPerHall);
  THallPlanMapPanel panel;
  panel.SetShowTouch(true);
  FillMapPanelFromHallPlan(&panel, plan, nullptr);
  ASSERT_EQ(panel.GetItemCount(), kDemoTablesPerHall);
  TMapItem* first = nullptr;
  for (int i = 0; i < panel.GetItemCount(); ++i)
    if (panel.GetItem(i)->Ident() == 1) first = panel.GetItem(i);
  ASSERT_NE(first, nullptr);
  // The table's own name is the caption.
  EXPECT_EQ(first->Text(), "101");
  const std::int32_t left = first->Left();

  panel.SelectItem(first);
  EXPECT_NE(panel.KeyDown(kVKRight, 1 | kKeyDataShift), 0);
  ASSERT_EQ(first->Left(), left + 1);
  StoreMapPanelToHallPlan(plan, &panel);
  {
    SetRefTransactionActive(true);
    ScopeExit close([] { SetRefTransactionActive(false); });
    TRefTransactionManager* manager = GetRefTransactionManagerObject();
    manager->AddAction(plan, otRefWriteRecord);
    ASSERT_TRUE(manager->Commit());
  }

  std::unique_ptr<TChildProcess> peer;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "MAPPEER", peer));
  EXPECT_EQ(peer->Ask("entryprop HALLPLANS 1 Items 1 Left"), "OK " + std::to_string(left + 1));
  EXPECT_EQ(peer->Ask("entryprop HALLPLANS 1 Items 2 Left"), "OK " + std::to_string(left + 75));

  QDir().mkpath("screenshots");
  EXPECT_TRUE(PaintScreenImage(&panel).save("screenshots/mappanel_demo.png"));
}

}  // namespace
}  // namespace vq::test
