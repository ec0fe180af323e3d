// The XML exchange basket over a small menu: where each link lands (groups
// with children in the basket itself, everything else in its leaf
// collection, always under the link of the item's parent), links found
// again instead of made twice, and a refused post that leaves nothing behind.
#include "domain/sync/xmlbasket.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

#include "../core/rpc_support.h"
#include "core/system/rpc.h"
#include "kernel/net_support.h"
#include "kernel/programcontext.h"
#include "refedit/tools/xmlexchangecmds.h"
#include "refedit/tools/xmlexchangeform.h"
#include "refedit/views/itemviews.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refeditview.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/refremote.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

#include "kernel/taskkernel.h"
#include "refs/items/childreferent.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"
#include "refs/items/validators.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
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

// "refXMLExchangeOP" played by station B: every call's arguments are kept,
// and the answer is whatever the test set for the operation.
class XMLExchangeProtocol : public XMLExchangeBasket {
 public:
  void SetUp() override {
    EnsureApplication();
    XMLExchangeBasket::SetUp();
    RegisterOwnServerFunction(kRefXMLExchangeOP, [this](const TArrayOfConst& args, TArrayOfConst& results) {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<std::string> call;
      for (const TVarRec& a : args) call.push_back(RPCArgToStr(a));
      calls_.push_back(call);
      for (const std::string& value : answers_[call.empty() ? std::string() : call.front()])
        results.emplace_back(value);
    });
    StartStationPair(manager_, server_);
    savedServer_ = RefServerName;
    RefServerName = "B";
    OpenRefEditFormHook.Set([this](TRefEditFormClass formClass, TUserDialogs& dialogs) -> TfmRefEdit* {
      ++opened_;
      auto& slot = windows_[formClass];
      if (!slot) {
        slot.reset(formClass->Create(dialogs));
        slot->AfterConstruction();
        slot->FormShow();
      }
      return slot.get();
    });
    RecreateXMLCollectionsHook.Set([this] { ++recreated_; });
    RegisterXMLExchangeActions();
  }
  void TearDown() override {
    OpenRefEditFormHook.Reset();
    RecreateXMLCollectionsHook.Reset();
    // Other suites count the registered commands.
    ClearRefEditActions();
    windows_.clear();
    StopStationPair(*manager_, *server_);
    RefServerName = savedServer_;
    XMLExchangeBasket::TearDown();
  }

  void Answer(const std::string& op, std::vector<std::string> values) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[op] = std::move(values);
  }
  std::vector<std::vector<std::string>> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  static TRefEditActionCommon* Action(std::string_view name) {
    for (TRefEditActionCommon* a : GetRefEditActions())
      if (a->ActionClassName() == name) return a;
    return nullptr;
  }
  // Runs the command's update for the window (and items) and answers the info.
  static TRefEditActionInfo Update(std::string_view name, TfmRefEdit* owner, std::vector<TReferentItem*> items = {}) {
    TRefEditActionInfo info;
    info.Owner = owner;
    info.Items = std::move(items);
    info.Visible = true;
    Action(name)->RunUpdate(info);
    return info;
  }
  // The commands ask whichever dialogs the test has made current.
  static void Run(std::string_view name, TfmRefEdit* owner, std::vector<TReferentItem*> items = {}) {
    TRefEditActionInfo info;
    info.Owner = owner;
    info.Dialogs = &CurrentProgramDialogs();
    info.Items = std::move(items);
    Action(name)->RunExecute(info);
  }
  TfmRefsEditXMLExchange* ExchangeWindow() {
    return dynamic_cast<TfmRefsEditXMLExchange*>(windows_[RefEditFormClassOf<TfmRefsEditXMLExchange>()].get());
  }

  void Shoot(TfmRefEdit& form, const std::string& name) {
    TfmRefEditView view(form);
    view.resize(760, 380);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(uitest::SaveScreenshot(view, name));
  }

  std::unique_ptr<TNetKernel> manager_, server_;
  std::string savedServer_;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> answers_;
  std::vector<std::vector<std::string>> calls_;
  std::map<TRefEditFormClass, std::unique_ptr<TfmRefEdit>> windows_;
  int opened_ = 0;
  int recreated_ = 0;
};

// The failed assertion's message, empty when proc passed.
template <class F>
std::string AssertionOf(F&& proc) {
  try {
    proc();
  } catch (const EAssertionFailed& e) {
    return e.Message();
  }
  return {};
}

TEST_F(XMLExchangeProtocol, TheItemCommandsFillTheFirstExchangeWindow) {
  EXPECT_EQ(Update("TReferentItemSaveItemToXML", nullptr, {Dish(11)}).Caption, "Save item(-s) to XML file...");
  EXPECT_EQ(Update("TReferentItemSaveItemWithChildsToXML", nullptr, {Group(1)}).Caption,
            "Save item(-s) with childs to XML file...");
  Run("TReferentItemSaveItemToXML", nullptr, {Dish(11), Dish(13)});
  TfmRefsEditXMLExchange* window = ExchangeWindow();
  ASSERT_NE(window, nullptr) << "opened by the command";
  Run("TReferentItemSaveItemWithChildsToXML", nullptr, {Group(1)});
  EXPECT_EQ(ExchangeWindow(), window) << "the open window is reused";
  EXPECT_EQ(window->Basket().GetCount(), 3) << "root, group 1 and group 2";
  EXPECT_EQ(window->Basket().GetLeafLinks()->GetCount(), 3) << "dishes 11, 12 and 13";
  // On the exchange window itself neither shows.
  for (const char* name : {"TReferentItemSaveItemToXML", "TReferentItemSaveItemWithChildsToXML"}) {
    EXPECT_FALSE(Update(name, window, {window->Basket().GetLeafLinks()->Item(0)}).Visible) << name;
    EXPECT_TRUE(Update(name, nullptr, {Dish(11)}).Visible) << name;
  }
  // The links under a group's link list as rows of the link tab, naming their items.
  TXMLExchangeLinkedItem* groupLink = window->Basket().FindLinkTo(kMenuRefNo, 1);
  ASSERT_NE(groupLink, nullptr);
  ASSERT_TRUE(window->SelectGroups({groupLink}));
  std::set<int32_t> rows;
  for (const TListRow& row : window->Rows().Rows())
    if (auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(row.second))) rows.insert(link->FObjID);
  EXPECT_EQ(rows, (std::set<int32_t>{11, 12}));
  ASSERT_NE(window->TabSet().Current(), nullptr);
  EXPECT_TRUE(window->TabSet().Current()->IsLinkTab());
  EXPECT_EQ(window->TabSet().Current()->LinkPropName(), "ObjID");
  EXPECT_EQ(window->TabSet().Current()->TagPropName(), "RefNo");
  Shoot(*window, "TfmRefsEditXMLExchange");
}

// The first window remembers its group, the basket's root link, which no
// numbered collection holds: a fresh window (the one a load wants) still opens.
TEST_F(XMLExchangeProtocol, AFreshWindowOpensAfterTheFirstRememberedItsGroup) {
  ClearRememberedStates();
  Run("TReferentItemSaveItemToXML", nullptr, {Dish(11)});
  TfmRefsEditXMLExchange* window = ExchangeWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SelectGroups({window->Basket().GetRootLink()}));
  ASSERT_TRUE(HasRememberedState(TfmRefsEditXMLExchange::kFormName));
  TfmRefsEditXMLExchange fresh(ProgramDialogs());
  fresh.AfterConstruction();
  EXPECT_NO_THROW(fresh.FormShow());
  EXPECT_EQ(fresh.Basket().GetLeafLinks()->GetCount(), 0);
  ClearRememberedStates();
}

// A fresh window knows no collection its links name until a load brings
// them: the loaded links list at once, naming their items.
TEST_F(XMLExchangeProtocol, AFreshWindowListsTheLoadedLinksAtOnce) {
  TfmRefsEditXMLExchange window(ProgramDialogs());
  window.AfterConstruction();
  window.FormShow();
  TXMLExchangeClassifier content;
  for (int32_t dish : {12, 14}) AddItemLink(&content, content.GetRootLink(), Dish(dish));
  Answer("load", {ObjectToNetString(content.GetLeafLinks()), ObjectToNetString(&content), "set-3"});
  XMLExchangeLoad(&window.Basket(), "<VQ7References/>");
  ASSERT_TRUE(window.SelectGroups({window.Basket().GetRootLink()}));
  std::map<int32_t, std::string> rows;
  for (const TListRow& row : window.Rows().Rows())
    if (auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(row.second)))
      rows[link->FObjID] = row.first->GetItemName();
  EXPECT_EQ(rows, (std::map<int32_t, std::string>{{12, Dish(12)->GetItemName()}, {14, Dish(14)->GetItemName()}}));
}

TEST_F(XMLExchangeProtocol, AnswersOfTheWrongSizeFailAndALoadSwitchesTheCommands) {
  Run("TReferentItemSaveItemToXML", nullptr, {Dish(11)});
  TfmRefsEditXMLExchange* window = ExchangeWindow();
  ASSERT_NE(window, nullptr);
  TXMLExchangeClassifier& basket = window->Basket();

  // Save: exactly one value, the file's text, which the command writes.
  TTempFolder temp("vqxmlexchange");
  const std::string file = temp.File("menu.xml");
  TScriptedContext context;
  context.Dialogs.OnFile = [&](const TFileChoice& choice) { return choice.Save ? file : std::string(); };
  Answer("save", {"<VQ7References/>"});
  EXPECT_EQ(XMLExchangeSave(basket), "<VQ7References/>");
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back().size(), 3u);
  EXPECT_EQ(Calls().back()[0], "save");
  EXPECT_EQ(Calls().back()[1], ObjectToNetString(basket.GetLeafLinks())) << "the links, then the classifier";
  EXPECT_EQ(Calls().back()[2], ObjectToNetString(&basket));
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{}, {"a", "b"}}) {
    Answer("save", wrong);
    EXPECT_NE(AssertionOf([&] {
                XMLExchangeSave(basket);
              }).find("srvRefXMLExchangeSaveEm: illegal answer received from server"),
              std::string::npos);
  }
  EXPECT_THROW(Run("TRefsEditXMLExchangeSaveEm", window), EAssertionFailed);
  EXPECT_FALSE(std::filesystem::exists(file)) << "a failed save writes no file";
  Answer("save", {"<VQ7References>\n  <MENU/>\n</VQ7References>"});
  Run("TRefsEditXMLExchangeSaveEm", window);
  TStringList written;
  written.LoadFromFile(file);
  EXPECT_EQ(written.Count(), 3);
  EXPECT_EQ(written.Get(1), "  <MENU/>");

  // Load: three values; two leave the window as it was.
  const size_t callsBefore = Calls().size();
  Run("TRefsEditXMLExchangeLoadEm", window);
  EXPECT_EQ(Calls().size(), callsBefore) << "a cancelled file dialog asks nothing";
  Answer("load", {"x", "y"});
  EXPECT_NE(AssertionOf([&] {
              XMLExchangeLoad(&basket, "<VQ7References/>");
            }).find("srvRefXMLExchangeLoadEm: illegal answer received from server"),
            std::string::npos);
  EXPECT_TRUE(basket.LoadedSetId.empty());
  EXPECT_EQ(basket.GetLeafLinks()->GetCount(), 1);
  EXPECT_EQ(recreated_, 0) << "a wrong answer leaves the exchange collections alone";
  EXPECT_TRUE(Update("TRefsEditXMLExchangeSaveEm", window).Enabled);
  EXPECT_TRUE(Update("TRefsEditXMLExchangeLoadEm", window).Enabled);
  EXPECT_FALSE(Update("TRefsEditXMLExchangeCommit", window).Enabled);

  // What the server answers for a file: another basket's links.
  TXMLExchangeClassifier content;
  AddItemWithPath(&content, content.GetRootLink(), Dish(12));
  AddItemWithPath(&content, content.GetRootLink(), Dish(14));
  Answer("load", {ObjectToNetString(content.GetLeafLinks()), ObjectToNetString(&content), "set-7"});
  TObject notABasket;
  EXPECT_NE(AssertionOf([&] {
              XMLExchangeLoad(&notABasket, "<VQ7References/>");
            }).find("srvRefXMLExchangeLoadEm: illegal AAction.Classifier TObject"),
            std::string::npos);
  XMLExchangeLoad(&basket, "<VQ7References/>");
  EXPECT_EQ(Calls().back(), (std::vector<std::string>{"load", "<VQ7References/>"}));
  EXPECT_EQ(basket.LoadedSetId, "set-7");
  EXPECT_EQ(recreated_, 2) << "made afresh before each load that got its three values";
  EXPECT_NE(basket.GetLeafLinks()->FindLinkTo(kDishesRefNo, 12), nullptr);
  EXPECT_NE(basket.GetLeafLinks()->FindLinkTo(kDishesRefNo, 14), nullptr);
  EXPECT_EQ(basket.GetLeafLinks()->FindLinkTo(kDishesRefNo, 11), nullptr) << "the loaded links replace the basket's";
  EXPECT_NE(basket.GetRootLink(), nullptr);
  EXPECT_FALSE(Update("TRefsEditXMLExchangeSaveEm", window).Enabled);
  EXPECT_FALSE(Update("TRefsEditXMLExchangeLoadEm", window).Enabled);
  EXPECT_TRUE(Update("TRefsEditXMLExchangeCommit", window).Enabled);
}

// A file loaded into the window that shows the basket's links: the load
// replaces the links the window shows and inspects, and the window's timer
// applies what the load reported without touching a link that went.
TEST_F(XMLExchangeProtocol, ALoadOverTheShownLinksLeavesTheWindowSound) {
  Run("TReferentItemSaveItemToXML", nullptr, {Dish(11)});
  TfmRefsEditXMLExchange* window = ExchangeWindow();
  ASSERT_NE(window, nullptr);
  TXMLExchangeLinkedItem* groupLink = window->Basket().FindLinkTo(kMenuRefNo, 1);
  ASSERT_NE(groupLink, nullptr);
  ASSERT_TRUE(window->SelectGroups({groupLink}));
  ASSERT_TRUE(window->SelectRows({0}, true));
  // The file's items as the server answers a load: every link a leaf under
  // the root, so the group's link the window selects goes.
  TXMLExchangeClassifier content;
  AddItemLink(&content, content.GetRootLink(), Dish(14));
  AddItemLink(&content, content.GetRootLink(), Dish(11));
  Answer("load", {ObjectToNetString(content.GetLeafLinks()), ObjectToNetString(&content), "set-5"});
  XMLExchangeLoad(&window->Basket(), "<VQ7References/>");
  // The tree selects only links the basket still holds (the group's old link went).
  const auto held = [&](TReferentItem* group) {
    for (int32_t i = 0; i < window->Basket().GetCount(); ++i)
      if (window->Basket().GetItem(i) == static_cast<TIdentItem*>(group)) return true;
    return false;
  };
  ASSERT_FALSE(window->SelectedGroups().empty());
  for (TReferentItem* group : window->SelectedGroups()) EXPECT_TRUE(held(group));
  EXPECT_EQ(window->SelectedGroups(), std::vector<TReferentItem*>{window->Basket().GetRootLink()})
      << "the root shows what the file brought";
  for (int i = 0; i < 4; ++i) window->UpdatesTimerTick();
  std::set<int32_t> rows;
  for (const TListRow& row : window->Rows().Rows())
    if (auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(row.second))) rows.insert(link->FObjID);
  EXPECT_EQ(rows, (std::set<int32_t>{11, 14}));
}

TEST_F(XMLExchangeProtocol, OnlyYesImportsAndTheStatusesReachTheirWindow) {
  Run("TReferentItemSaveItemToXML", nullptr, {Dish(11)});
  TfmRefsEditXMLExchange* window = ExchangeWindow();
  ASSERT_NE(window, nullptr);
  window->Basket().LoadedSetId = "set-9";

  TXMLItemsImportStatuses statuses;
  auto add = [&](int32_t ident, const char* name, bool ok, const char* text) {
    auto* s = static_cast<TXMLItemsImportStatus*>(statuses.CreateItem(ident));
    s->FRefNo = kDishesRefNo;
    s->FObjID = ident;
    s->FName = name;
    s->FAltName = std::string(name) + " (alt)";
    s->FimportState = ok;
    s->FmessageCode = ok ? 0 : 7;
    s->Fdescription = text;
  };
  add(11, "Borscht", true, "updated");
  add(12, "Okroshka", false, "another item has this ident");
  Answer("copy", {ObjectToNetString(&statuses), "ignored"});

  // The backup question offers "&Yes" and "&No"; No and nobody's answer decline.
  TScriptedContext context;
  std::vector<int> answers{1, -1, 0};
  context.Dialogs.OnChoice = [&](const TChoice& choice) {
    EXPECT_EQ(choice.Question, kXMLImportQuestion);
    EXPECT_EQ(choice.Buttons, (std::vector<std::string>{"&Yes", "&No"}));
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  const size_t before = Calls().size();
  for (int declined = 0; declined < 2; ++declined) {
    Run("TRefsEditXMLExchangeCommit", window);
    EXPECT_EQ(Calls().size(), before) << "declining the backup question leaves the server untouched";
  }
  Run("TRefsEditXMLExchangeCommit", window);
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(Calls().size(), before + 1);
  const std::vector<std::string> call = Calls().back();
  ASSERT_EQ(call.size(), 4u);
  EXPECT_EQ(call[0], "copy");
  EXPECT_EQ(call[3], "set-9");
  auto* statusWindow = dynamic_cast<TfmRefsEditXMLItemsImportStatus*>(
      windows_[RefEditFormClassOf<TfmRefsEditXMLItemsImportStatus>()].get());
  ASSERT_NE(statusWindow, nullptr);
  TXMLItemsImportStatuses& shown = statusWindow->Statuses();
  ASSERT_EQ(shown.GetCount(), 2);
  auto* ok = shown.Find<TXMLItemsImportStatus>(11);
  auto* refused = shown.Find<TXMLItemsImportStatus>(12);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(ok->GetRealClass(), TXMLItemsImportStatusOk::StaticClass());
  EXPECT_EQ(refused->GetRealClass(), TXMLItemsImportStatusError::StaticClass());
  EXPECT_EQ(refused->Fdescription, "another item has this ident");
  EXPECT_EQ(ok->GetCaption(true), "Borscht (alt)");
  EXPECT_EQ(ok->GetCaption(false), "Borscht");
  EXPECT_TRUE(shown.HasExternalSource());
  Shoot(*statusWindow, "TfmRefsEditXMLItemsImportStatus");

  EXPECT_NE(std::string(kXMLImportQuestion).find("make sure to create backup"), std::string::npos);
}

}  // namespace
}  // namespace vq::test
