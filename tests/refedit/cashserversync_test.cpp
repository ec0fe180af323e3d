// The synchronisation sub-menu of a restaurant over the demo chain, which
// vq7refserv serves on loopback: the entries a selected restaurant shows,
// the switches written through the server, and entries made anew when the
// cash groups change.
#include <gtest/gtest.h>

#include <memory>

#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/stations/stations.h"
#include "refedit/commands/cashservercmds.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class CashServerSync : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }

  static TRefEditActionCommon* SyncAction() {
    for (TRefEditActionCommon* a : GetRefEditActions())
      if (a->ActionClassName() == "TVQ7RestaurantViewSyncState") return a;
    return nullptr;
  }

  // The captions of the visible entries for the restaurant selected alone.
  static std::vector<std::string> Entries(int32_t restaurant) {
    std::vector<std::string> captions;
    TRefEditActionCommon* sync = SyncAction();
    for (int32_t i = 0; i < sync->SubActionCount(); ++i) {
      TRefEditActionInfo info;
      info.Items = {RefItemOf<TReferentItem>(kRestaurantsRefNo, restaurant)};
      sync->SubAction(i)->UpdateInfo(info);
      if (info.Visible) captions.push_back(info.Caption);
    }
    return captions;
  }

  static void Run(int32_t restaurant, const std::string& caption) {
    TRefEditActionCommon* sync = SyncAction();
    for (int32_t i = 0; i < sync->SubActionCount(); ++i) {
      TRefEditActionInfo info;
      info.Items = {RefItemOf<TReferentItem>(kRestaurantsRefNo, restaurant)};
      sync->SubAction(i)->UpdateInfo(info);
      if (info.Visible && info.Caption == caption) return sync->SubAction(i)->Execute(info);
    }
    ADD_FAILURE() << "no entry " << caption;
  }

  static bool OnLine(int32_t group) { return RefItemOf<TCashGroup>(kCashGroupsRefNo, group)->FOnLine; }

  TDemoLogin chain_{"MANS"};
};

TEST_F(CashServerSync, ARestaurantShowsItsOwnActiveCashServersAndSwitchesThem) {
  ASSERT_NE(SyncAction(), nullptr);
  // The spare server of the first restaurant is inactive: no entry.
  EXPECT_EQ(Entries(1), (std::vector<std::string>{"O&n for all Cash Servers", "O&ff for all Cash Servers",
                                                  "(ON) Riverside cash server", "(ON) Riverside reserve server"}));
  EXPECT_EQ(Entries(kDemoHilltop), (std::vector<std::string>{"O&n for all Cash Servers", "O&ff for all Cash Servers",
                                                             "(OFF) Hilltop cash server"}));
  // A server that is on goes off, and back.
  Run(1, "(ON) Riverside cash server");
  EXPECT_FALSE(OnLine(1));
  EXPECT_EQ(Entries(1)[2], "(OFF) Riverside cash server");
  Run(kDemoHilltop, "O&n for all Cash Servers");
  EXPECT_TRUE(OnLine(2));
  EXPECT_FALSE(OnLine(1)) << "another restaurant's server";
  Run(1, "O&n for all Cash Servers");
  EXPECT_TRUE(OnLine(1));
  EXPECT_FALSE(OnLine(3)) << "the inactive server is left alone";
  // Off for all also writes those already off.
  Run(kDemoHilltop, "O&ff for all Cash Servers");
  Run(kDemoHilltop, "O&ff for all Cash Servers");
  EXPECT_FALSE(OnLine(2));
  // What the server holds: a reload from it shows the switched values.
  TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
  groups->LoadFromServer(true, "test");
  EXPECT_TRUE(OnLine(1));
  EXPECT_FALSE(OnLine(2));

  // A cash group added later gets its entry.
  auto* fresh = ObjectAs<TCashGroup>(static_cast<TObject*>(groups->CreateNewItem(4, nullptr)));
  ASSERT_NE(fresh, nullptr);
  fresh->SetName(dynstr040("Hilltop terrace server"));
  fresh->SetNetName("HILLTOP-TERRACE");
  fresh->FRestaurant = TLinkToRestaurant(kDemoHilltop);
  fresh->SetStatus(rsActive);
  fresh->Post();
  EXPECT_EQ(Entries(kDemoHilltop).back(), "(ON) Hilltop terrace server");
}

}  // namespace
}  // namespace vq::test
