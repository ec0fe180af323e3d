// The XML exchange basket over a small menu: where each link lands (groups
// with children in the basket itself, everything else in its leaf
// collection, always under the link of the item's parent), links found
// again instead of made twice, and a refused post that leaves nothing behind.
#include "refedit/xmlexchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "kernel/taskkernel.h"
#include "refs/childreferent.h"
#include "refs/classif.h"
#include "refs/leafcollections.h"
#include "refs/refregistry.h"
#include "refs/validators.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

class TXmlMenuGroup : public TClassifierItem {
  VQ_OBJECT(TXmlMenuGroup, TClassifierItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "Parent", Parent, value); }
  int32_t Parent = 0;
};
VQ_BEGIN_CLASS(TXmlMenuGroup)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS

class TXmlDish : public TReferentItem {
  VQ_OBJECT(TXmlDish, TReferentItem)

 public:
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) { SetParentPropValue(this, "Parent", Parent, value); }
  int32_t Parent = 0;
};
VQ_BEGIN_CLASS(TXmlDish)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS

class TXmlMenu : public TClassifier {
  VQ_OBJECT(TXmlMenu, TClassifier)

 public:
  TXmlMenu() : TClassifier(TXmlMenuGroup::StaticClass(), 16, 16) {}
};
VQ_BEGIN_CLASS(TXmlMenu)
VQ_END_CLASS

class TXmlDishes : public TReferentCollection {
  VQ_OBJECT(TXmlDishes, TReferentCollection)

 public:
  TXmlDishes() : TReferentCollection(TXmlDish::StaticClass(), 16, 16) {}
};
VQ_BEGIN_CLASS(TXmlDishes)
VQ_END_CLASS

// Refuses to post a link that points at the given ident.
class TRefuseLinkTo : public TReferentItemValidators {
 public:
  explicit TRefuseLinkTo(int32_t objID) : objID_(objID) {}
  void Validate(TClass cls, TReferentItem* item) override {
    auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(item));
    if (cls == TXMLExchangeLinkedItem::StaticClass() && link && link->FObjID == objID_)
      throw Exception("link refused by the test");
  }

 private:
  int32_t objID_;
};

constexpr int32_t kMenuRefNo = 250;
constexpr int32_t kDishesRefNo = 251;

// Root 0; group 1 (dishes 11, 12 and group 2 with dish 13); group 3 without
// children; dish 14 straight under the root.
class XMLExchangeBasket : public ::testing::Test {
 public:
  void SetUp() override {
    savedNames_[0] = RefCollectionNames()[kMenuRefNo];
    savedNames_[1] = RefCollectionNames()[kDishesRefNo];
    RefCollectionNames()[kMenuRefNo] = "XMLTESTMENU";
    RefCollectionNames()[kDishesRefNo] = "XMLTESTDISHES";
    task0_ = std::make_unique<TTask0Scope>();  // links are posted on the trusted thread
    StartBaseReferenceManager(false, "STATION1");
    menu_ = new TXmlMenu;
    menu_->SetName("XMLTESTMENU");
    menu_->SetChildMode(2);
    dishes_ = new TXmlDishes;
    dishes_->SetName("XMLTESTDISHES");
    menu_->GetLeafCollections().AddCollection(dishes_);
    menu_->FindRoot();
    for (auto [ident, parent] : {std::pair{1, 0}, {2, 1}, {3, 0}}) {
      auto* group = static_cast<TXmlMenuGroup*>(menu_->CreateItem(ident));
      group->Parent = parent;
      menu_->AddToIndexes(group);
    }
    for (auto [ident, parent] : {std::pair{11, 1}, {12, 1}, {13, 2}, {14, 0}}) {
      auto* dish = static_cast<TXmlDish*>(dishes_->CreateItem(ident));
      dish->Parent = parent;
      dishes_->AddToIndexes(dish);
    }
    dishes_->MarkLoaded();
    menu_->MarkLoaded();
    basket_ = std::make_unique<TXMLExchangeClassifier>();
  }
  void TearDown() override {
    basket_.reset();
    StopBaseReferenceManager();
    task0_.reset();
    RefCollectionNames()[kMenuRefNo] = savedNames_[0];
    RefCollectionNames()[kDishesRefNo] = savedNames_[1];
  }

  TReferentItem* Group(int32_t ident) { return menu_->Find(ident); }
  TReferentItem* Dish(int32_t ident) { return dishes_->Find(ident); }

  // One line per link: "group|leaf <RefNo>:<ObjID> under <parent's ObjID or root>", sorted.
  std::vector<std::string> Shape() {
    std::vector<std::string> lines;
    auto add = [&](TXMLExchangeCollection* c, const char* kind) {
      for (int32_t i = 0; i < c->GetCount(); ++i) {
        auto* link = static_cast<TXMLExchangeLinkedItem*>(c->GetItem(i));
        if (link == basket_->GetRootLink()) continue;
        auto* parent = basket_->Find<TXMLExchangeLinkedItem>(link->FParent);
        std::string under = parent == nullptr                  ? "?"
                            : parent == basket_->GetRootLink() ? "root"
                                                               : std::to_string(parent->FObjID);
        // The tree must agree with the parent property.
        if (parent == nullptr || !HasChild(parent, link)) under += " (not a child)";
        lines.push_back(std::string(kind) + " " + std::to_string(link->FRefNo) + ":" + std::to_string(link->FObjID) +
                        " under " + under);
      }
    };
    add(basket_.get(), "group");
    add(basket_->GetLeafLinks(), "leaf");
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TXMLExchangeLinkedItem* Path(TReferentItem* item) {
    return AddItemWithPath(basket_.get(), basket_->GetRootLink(), item);
  }
  TXMLExchangeLinkedItem* Subtree(TReferentItem* item) {
    return AddItemWithSubtree(basket_.get(), basket_->GetRootLink(), item);
  }

  TXmlMenu* menu_ = nullptr;
  TXmlDishes* dishes_ = nullptr;
  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TXMLExchangeClassifier> basket_;
  std::string savedNames_[2];
};

TEST_F(XMLExchangeBasket, ANewBasketHasItsRootLinkAndAnEmptyLeafCollection) {
  TXMLExchangeLinkedItem* root = basket_->GetRootLink();
  ASSERT_NE(root, nullptr) << "the add operations need a link to start from";
  EXPECT_EQ(root->GetIdent(), 0);
  EXPECT_EQ(basket_->GetCount(), 1);
  EXPECT_EQ(basket_->GetLeafLinks()->GetCount(), 0);
  EXPECT_EQ(basket_->GetNameText(), "TXMLExchangeClassifier");
  EXPECT_EQ(basket_->GetLeafLinks()->GetNameText(), "TXMLExchangeLeafChilds");
  EXPECT_TRUE(basket_->IsLoaded());
  EXPECT_EQ(basket_->GetSynchronizerObject(), nullptr);
  EXPECT_TRUE(basket_->LoadedSetId.empty());
  // Two baskets live side by side (one per exchange window).
  TXMLExchangeClassifier second;
  EXPECT_NE(second.GetRootLink(), nullptr);
}

TEST_F(XMLExchangeBasket, LinksLandByThePlacementRuleUnderTheirParentsLink) {
  const std::string g = std::to_string(kMenuRefNo) + ":";
  const std::string d = std::to_string(kDishesRefNo) + ":";
  struct Case {
    const char* name;
    std::function<void(XMLExchangeBasket&)> add;
    std::vector<std::string> shape;
  };
  const std::vector<Case> cases = {
      {"a dish of a group: the group's link, then the dish's",
       [](XMLExchangeBasket& t) { t.Path(t.Dish(11)); },
       {"group " + g + "1 under root", "leaf " + d + "11 under 1"}},
      {"a second dish of the same group adds only its link",
       [](XMLExchangeBasket& t) {
         t.Path(t.Dish(11));
         t.Path(t.Dish(12));
       },
       {"group " + g + "1 under root", "leaf " + d + "11 under 1", "leaf " + d + "12 under 1"}},
      {"the same dish twice: one link",
       [](XMLExchangeBasket& t) {
         t.Path(t.Dish(11));
         t.Path(t.Dish(11));
       },
       {"group " + g + "1 under root", "leaf " + d + "11 under 1"}},
      {"a dish two groups deep brings both groups",
       [](XMLExchangeBasket& t) { t.Path(t.Dish(13)); },
       {"group " + g + "1 under root", "group " + g + "2 under 1", "leaf " + d + "13 under 2"}},
      {"with childs: the group, its subgroup and every dish, keeping the hierarchy",
       [](XMLExchangeBasket& t) { t.Subtree(t.Group(1)); },
       {"group " + g + "1 under root", "group " + g + "2 under 1", "leaf " + d + "11 under 1",
        "leaf " + d + "12 under 1", "leaf " + d + "13 under 2"}},
      {"a group without children is a leaf",
       [](XMLExchangeBasket& t) { t.Subtree(t.Group(3)); },
       {"leaf " + g + "3 under root"}},
      {"a dish under the root hangs under the root link",
       [](XMLExchangeBasket& t) { t.Path(t.Dish(14)); },
       {"leaf " + d + "14 under root"}},
      {"the root item (ident 0) never gets a link of its own",
       [](XMLExchangeBasket& t) {
         t.Path(t.Group(0));
         t.Subtree(t.Group(0));
       },
       {}},
      {"with childs after a plain add finds the links made before",
       [](XMLExchangeBasket& t) {
         t.Path(t.Dish(13));
         t.Subtree(t.Group(1));
         t.Subtree(t.Group(2));
       },
       {"group " + g + "1 under root", "group " + g + "2 under 1", "leaf " + d + "11 under 1",
        "leaf " + d + "12 under 1", "leaf " + d + "13 under 2"}},
  };
  for (const Case& c : cases) {
    basket_ = std::make_unique<TXMLExchangeClassifier>();
    c.add(*this);
    EXPECT_EQ(Shape(), c.shape) << c.name;
  }
}

TEST_F(XMLExchangeBasket, TheAddOperationsAnswerTheItemsLink) {
  TXMLExchangeLinkedItem* dish = Path(Dish(13));
  ASSERT_NE(dish, nullptr);
  EXPECT_EQ(dish->FObjID, 13);
  EXPECT_EQ(dish->GetCollection(), basket_->GetLeafLinks());
  EXPECT_EQ(Path(Dish(13)), dish) << "found again";
  TXMLExchangeLinkedItem* group = Subtree(Group(1));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->FObjID, 1);
  EXPECT_EQ(group->GetCollection(), basket_.get());
  EXPECT_EQ(Path(Group(0)), nullptr);
  EXPECT_EQ(GetChildCount(group), 3) << "dishes 11, 12 and group 2";
}

TEST_F(XMLExchangeBasket, LinksAreFoundThroughTheIndexEvenAfterChangesBehindItsBack) {
  TXMLExchangeLinkedItem* first = Path(Dish(11));
  ASSERT_NE(first, nullptr);
  // A link that went is not found again: a new one is made.
  first->Delete(0, true);
  TXMLExchangeLinkedItem* again = Path(Dish(11));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(basket_->GetLeafLinks()->GetCount(), 1);
  EXPECT_EQ(Shape().size(), 2u);
  // A link that arrived without the add operations (as loaded ones do) is found.
  TXMLExchangeCollection* leaves = basket_->GetLeafLinks();
  auto* loaded = static_cast<TXMLExchangeLinkedItem*>(leaves->CreateItem(leaves->NextLinkIdent()));
  loaded->FRefNo = kDishesRefNo;
  loaded->FObjID = 12;
  loaded->FParent = again->FParent;
  leaves->AddToIndexes(loaded);
  EXPECT_EQ(Path(Dish(12)), loaded);
  EXPECT_EQ(leaves->GetCount(), 2);
  // A link re-pointed at another item answers for that item only.
  loaded->FObjID = 14;
  EXPECT_EQ(leaves->FindLinkTo(kDishesRefNo, 12), nullptr);
  EXPECT_EQ(leaves->FindLinkTo(kDishesRefNo, 14), loaded);
}

TEST_F(XMLExchangeBasket, ARefusedPostLeavesNoHalfMadeLink) {
  auto& validators = ReferentItemValidators();
  ScopeExit reset([&] { validators.reset(); });
  const std::string g = std::to_string(kMenuRefNo) + ":";
  const std::string d = std::to_string(kDishesRefNo) + ":";

  Path(Dish(11));
  validators = std::make_unique<TRefuseLinkTo>(12);
  EXPECT_THROW(Path(Dish(12)), Exception);
  EXPECT_EQ(Shape(), (std::vector<std::string>{"group " + g + "1 under root", "leaf " + d + "11 under 1"}));
  TXMLExchangeLinkedItem* group = basket_->GetLeafLinks()->FindLinkTo(kDishesRefNo, 11);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(GetChildCount(basket_->Find(group->FParent)), 1) << "the refused dish is no child of the group";

  // Refused on the way down: the links above it stay, nothing below is made.
  validators = std::make_unique<TRefuseLinkTo>(2);
  EXPECT_THROW(Subtree(Group(1)), Exception);
  EXPECT_EQ(basket_->FindLinkTo(kMenuRefNo, 2), nullptr);
  EXPECT_EQ(basket_->GetLeafLinks()->FindLinkTo(kDishesRefNo, 13), nullptr);
  for (const std::string& line : Shape()) EXPECT_EQ(line.find("not a child"), std::string::npos) << line;

  // Once the refusal is gone the same adds succeed.
  validators.reset();
  Subtree(Group(1));
  EXPECT_EQ(Shape().size(), 5u);
}

}  // namespace
}  // namespace vq::test
