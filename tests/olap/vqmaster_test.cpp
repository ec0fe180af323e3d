// The master-detail control without widgets: split clamps and shares, the
// splitter strip, groups, clicks and refused check changes, stubs, and
// freeing the masters' data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "olap/editors/vqmaster.h"

namespace vq::test {
namespace {

TEST(MasterDetail, SplitIsClampedFromTheLeftEdgeFirst) {
  struct Case {
    int width, x, split;
  } cases[] = {
      {185, 5, 15}, {185, 180, 170}, {185, 15, 15}, {185, 170, 170}, {20, 10, 5}, {200, 100, 100},
  };
  for (const Case& c : cases) {
    TvqMasterDetail control;
    control.Resize(c.width);
    control.SetSplit(c.x);
    EXPECT_EQ(control.Split(), c.split) << c.width << " " << c.x;
  }
}

TEST(MasterDetail, ResizingKeepsTheLeftShare) {
  TvqMasterDetail control;
  control.Resize(200);
  control.SetSplit(100);
  control.Resize(300);
  EXPECT_EQ(control.Split(), 150);
  // The share stays that of the last split the user set, not of the resize.
  control.Resize(100);
  control.Resize(200);
  EXPECT_EQ(control.Split(), 100);
  control.SetMasterRatio(0.25);
  EXPECT_EQ(control.Split(), 50);
  EXPECT_DOUBLE_EQ(control.GetMasterRatio(), 0.25);
}

TEST(MasterDetail, DraggingStartsOnTheSplitterStripOnly) {
  for (auto [x, drags] : std::map<int, bool>{{98, false}, {99, true}, {100, true}, {101, false}}) {
    TvqMasterDetail control;
    control.Resize(200);
    control.SetSplit(100);
    control.MouseDown(x);
    EXPECT_EQ(control.Dragging(), drags) << x;
    control.MouseMove(60);
    EXPECT_EQ(control.Split(), drags ? 60 : 100) << x;
    control.MouseUp();
    control.MouseMove(70);
    EXPECT_EQ(control.Split(), drags ? 60 : 100) << x;
  }
}

// Two masters, "Sales" holding three details of which two share group "A".
class MasterDetailTest : public ::testing::Test {
 protected:
  MasterDetailTest() {
    control_.CheckDetails = true;
    control_.OnFillDetails = [this](TMDNode*, const TvqMasterDetail::TGetDetailProc& add) {
      add("A", "Sum", &data_[0], false);
      add("", "Waiter", &data_[1], false);
      add("A", "Count", &data_[2], true);
    };
    control_.OnMasterState = [this](TMDNode* master, bool& checked) {
      ++masterStateCalls_;
      checked = master->Text == "Sales" && anyChecked_;
    };
    sales_ = control_.AddMaster(nullptr, "Sales", nullptr);
    control_.AddMaster(nullptr, "Payments", nullptr);
  }
  TMDNode* Detail(const std::string& text) {
    for (int i = 0; i < control_.DetailCount(); ++i)
      if (control_.DetailNodes(i)->Text == text) return control_.DetailNodes(i);
    return nullptr;
  }

  TvqMasterDetail control_;
  int data_[3] = {};
  int masterStateCalls_ = 0;
  bool anyChecked_ = false;
  TMDNode* sales_ = nullptr;
};

TEST_F(MasterDetailTest, MastersAreSortedAndDetailsGrouped) {
  ASSERT_EQ(control_.MasterRootCount(), 2);
  EXPECT_EQ(control_.MasterRoot(0)->Text, "Payments");
  EXPECT_EQ(control_.FindMaster("Sales"), sales_);
  EXPECT_EQ(control_.FindMaster("sales"), nullptr);

  control_.SelectMaster(sales_);
  EXPECT_EQ(control_.DetailRootCount(), 3) << "ungrouped";
  control_.SetUseGroups(true);
  ASSERT_EQ(control_.DetailRootCount(), 2);
  TMDNode* a = control_.DetailRoot(0);
  TMDNode* other = control_.DetailRoot(1);
  EXPECT_EQ(a->Text, "A");
  EXPECT_EQ(other->Text, "Other");
  ASSERT_EQ(a->Count(), 2);
  EXPECT_EQ(a->Child(0)->Text, "Count") << "sorted by text";
  EXPECT_EQ(a->Child(0)->StateIndex, msDetailChecked);
  EXPECT_EQ(a->Child(1)->StateIndex, msDetailEmpty);
  EXPECT_EQ(other->Child(0)->Text, "Waiter");
  EXPECT_TRUE(a->Expanded);
  EXPECT_EQ(a->StateIndex, msNone) << "groups get no state when filled";
  EXPECT_EQ(control_.DetailCount(), 5);
}

TEST_F(MasterDetailTest, AFirstClickSelectsAndASecondToggles) {
  control_.SelectMaster(sales_);
  TMDNode* waiter = Detail("Waiter");
  control_.DetailMouseDown(waiter, TMDHit::StateIcon, true);
  EXPECT_EQ(control_.SelectedDetail(), waiter);
  EXPECT_EQ(waiter->StateIndex, msDetailEmpty);
  anyChecked_ = true;
  control_.DetailMouseDown(waiter, TMDHit::StateIcon, true);
  EXPECT_EQ(waiter->StateIndex, msDetailChecked);
  EXPECT_EQ(sales_->StateIndex, msMasterChecked);
  // A double click toggles only after a press on the label.
  control_.DetailDoubleClick();
  EXPECT_EQ(waiter->StateIndex, msDetailChecked);
  control_.DetailMouseDown(waiter, TMDHit::Label, true);
  control_.DetailDoubleClick();
  EXPECT_EQ(waiter->StateIndex, msDetailEmpty);
  control_.DetailSpace();
  EXPECT_EQ(waiter->StateIndex, msDetailChecked);
}

TEST_F(MasterDetailTest, ARefusedChangeLeavesEveryStateAlone) {
  control_.SetUseGroups(true);
  control_.SelectMaster(sales_);
  TMDNode* sum = Detail("Sum");
  control_.ToggleDetail(sum);
  EXPECT_EQ(sum->StateIndex, msDetailChecked);
  EXPECT_EQ(sum->Parent()->StateIndex, msGroupChecked);

  control_.OnChangeDetailState = [](TMDNode*, bool newChecked, bool& allow) {
    EXPECT_FALSE(newChecked);
    allow = false;
  };
  sum->Parent()->StateIndex = msGroupEmpty;  // would be recomputed by a toggle
  const int calls = masterStateCalls_;
  control_.ToggleDetail(sum);
  EXPECT_EQ(sum->StateIndex, msDetailChecked);
  EXPECT_EQ(sum->Parent()->StateIndex, msGroupEmpty);
  EXPECT_EQ(masterStateCalls_, calls);
  // Groups and unchecked controls never toggle.
  control_.OnChangeDetailState = nullptr;
  control_.ToggleDetail(sum->Parent());
  EXPECT_EQ(sum->Parent()->StateIndex, msGroupEmpty);
  control_.CheckDetails = false;
  control_.ToggleDetail(sum);
  EXPECT_EQ(sum->StateIndex, msDetailChecked);
}

TEST_F(MasterDetailTest, StubsAndRefreshing) {
  TMDNode* stubbed = control_.AddMaster(nullptr, "Waiters", nullptr);
  control_.AddStub(stubbed);
  EXPECT_TRUE(control_.IsStubbed(stubbed));
  EXPECT_FALSE(control_.IsStubbed(sales_));
  EXPECT_TRUE(control_.RemoveStub(stubbed));
  EXPECT_FALSE(control_.IsStubbed(stubbed));
  EXPECT_FALSE(control_.RemoveStub(stubbed));
  control_.AddStub(stubbed);
  control_.AddMaster(stubbed, "Name", nullptr);
  EXPECT_FALSE(control_.IsStubbed(stubbed)) << "two children";

  control_.SelectMaster(sales_);
  control_.SelectDetail(Detail("Sum"));
  EXPECT_EQ(control_.SelectedDetailData(), &data_[0]);
  control_.SelectDetail(Detail("Sum"));
  void* seen = &data_[1];
  control_.OnMasterChange = [&](TMDNode*) { seen = control_.SelectedDetailData(); };
  control_.RefreshDetails();
  EXPECT_EQ(seen, nullptr);
}

TEST(MasterDetail, MastersTakeTheirSortedPlaceAmongSiblings) {
  // Texts added in this order under a root and at the top; equal texts keep
  // the order they came in (told apart by their data).
  struct Case {
    std::vector<std::string> added;
    std::vector<std::string> shown;
  } cases[] = {
      {{"B"}, {"B"}},
      {{"B", "A"}, {"A", "B"}},
      {{"A", "B", "C"}, {"A", "B", "C"}},
      {{"C", "A", "B"}, {"A", "B", "C"}},
      {{"B", "B1", "A", "B0"}, {"A", "B", "B0", "B1"}},
      {{"X", "X", "A", "X"}, {"A", "X", "X", "X"}},
  };
  for (const Case& c : cases) {
    TvqMasterDetail control;
    TMDNode* root = control.AddMaster(nullptr, "Root", nullptr);
    std::vector<int> order(c.added.size());
    for (size_t i = 0; i < c.added.size(); ++i) {
      order[i] = int(i);
      control.AddMaster(root, c.added[i], &order[i]);
      control.AddMaster(nullptr, c.added[i], &order[i]);
    }
    std::vector<std::string> children, tops;
    std::vector<int> equalOrder;
    for (int i = 0; i < root->Count(); ++i) {
      children.push_back(root->Child(i)->Text);
      EXPECT_EQ(root->Child(i)->Parent(), root);
      if (root->Child(i)->Text == "X") equalOrder.push_back(*static_cast<int*>(root->Child(i)->Data));
    }
    for (int i = 0; i < control.MasterRootCount(); ++i)
      if (control.MasterRoot(i) != root) tops.push_back(control.MasterRoot(i)->Text);
    EXPECT_EQ(children, c.shown) << c.added.size();
    EXPECT_EQ(tops, c.shown) << c.added.size();
    EXPECT_TRUE(std::is_sorted(equalOrder.begin(), equalOrder.end()));
  }
}

TEST(MasterDetail, MastersAreSortedByTheTextTheirStateGivesThem) {
  TvqMasterDetail control;
  bool renamed = true;
  // As the fields editor does: the state sets the caption, optionally with a suffix.
  control.OnMasterState = [&](TMDNode* node, bool&) {
    const std::string caption = *static_cast<std::string*>(node->Data);
    node->Text = renamed && caption == "Dish" ? "Zone" : caption;
  };
  std::string dish = "Dish", menu = "Menu", category = "Category";
  TMDNode* root = control.AddMaster(nullptr, "Root", &category);
  control.AddMaster(root, menu, &menu);
  control.AddMaster(root, dish, &dish);
  control.AddMaster(root, category, &category);
  auto shown = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < root->Count(); ++i) texts.push_back(root->Child(i)->Text);
    return texts;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{"Category", "Menu", "Zone"})) << "placed by its state's text";
  renamed = false;
  control.UpdateAllMasterStates();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Category", "Dish", "Menu"})) << "re-sorted after renaming";
}

TEST(MasterDetail, NodesMadeAfterRemovalsStartClean) {
  TvqMasterDetail control;
  int data = 0;
  control.OnMasterState = [](TMDNode* node, bool& checked) { checked = node->Text == "Checked"; };
  for (int round = 0; round < 3; ++round) {
    TMDNode* root = control.AddMaster(nullptr, "Root", &data);
    EXPECT_EQ(root->Count(), 0) << round;
    EXPECT_FALSE(root->Expanded) << round;
    EXPECT_EQ(root->StateIndex, msMasterEmpty) << round;
    EXPECT_EQ(root->Parent(), nullptr) << round;
    EXPECT_EQ(root->Data, &data) << round;
    for (int i = 0; i < 40; ++i) {
      TMDNode* child =
          control.AddMaster(root, i % 2 ? "Checked" : "A rather long caption that is no short string", nullptr);
      EXPECT_EQ(child->Count(), 0) << round;
      EXPECT_EQ(child->StateIndex, i % 2 ? msMasterChecked : msMasterEmpty) << round;
      control.AddStub(child);
      child->Expanded = true;
    }
    root->Expanded = true;
    // A stub's node comes back as the next node made; it must not keep the stub text.
    TMDNode* stubbed = root->Child(0);
    ASSERT_TRUE(control.RemoveStub(stubbed));
    TMDNode* made = control.AddMaster(stubbed, "Leaf", nullptr);
    EXPECT_EQ(made->Text, "Leaf");
    EXPECT_EQ(made->Count(), 0);
    EXPECT_EQ(made->Parent(), stubbed);
    EXPECT_EQ(control.FindMaster("Leaf"), made);
    control.ClearMasters(false);
    EXPECT_EQ(control.MasterRootCount(), 0);
    EXPECT_EQ(control.FindMaster("Leaf"), nullptr);
  }
}

TEST(MasterDetail, ClearingFreesEveryDataOnceAfterTheTreeIsGone) {
  TvqMasterDetail control;
  int a = 0, b = 0, c = 0;
  TMDNode* root = control.AddMaster(nullptr, "Root", &a);
  TMDNode* child = control.AddMaster(root, "Child", &b);
  control.AddMaster(child, "Leaf", &c);
  control.AddStub(child);
  std::multiset<void*> freed;
  control.OnFreeData = [&](void* data) {
    EXPECT_EQ(control.MasterRootCount(), 0);
    freed.insert(data);
  };
  control.ClearMasters(false);
  EXPECT_TRUE(freed.empty());
  root = control.AddMaster(nullptr, "Root", &a);
  control.AddMaster(control.AddMaster(root, "Child", &b), "Leaf", &c);
  control.ClearMasters(true);
  EXPECT_EQ(freed, (std::multiset<void*>{&a, &b, &c}));
}

}  // namespace
}  // namespace vq::test
