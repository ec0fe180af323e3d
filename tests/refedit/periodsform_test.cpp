// The periods editor over the demo chain: the demo's one period and its
// detail as the server serves them, the detail's composed icon, the move
// rule of excluding details and the visualizer command on the form's bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>

#include <map>
#include <memory>
#include <string>

#include "domain/model/itemsof.h"
#include "domain/settings/periods.h"
#include "kernel/programcontext.h"
#include "refedit/forms/periodsform.h"
#include "refedit/forms/periodsview.h"
#include "refedit/forms/refforms.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/object.h"
#include "support/demologin.h"
#include "support/editordialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class PeriodsChain : public uitest::GuiFixture {
 protected:
  // The editor's questions and error boxes, answered as the test says.
  TEditorDialogs dialogs_;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    FindPeriodImageHook.Set([this](const std::string& key) {
      auto it = images_.find(key);
      return it == images_.end() ? -1 : it->second;
    });
    AddPeriodImageHook.Set([this](const std::string& key, const QImage&, const QImage&) {
      ++adds_;
      return images_[key] = int(images_.size()) + 100;
    });
    TRefEditFormClass cls = FindRefFormClass("TfmPeriods");
    ASSERT_NE(cls, nullptr);
    window_.reset(cls->Create(ProgramDialogs()));
    window_->AfterConstruction();
    window_->FormShow();
  }

  void TearDown() override {
    window_.reset();
    FindPeriodImageHook.Reset();
    AddPeriodImageHook.Reset();
    PeriodsServerReachableHook.Reset();
    dialogs_.OnError = nullptr;
    chain_.Stop();
  }

  static TPeriod* DemoPeriod() {
    return ObjectAs<TPeriod>(static_cast<TObject*>(CollectionByRefNo(kPeriodsRefNo)->FindItem(kDemoRiversideHours)));
  }
  static TPeriodDetail* DemoDetail() {
    for (TPeriodDetail* d : RefItemsOf<TPeriodDetail>(kPeriodDetailsRefNo))
      if (d->FPeriod.Value() == kDemoRiversideHours) return d;
    return nullptr;
  }

  // Shows the period's group and selects the period's row.
  void SelectDemoPeriod() {
    TPeriod* period = DemoPeriod();
    ASSERT_NE(period, nullptr);
    auto* group = static_cast<TReferentItem*>(CollectionByRefNo(kPeriodGroupsRefNo)->FindItem(period->FParent.Value()));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(window_->SelectGroups({group}));
    for (size_t i = 0; i < window_->TabSet().List().size(); ++i)
      if (TvqTab::GetCollection(&window_->TabSet().List()[i]) == period->GetCollection()) window_->SelectTab(int(i));
    const int row = window_->Rows().RowOf(period);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(window_->SelectRows({row}, true));
  }

  TDemoLogin chain_{"MANA"};
  std::unique_ptr<TfmRefEdit> window_;
  std::map<std::string, int> images_;
  int adds_ = 0;
};

TEST_F(PeriodsChain, DetailsShowComposedIconsAndExcludingDetailsStayInPlace) {
  std::string caption;
  int image = -1;
  window_->GetCaptionInfo(caption, image);
  EXPECT_EQ(caption, "Periods");
  EXPECT_EQ(image, 17);

  TPeriodDetail* detail = DemoDetail();
  ASSERT_NE(detail, nullptr);
  TPeriod* period = DemoPeriod();
  const std::string key = window_->Policies().Rows->GetItemImageName(detail);
  EXPECT_EQ(key, PeriodDetailImageKey(*detail));
  EXPECT_EQ(key.rfind("PRD_", 0), 0u);
  EXPECT_TRUE(images_.count(key)) << "the icon is composed into the common images";
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(detail), key);
  EXPECT_EQ(adds_, 1) << "once per key";
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(period), "") << "a period keeps its own image";

  const bool excluding = detail->GetDateFlag(dfExcPeriod);
  struct Case {
    bool excluding;
    int flag;
    bool allowed;
  } cases[] = {{false, 0, true}, {false, 1, true}, {true, 0, false}, {true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.excluding << " " << c.flag);
    detail->FDateFlags = c.excluding ? TDateFlags{dfExcPeriod} : TDateFlags{dfDayOfWeek};
    EXPECT_EQ(window_->Policies().Make->AllowMoveItem(detail, period, c.flag, period), c.allowed);
  }
  detail->FDateFlags = excluding ? TDateFlags{dfExcPeriod} : TDateFlags{dfDayOfWeek};
  EXPECT_TRUE(window_->Policies().Make->AllowMoveItem(period, nullptr, 0, nullptr)) << "periods follow the common rule";
}

TEST_F(PeriodsChain, TheVisualizerOpensOnTheSelectedPeriodOnlyWhileConnected) {
  ASSERT_NO_FATAL_FAILURE(SelectDemoPeriod());
  TfmRefEditView view(*window_);
  view.resize(900, 420);
  view.show();
  QApplication::processEvents();
  QAction* command = view.findChild<QAction*>("bbVisualizer");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), "Periods visualizer");
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmPeriods"));

  bool reachable = false;
  PeriodsServerReachableHook.Set([&] { return reachable; });
  std::vector<std::string> errors;
  dialogs_.OnError = [&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return false;
  };
  TReferentItem* chosen = nullptr;
  int shown = 0;
  dialogs_.Dialogs().OnModal(&ShowPeriodsVisualizer, [&](TfmVisualizer& form) {
    ++shown;
    chosen = form.Chosen();
  });

  command->trigger();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(errors, std::vector<std::string>{"Periods visualizer is not available while disconnected."});

  reachable = true;
  command->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(chosen, DemoPeriod());
  EXPECT_EQ(errors.size(), 1u);
}

// The visualizer's header names the month shown; while the window is shown
// a change of the period details rebuilds the month (a stale stretch goes),
// and once it is hidden changes no longer reach it.
TEST_F(PeriodsChain, TheVisualizerFollowsTheMonthAndTheDetailsWhileShown) {
  TPeriod* period = DemoPeriod();
  TPeriodDetail* detail = DemoDetail();
  ASSERT_TRUE(period && detail);
  TfmVisualizer form(period);
  form.Calendar()->setSelectedDate(QDate(2024, 3, 31));
  form.Move(-1);
  EXPECT_EQ(form.Header()->text().toStdString(), "February, 2024");
  form.show();
  QApplication::processEvents();
  const size_t runs = form.Month().Day(1).Runs().size();
  TPeriod stale(999);
  auto spoil = [&] { form.Month().Day(1).Insert(3600, 7200, &stale); };
  auto changed = [&] {
    CollectionByRefNo(kPeriodDetailsRefNo)->NotifyAfter(detail->GetIdent(), detail, 0, nullptr, 1, nUpdated);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  };
  spoil();
  ASSERT_NE(form.Month().Day(1).Runs().size(), runs);
  changed();
  EXPECT_EQ(form.Month().Day(1).Runs().size(), runs) << "rebuilt from the period";
  form.hide();
  spoil();
  changed();
  EXPECT_NE(form.Month().Day(1).Runs().size(), runs) << "a hidden window is not told";
}

}  // namespace
}  // namespace vq::test
