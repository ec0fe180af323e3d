// Selector pages: the flag rules, page numbering per operation and
// parameter, the form model size shared with the group, buttons for trade
// objects and the function keys a selector type offers.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "collection_fixture.h"
#include "core/rpc_support.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/selectors.h"
#include "domain/menu/menuitems.h"
#include "domain/staff/access.h"
#include "domain_fixture.h"
#include "refs/items/domainhooks.h"
#include "refs/items/leafcollections.h"
#include "refs/sync/synchronizer.h"

namespace vq::test {
namespace {

class SelectorsTest : public DomainFixture {
 protected:
  SelectorsTest() {
    nodes_ = RegisterLoaded<TSelectorHierarhies>(kSelectorHierarhiesRefNo, "SELECTORHIERARHIES");
    groups_ = RegisterLoaded<TSelectorGroups>(kSelectorGroupsRefNo, "SELECTORGROUPS");
    pages_ = RegisterLoaded<TSelectors>(kSelectorsRefNo, "SELECTORS");
    details_ = RegisterLoaded<TSelectorDetails>(kSelectorDetailsRefNo, "SELECTORDETAILS");
    details_->SetIdentRange(1, 100000);  // new buttons take generated idents, as the served collection gives
    keys_ = RegisterLoaded<TVQ7FunctionKeys>(kFunctionKeysRefNo, "FUNCTIONKEYS");
    auto* node = static_cast<TSelectorHierarhy*>(nodes_->CreateItem(3));
    node->FSelectorType = TSelectorType(7);
    group_ = static_cast<TSelectorGroup*>(groups_->CreateItem(1));
    group_->FName = dynstr040("Bar");
    group_->FParent = TLinkToSelectorHierarhy(3);
    group_->InitNew();
  }
  TSelector* AddPage(int32_t ident, int32_t operation, int32_t parameter, int32_t pageNum) {
    auto* p = static_cast<TSelector*>(pages_->CreateItem(ident));
    p->FName = dynstr040("Page " + std::to_string(ident));
    p->FSelectorGroup = TLinkToSelectorGroup(1);
    p->FGoToOperation = operation;
    p->FParameter = parameter;
    p->FPageNum = pageNum;
    return p;
  }

  TSelectorHierarhies* nodes_ = nullptr;
  TSelectorGroups* groups_ = nullptr;
  TSelectors* pages_ = nullptr;
  TSelectorDetails* details_ = nullptr;
  TVQ7FunctionKeys* keys_ = nullptr;
  TSelectorGroup* group_ = nullptr;
};

TEST_F(SelectorsTest, PagesNumberThemselvesPerOperationAndParameter) {
  AddPage(1, 400, 5, 0);
  AddPage(2, 400, 5, 2);
  AddPage(3, 400, 6, 7);
  TSelector* fresh = AddPage(4, 0, 0, 0);
  fresh->SetGoToOperation(400);
  EXPECT_EQ(fresh->FParameter, 0);
  EXPECT_EQ(fresh->FPageNum, 0);
  fresh->SetRefParameter(5);
  EXPECT_EQ(fresh->FParameter, 5);
  EXPECT_EQ(fresh->FPageNum, 3);
  fresh->SetGoToOperation(401);  // clears the parameter
  EXPECT_EQ(fresh->FParameter, 0);
  EXPECT_EQ(fresh->FPageNum, 0);
}

// Hierarchy nodes have no status of their own: a group is usable when it
// is active and its node exists.
TEST_F(SelectorsTest, AGroupIsUsableWhileActiveUnderAnExistingNode) {
  const struct {
    TRecordStatus status;
    int32_t node;
    bool usable;
  } cases[] = {{rsActive, 3, true}, {rsInactive, 3, false}, {rsActive, 9, false}};
  for (const auto& c : cases) {
    group_->FStatus = c.status;
    group_->FParent = TLinkToSelectorHierarhy(c.node);
    EXPECT_EQ(IsItemUsable(group_), c.usable) << int(c.status) << " under node " << c.node;
  }
}

TEST_F(SelectorsTest, FlagRules) {
  TSelector* page = AddPage(1, 400, 5, 0);
  page->SetSelectorFlag(sfForm, true);
  page->SetSelectorFlag(sfDefaultBehavior, true);
  EXPECT_EQ(page->FFlags, (TSelectorFlags{sfDefaultBehavior}));
  page->SetFlags({sfForm, sfDefaultBehavior});
  EXPECT_EQ(page->FFlags, (TSelectorFlags{sfForm}));
  page->SetFlags({sfForm, sfDefaultBehavior, sfAlphabet});  // sfForm was already there
  EXPECT_EQ(page->FFlags, (TSelectorFlags{sfForm, sfDefaultBehavior, sfAlphabet}));
  page->SetSelectorFlag(12, true);
  EXPECT_EQ(page->FFlags.Bits(), 0xDu);

  page->FFlags = {};
  TVQ7FunctionKey* key = static_cast<TVQ7FunctionKey*>(keys_->CreateItem(9));
  ASSERT_NE(page->AddDetailFor(key), nullptr);
  EXPECT_EQ(CodeOf([&] { page->SetSelectorFlag(sfDefaultBehavior, true); }), 537);
  EXPECT_FALSE(page->FFlags.Contains(sfDefaultBehavior));
}

TEST_F(SelectorsTest, FormModelFollowsTheGroup) {
  EXPECT_EQ(group_->FFormWidth, 100);
  TSelector* page = AddPage(1, 400, 5, 0);
  page->InitNew();
  EXPECT_EQ(page->FFormWidth, -1);
  page->FFlags = {sfForm};
  page->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { page->RefreshDerived(); }), 587);
  page->FFormWidth = 100;
  page->FFormHeight = 100;
  EXPECT_EQ(CodeOf([&] { page->RefreshDerived(); }), 0);
  EXPECT_EQ(CodeOf([&] { group_->SetFormWidth(120); }), 586);
  EXPECT_EQ(group_->FFormWidth, 100);
  page->FStatus = rsInactive;
  group_->SetFormHeight(-80);
  EXPECT_EQ(group_->FFormHeight, 80);
}

TEST_F(SelectorsTest, ButtonsAndDefaultButtons) {
  TSelector* page = AddPage(1, 400, 5, 0);
  EXPECT_EQ(page->GetSelectorType(), 7);
  auto* offered = static_cast<TVQ7FunctionKey*>(keys_->CreateItem(20));
  offered->GetSlctTypes()->Include(7);
  auto* other = static_cast<TVQ7FunctionKey*>(keys_->CreateItem(21));
  other->GetSlctTypes()->Include(8);
  auto* both = static_cast<TVQ7FunctionKey*>(keys_->CreateItem(22));
  both->GetSlctTypes()->Include(7);
  both->GetSlctTypes()->Include(8);

  std::vector<TSelectorDetail*> list{nullptr};
  page->AddDefaultButtons(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->FObjectSifr, 20);
  EXPECT_EQ(list[1]->FObjectSifr, 22);
  EXPECT_EQ(list[0]->FTradeObject, toFuncKey);
  EXPECT_EQ(list[0]->FSelector.Value(), 1);
  for (TSelectorDetail* button : list) EXPECT_FALSE(button->IsEditing()) << "posted, so a save sends it";
  EXPECT_NE(list[0]->GetIdent(), list[1]->GetIdent());
  // Again: the same buttons, none added.
  page->AddDefaultButtons(list);
  EXPECT_EQ(details_->GetCount(), 2);
  EXPECT_EQ(page->FindDetail(other), nullptr);
  TSelectorGroup notATradeObject;
  EXPECT_EQ(page->AddDetailFor(&notATradeObject), nullptr);
  EXPECT_EQ(page->GetFullName().substr(page->GetFullName().find('"')), "\"Bar\": Page 1");
}

TEST_F(SelectorsTest, CopiesLeaveTheGroupTheDefaultPageAndThePresetBehind) {
  TSelector* page = AddPage(1, 400, 5, 2);
  page->FOvalisPreset = pmDealer;
  page->FFormWidth = 300;
  TSelector copy;
  copy.Assign(page);
  EXPECT_EQ(copy.FSelectorGroup.Value(), 0);
  EXPECT_EQ(copy.FOvalisPreset, pmNone);
  EXPECT_EQ(copy.FGoToOperation, 400);
  EXPECT_EQ(copy.FFormWidth, 300);

  group_->FDefaultSelector = 1;
  group_->FOvalisPreset = pmDealer;
  group_->FFormWidth = 640;
  TSelectorGroup target;
  target.FDefaultSelector = 9;
  target.Assign(group_);
  EXPECT_EQ(target.FDefaultSelector, 0);
  EXPECT_EQ(target.FOvalisPreset, pmNone);
  EXPECT_EQ(target.FFormWidth, 640);
}

TEST_F(SelectorsTest, FillFromOperationAddsTheItemsBelowTheParameterInCaptionOrder) {
  RefCollectionNames()[kCategListRefNo] = "CATEGLIST";
  RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
  auto* cats = RegisterLoaded<TCategListItems>(kCategListRefNo, "CATEGLIST");
  auto* menu = RegisterLoaded<TVQ7MenuItems>(kMenuItemsRefNo, "MENUITEMS");
  cats->GetLeafCollections().AddCollection(menu);
  auto category = [&](int32_t ident, int32_t parent, const char* name, TRecordStatus status) {
    auto* c = static_cast<TCategListItem*>(cats->CreateItem(ident));
    c->FParent = parent;
    c->FName = dynstr040(name);
    c->FStatus = status;
  };
  auto dish = [&](int32_t ident, int32_t parent, const char* name, TRecordStatus status) {
    auto* d = new TVQ7MenuItemUsual(ident);
    ASSERT_TRUE(menu->Insert(d));
    d->FParent = parent;
    d->FName = dynstr040(name);
    d->FStatus = status;
  };
  category(0, 0, "Root", rsActive);
  category(1, 0, "Food", rsActive);
  category(2, 1, "soups", rsActive);
  category(3, 1, "Closed", rsInactive);
  cats->FindRoot();
  dish(100, 1, "Borscht", rsActive);
  dish(101, 1, "apple pie", rsActive);
  dish(102, 1, "Gone", rsInactive);
  dish(103, 2, "Inside soups", rsActive);  // not a child of Food itself
  TSelector* page = AddPage(1, 400, 1, 0);
  AddPage(2, 400, 1, 1)->FName = dynstr040("Desserts page");
  AddPage(3, 400, 2, 0);  // another parameter

  ASSERT_TRUE(page->FillFromOperation(false));
  std::vector<std::pair<int, int32_t>> buttons;
  for (TSelectorDetail* d : page->GetDetails()) buttons.emplace_back(int(d->FTradeObject), d->FObjectSifr);
  const std::vector<std::pair<int, int32_t>> expected{
      {toDish, 101}, {toDish, 100}, {toSelector, 2}, {toCategList, 2}};  // apple pie, Borscht, Desserts page, soups
  EXPECT_EQ(buttons, expected);

  struct Case {
    int32_t operation, parameter;
    bool force, filled;
  };
  const Case cases[] = {{999, 1, true, false},   // no parameter collection
                        {400, 0, false, false},  // no parameter
                        {400, 77, true, false},  // a missing item
                        {400, 0, true, true}};   // forced: the root
  for (const Case& c : cases) {
    TSelector* p = AddPage(10, c.operation, c.parameter, 0);
    EXPECT_EQ(p->FillFromOperation(c.force), c.filled) << c.operation << "/" << c.parameter;
    if (c.filled) {
      EXPECT_FALSE(p->GetDetails().empty());
    }
    pages_->DeleteAndFree(p);
  }
}

TEST_F(SelectorsTest, PresetLocks) {
  TSelector* page = AddPage(1, 400, 5, 0);
  page->FOvalisPreset = pmDealer;
  EXPECT_EQ(page->GetPresetLockFlags(pmNone), 0x3D);
  EXPECT_EQ(page->GetPresetLockFlags(pmDealer), 0);
  page->FFlags = {sfDefaultBehavior};
  EXPECT_EQ(page->GetPresetLockFlags(pmOvalis), 0x08);
  TSelector* open = AddPage(11048, 400, 5, 1);
  open->FOvalisPreset = pmOvalis;
  EXPECT_EQ(open->GetPresetLockFlags(pmDealer), 0x35);
  group_->FOvalisPreset = pmDealer;
  EXPECT_EQ(group_->GetPresetLockFlags(pmDealer), 0x60);
  EXPECT_EQ(group_->GetPresetLockFlags(pmNone), 0x7D);
  nodes_->Find<TSelectorHierarhy>(3)->FSelectorType = TSelectorType(53);
  EXPECT_EQ(group_->GetPresetLockFlags(pmNone), 0x75);
}

TEST(SelectorFormIdents, PackAsConsecutiveLowByteFirstIntegers) {
  const std::vector<int32_t> idents{1, 0x01020304, -2, 0};
  const std::string packed = PackControlIdents(idents);
  EXPECT_EQ(packed, std::string("\x01\0\0\0\x04\x03\x02\x01\xFE\xFF\xFF\xFF\0\0\0\0", 16));
  EXPECT_EQ(UnpackControlIdents(packed), idents);
  EXPECT_EQ(UnpackControlIdents(""), std::vector<int32_t>{});
  EXPECT_EQ(UnpackControlIdents("abcde"), std::nullopt);
}

// A synchroniser whose server is the loopback station B.
class TStationBSynchronizer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  std::string GetServerName() const override { return "B"; }
};

class SelectorFormTest : public SelectorsTest {
 protected:
  SelectorFormTest() {
    StartStationPair(a_, b_);
    pages_->SetSynchronizer(std::make_unique<TStationBSynchronizer>(pages_));
  }
  ~SelectorFormTest() override { StopStationPair(*a_, *b_); }
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(SelectorFormTest, SaveFormSendsThePageItsButtonsAndTheText) {
  static int32_t page = 0;
  static std::optional<std::vector<int32_t>> controls;
  static std::string text;
  RegisterOwnServerFunction(kRefSaveSelectorForm, [](const TArrayOfConst& args, TArrayOfConst&) {
    page = args.at(0).VInteger();
    controls = UnpackControlIdents(RPCArgToStr(args.at(1)));
    text = RPCArgToStr(args.at(2));
  });
  TSelector* p = AddPage(5, 400, 5, 0);
  const std::string form = "object Page\r\n  object B1: THallButton\r\n  end\r\nend\r\n";
  p->SaveForm({12, 7, 300}, form);
  EXPECT_EQ(page, 5);
  EXPECT_EQ(controls, (std::vector<int32_t>{12, 7, 300}));
  EXPECT_EQ(text, form);
  RegisterOwnServerFunction(kRefSaveSelectorForm,
                            [](const TArrayOfConst&, TArrayOfConst&) { throw Exception("refused"); });
  EXPECT_THROW(p->SaveForm({}, form), EBaseReferentException);
  // A page outside any served collection has nowhere to send its form.
  TSelector loose;
  EXPECT_THROW(loose.SaveForm({}, form), EBaseReferentException);
}

// Groups hold pages and pages hold buttons as they do once loaded.
class SelectorCopyTest : public SelectorsTest {
 protected:
  SelectorCopyTest() {
    // Withdrawing a posted copy deletes it locally, which takes a local
    // record lock that only the reference server keeps.
    IsRefServer = true;
    for (auto [tree, leaves, link] :
         {std::tuple<TClassifier*, TReferentCollection*, const char*>{groups_, pages_, "SelectorGroup"},
          {pages_, details_, "Selector"}}) {
      tree->ParentFieldName = link;
      tree->LeafChildMode = 2;
      tree->GetLeafCollections().AddCollection(leaves);
    }
    for (TReferentCollection* c : std::initializer_list<TReferentCollection*>{groups_, pages_, details_})
      c->SetIdentRange(1, 1000);
    group_->FCode = 1;
  }
  TSelector* AddCodedPage(int32_t ident, int32_t operation, int32_t parameter) {
    TSelector* page = AddPage(ident, operation, parameter, 0);
    page->FCode = ident;
    return page;
  }
  TSelectorDetail* AddButton(int32_t ident, int32_t page, TTradeObj kind, int32_t target) {
    auto* d = static_cast<TSelectorDetail*>(details_->CreateItem(ident));
    d->FSelector = TLinkToSelector(page);
    d->FTradeObject = kind;
    d->FObjectSifr = target;
    return d;
  }
  // (kind, target) of the page's buttons in ident order.
  static std::vector<std::pair<int32_t, int32_t>> Buttons(TSelector* page) {
    std::vector<std::pair<int32_t, int32_t>> result;
    for (TSelectorDetail* d : page->GetDetails()) result.emplace_back(d->FTradeObject, d->FObjectSifr);
    return result;
  }
};

TEST_F(SelectorCopyTest, AGroupCopiedWithItsPagesLinksItsCopiesToEachOther) {
  TSelector* first = AddCodedPage(1, 400, 5);
  TSelector* second = AddCodedPage(2, 401, 6);
  AddButton(1, 1, toSelector, 2);
  AddButton(2, 1, toSelector, 99);  // a page of another group
  AddButton(3, 1, toFuncKey, 20);
  AddButton(4, 2, toSelector, 1);
  group_->FDefaultSelector = 2;
  group_->FOvalisPreset = pmDealer;

  TSelectorGroup* copy = group_->CopyWithPages();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, group_);
  EXPECT_FALSE(copy->IsEditing());
  EXPECT_EQ(copy->FOvalisPreset, pmNone);
  const std::vector<TSelector*> copies = copy->GetPages();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->FGoToOperation, 400);
  EXPECT_EQ(copies[1]->FGoToOperation, 401);
  const int32_t firstCopy = copies[0]->GetIdent(), secondCopy = copies[1]->GetIdent();
  EXPECT_EQ(copy->FDefaultSelector, secondCopy);
  using Buttons_ = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(Buttons(copies[0]), (Buttons_{{toSelector, secondCopy}, {toSelector, 99}, {toFuncKey, 20}}));
  EXPECT_EQ(Buttons(copies[1]), (Buttons_{{toSelector, firstCopy}}));
  // The originals keep their links.
  EXPECT_EQ(group_->FDefaultSelector, 2);
  EXPECT_EQ(Buttons(first), (Buttons_{{toSelector, 2}, {toSelector, 99}, {toFuncKey, 20}}));
  EXPECT_EQ(Buttons(second), (Buttons_{{toSelector, 1}}));

  // A page copied on its own leaves its buttons to other pages behind.
  TSelector* alone = first->CopyWithButtons();
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->FSelectorGroup.Value(), 1);
  EXPECT_EQ(Buttons(alone), (Buttons_{{toFuncKey, 20}}));

  // Through the base class, with the pages the caller chose: only the second
  // page is copied, and its button still leads to the uncopied first page.
  TCustomNamedClassifierItem* base = group_;
  auto* partial = ObjectAs<TSelectorGroup>(base->CopyWithChildren({second}));
  ASSERT_NE(partial, nullptr);
  ASSERT_EQ(partial->GetPages().size(), 1u);
  EXPECT_EQ(Buttons(partial->GetPages()[0]), (Buttons_{{toSelector, 1}}));
  EXPECT_EQ(partial->FDefaultSelector, partial->GetPages()[0]->GetIdent());
}

TEST_F(SelectorCopyTest, AGroupCopyThatFailsLeavesNothingBehind) {
  AddCodedPage(1, 400, 5);
  AddCodedPage(2, 401, 6);
  AddButton(1, 1, toSelector, 2);
  AddButton(2, 2, toFuncKey, 20);
  group_->FDefaultSelector = 2;
  // Buttons may not be written: the group and its pages are copied by then.
  RightsCheckHook.Set([this](TReferentCollection* c, int32_t) {
    if (c == details_) throw Exception("no right");
  });
  EXPECT_THROW(group_->CopyWithPages(), Exception);
  RightsCheckHook.Reset();
  EXPECT_EQ(groups_->GetCount(), 1);
  EXPECT_EQ(pages_->GetCount(), 2);
  EXPECT_EQ(details_->GetCount(), 2);
  EXPECT_EQ(group_->GetPages().size(), 2u);
}

}  // namespace
}  // namespace vq::test
