// The main menu's synchronisation sub-menus over registered restaurants and
// cash groups: the entries a popup makes (names, captions, separators, the
// hidden ones), the images of the flags' states, and a second popup that
// brings the same items up to date instead of adding more.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "domain/halls/restaurants.h"
#include "domain/meta/classinfos.h"
#include "domain/stations/stations.h"
#include "domain/sync/syncmenus.h"
#include "refs/items/refregistry.h"
#include "shell/menus/syncmainmenu.h"
#include "support/loadeditems.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class SyncMainMenuTest : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "STATION1");
    auto* infos = RegisterLoaded(new TClassInfos(), kClassInfosRefNo, "CLASSINFOS");
    LoadedItem<TClassInfoItem>(infos, kRestaurantsRefNo * 256,
                               [](TClassInfoItem* i) { i->FUserPlName = dynstr040("Restaurants"); });
    auto* restaurants = RegisterLoaded(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    for (auto [ident, status] : {std::pair{1, rsActive}, std::pair{2, rsInactive}})
      LoadedItem<TVQ7Restaurant>(restaurants, ident, [ident = ident, status = status](TVQ7Restaurant* r) {
        r->SetName(dynstr040("R" + std::to_string(ident)));
        r->FStatus = status;
      });
    auto* groups = RegisterLoaded(new TCashGroups(), kCashGroupsRefNo, "CASHGROUPS");
    // Of R1's two cash groups only the first sends online sales data.
    for (auto [ident, online] : {std::pair{1, true}, std::pair{2, false}})
      groups_.push_back(LoadedItem<TCashGroup>(groups, ident, [ident = ident, online = online](TCashGroup* g) {
        g->SetName(dynstr040("G" + std::to_string(ident)));
        g->FStatus = rsActive;
        g->FRestaurant = TLinkToRestaurant(1);
        g->FSyncStatesFlags = online ? TSyncStatesFlags{ssfSendShiftsData, ssfSendOnLineData} : TSyncStatesFlags{};
      }));
  }
  void TearDown() override { StopBaseReferenceManager(); }

  // Opens a menu as the user does and answers its entries' captions, "-" for a separator.
  static std::vector<std::string> Popup(QMenu* menu) {
    emit menu->aboutToShow();
    std::vector<std::string> captions;
    for (QAction* a : menu->actions())
      captions.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isVisible() ? "" : " (hidden)"));
    return captions;
  }
  static QMenu* Sub(QMenu* menu, const std::string& caption) {
    for (QAction* a : menu->actions())
      if (a->text().toStdString() == caption) return a->menu();
    return nullptr;
  }

  std::vector<TCashGroup*> groups_;
};

TEST_F(SyncMainMenuTest, EntriesAndTheImagesOfTheFlagsStates) {
  QMenu restaurants, regions;
  TMainMenuSyncMenu binding;
  binding.Attach(&restaurants, &regions, nullptr, nullptr);
  EXPECT_EQ(Popup(&regions), std::vector<std::string>{}) << "no class info of regions: nothing to show";
  EXPECT_EQ(Popup(&restaurants),
            (std::vector<std::string>{"All restaurants", "-", "Restaurant \"R1\"", "Restaurant \"R2\" (hidden)"}));
  QMenu* r1 = Sub(&restaurants, "Restaurant \"R1\"");
  ASSERT_NE(r1, nullptr);
  // Entry 1 is the restaurants' root, 2 their all entry, 3 the first restaurant.
  EXPECT_EQ(r1->objectName().toStdString(), "SYNCMENUTSyncMenuDataItem3");
  EXPECT_EQ(Popup(r1),
            (std::vector<std::string>{"All cash servers", "-", "Cash group usual \"G1\"", "Cash group usual \"G2\""}));

  QMenu* all = Sub(r1, "All cash servers");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(Popup(all), (std::vector<std::string>{"&References", "-", "Automatic &updates", "&Modules database", "-",
                                                  "Closed &shifts data", "&Online sales data"}));
  const auto image = [&](const std::string& caption) {
    for (QAction* a : all->actions())
      if (a->text().toStdString() == caption) return a->data().toInt();
    return -1;
  };
  EXPECT_EQ(image("&References"), 70) << "none";
  EXPECT_EQ(image("&Online sales data"), 71) << "one of two";
  QMenu* online = Sub(all, "&Online sales data");
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(Popup(online), (std::vector<std::string>{"Allow", "Deny"}));

  // The next popup reads the flags again and keeps its items.
  groups_[1]->SetSyncFlag(ssfSendOnLineData, true);
  const std::size_t items = all->actions().size();
  Popup(all);
  EXPECT_EQ(image("&Online sales data"), 72) << "both";
  EXPECT_EQ(all->actions().size(), items);
  EXPECT_EQ(Sub(all, "&Online sales data"), online);
}

}  // namespace
}  // namespace vq::test
