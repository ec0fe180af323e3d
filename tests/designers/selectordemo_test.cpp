// The selector designer on the demo chain: Place All on "Starters", saved
// through vq7refserv, is what another station then reads as the page's form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cashscreen/savingpanel.h"
#include "cashscreen/screenio.h"
#include "designers/selectors/selectordesign.h"
#include "domain/halls/selectors.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

// The GUI thread is the kernel's task 0, as in the manager.
class DemoSelector : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    RegisterCashScreenClasses();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override {
    peer_.reset();
    chain_.Stop();
  }
  TDemoLogin chain_;
  std::unique_ptr<TChildProcess> peer_;
};

TEST_F(DemoSelector, PlaceAllOnStartersIsSavedAndReadByAnotherStation) {
  for (std::int32_t refNo : {kSelectorGroupsRefNo, kSelectorsRefNo, kSelectorDetailsRefNo})
    ASSERT_NE(GetCollectionByRefNo(refNo, true, true), nullptr) << refNo;
  auto* starters = RefItemOf<TSelector>(kSelectorsRefNo, 1);
  ASSERT_NE(starters, nullptr);
  ASSERT_EQ(starters->FName.Value(), "Starters");
  TSelectorGroup* group = starters->GetGroup();
  ASSERT_NE(group, nullptr);
  // The demo lays the main menu out at 400 x 300, so the designer opens it.
  EXPECT_EQ(group->FFormWidth, 400);
  EXPECT_EQ(group->FFormHeight, 300);
  EXPECT_NO_THROW(TSelectorDesign::CheckModelSize(group));
  // Under a hierarchy node (which has no status) the group and its pages are usable.
  EXPECT_TRUE(IsItemUsable(group));
  EXPECT_TRUE(IsItemUsable(starters));

  TSelectorDesign design(NewReferenceSelectorStore());
  std::string failure;
  design.ShowError = [&](const std::string& text) { failure += text + "\n"; };
  design.OpenSelector(group, starters);
  ASSERT_EQ(design.CurrentSelector(), starters);
  const std::size_t offered = design.PaletteItemCount();
  ASSERT_GE(offered, 1u);
  ASSERT_TRUE(design.PlaceAll());
  ASSERT_EQ(design.Panel()->ControlCount(), static_cast<int>(offered));
  ASSERT_TRUE(design.SaveCurrentPage()) << failure;
  EXPECT_FALSE(design.Modified());
  EXPECT_TRUE(starters->FFlags.Contains(sfForm));

  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERS", peer_));
  ASSERT_EQ(peer_->Ask("load SELECTORS").rfind("OK", 0), 0u);
  const std::string form = peer_->Ask("form SELECTORS 1");
  ASSERT_EQ(form.rfind("OK ", 0), 0u) << form;
  EXPECT_NE(form.find("object FramePanel: TSavingPanel"), std::string::npos) << form;
  std::size_t buttons = 0;
  for (std::size_t at = form.find("THallButton"); at != std::string::npos; at = form.find("THallButton", at + 1))
    ++buttons;
  EXPECT_EQ(buttons, offered) << form;
  // The buttons placed on the form are marked so on the server.
  ASSERT_EQ(peer_->Ask("load SELECTORDETAILS").rfind("OK", 0), 0u);
  EXPECT_EQ(peer_->Ask("print SELECTORDETAILS 1 Flags"), "OK 1");
}

}  // namespace
}  // namespace vq::test
