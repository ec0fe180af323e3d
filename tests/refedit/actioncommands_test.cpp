// Item commands without a dialog over small objects: the configuration file
// a linked-system type loads is size-checked, and allowing a shift's reload
// clears its done mark (made when missing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "domain/money/shifts.h"
#include "domain/periphery/smallcolls.h"
#include "refedit/commands/actioncommands.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(ConfigSchemeFile, IsReadWholeUnlessMissingOrTooLarge) {
  TTempFolder folder("vqcfgscheme");
  const std::string small = folder.File("scheme.xml");
  std::ofstream(small, std::ios::binary) << "<scheme>\r\n  <a/>\n</scheme>";
  EXPECT_EQ(ReadConfigSchemeFile(small), "<scheme>\r\n  <a/>\n</scheme>");
  const std::string empty = folder.File("empty.xml");
  std::ofstream(empty, std::ios::binary).flush();
  EXPECT_EQ(ReadConfigSchemeFile(empty), "");
  EXPECT_THROW(ReadConfigSchemeFile(folder.File("missing.xml")), EFOpenError);
  // A sparse file just past the limit: refused before anything is read.
  const std::string large = folder.File("large.xml");
  std::ofstream(large, std::ios::binary).flush();
  std::filesystem::resize_file(large, kMaxConfigSchemeBytes + 1);
  EXPECT_THROW(ReadConfigSchemeFile(large), Exception);
  std::filesystem::resize_file(large, kMaxConfigSchemeBytes);
  EXPECT_EQ(ReadConfigSchemeFile(large).size(), kMaxConfigSchemeBytes);
}

class ShiftReload : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    oldName_ = RefCollectionNames()[kGlobalShiftStatsRefNo];
    RefCollectionNames()[kGlobalShiftStatsRefNo] = "GLOBALSHIFTSTATS";
    stats_ = new TGlobalShiftStats;
    stats_->SetName("GLOBALSHIFTSTATS");
    stats_->MarkLoaded();
    stats_->SetIdentRange(1, 999);  // new records take idents from 1 up
    RefCollectionTable()[kGlobalShiftStatsRefNo] = stats_;
    shifts_ = std::make_unique<TReferentCollection>(TGlobalShift::StaticClass(), 16, 16);
  }
  void TearDown() override {
    RefCollectionTable()[kGlobalShiftStatsRefNo] = nullptr;
    RefCollectionNames()[kGlobalShiftStatsRefNo] = oldName_;
    shifts_.reset();
    StopBaseReferenceManager();
  }
  TGlobalShift* Shift(int32_t ident, int32_t cashServer, int32_t number) {
    auto* shift = static_cast<TGlobalShift*>(shifts_->CreateItem(ident));
    shift->FMidServer = TLinkToMidServer(cashServer);
    shift->FShiftNum = number;
    return shift;
  }

  std::string oldName_;
  TGlobalShiftStats* stats_ = nullptr;
  std::unique_ptr<TReferentCollection> shifts_;
};

TEST_F(ShiftReload, ClearsTheDoneMarkAndMakesAMissingRecord) {
  auto* done = static_cast<TGlobalShiftStat*>(stats_->CreateItem(1));
  done->FCashServer = TLinkToMidServer(5);
  done->FShiftNo = 3;
  done->FShiftStats = TGlobalShiftStatTypes{stDone, stData};
  AllowShiftReload(Shift(1, 5, 3));
  EXPECT_FALSE(done->FShiftStats.Contains(stDone));
  EXPECT_TRUE(done->FShiftStats.Contains(stData)) << "only the done mark goes";
  EXPECT_FALSE(done->IsEditing());

  const int32_t before = stats_->GetCount();
  AllowShiftReload(Shift(2, 5, 0));
  EXPECT_EQ(stats_->GetCount(), before) << "shift number 0 changes nothing";
  AllowShiftReload(Shift(3, 6, 4));
  TGlobalShiftStat* made = stats_->FindStat(6, 4);
  ASSERT_NE(made, nullptr) << "a shift without a record gets one";
  EXPECT_FALSE(made->FShiftStats.Contains(stDone));
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TRefEditActionCommon* ActionNamed(std::string_view name) {
  for (TRefEditActionCommon* action : GetRefEditActions())
    if (action->ActionClassName() == name) return action;
  return nullptr;
}

// Which selections the commands take: the configuration loads only into
// type 1, is saved from any one type; a shift reload needs a shift.
TEST(ActionCommandStates, ConfigurationAndShiftCommandsFollowTheSelection) {
  RegisterModifiersAndShiftCommands();
  RegisterLinkedSystemsCommands();
  TRefEditActionCommon* load = ActionNamed("TLinkedSystemsTypeSchemaLoad");
  TRefEditActionCommon* save = ActionNamed("TLinkedSystemsTypeSchemaSave");
  TRefEditActionCommon* reload = ActionNamed("TGlobalShiftAllowReload");
  ASSERT_NE(load, nullptr);
  ASSERT_NE(save, nullptr);
  ASSERT_NE(reload, nullptr);
  TLinkedSystemsType first(1), second(2);
  TGlobalShift shift(1);
  const struct {
    const char* what;
    TRefEditActionCommon* action;
    std::vector<TReferentItem*> items;
    bool enabled;
  } cases[] = {
      {"load into type 1", load, {&first}, true},
      {"load into another type", load, {&second}, false},
      {"load into two types", load, {&first, &second}, false},
      {"save type 2", save, {&second}, true},
      {"save nothing", save, {}, false},
      {"reload a shift", reload, {&shift}, true},
      {"reload nothing", reload, {}, false},
  };
  for (const auto& c : cases) {
    TRefEditActionInfo info;
    info.Items = c.items;
    c.action->UpdateInfo(info);
    EXPECT_EQ(info.Enabled, c.enabled) << c.what;
    EXPECT_FALSE(info.Caption.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vq::test
