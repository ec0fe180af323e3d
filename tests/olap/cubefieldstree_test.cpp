// The cube fields editor's tree on a scheme of its own: a link chain that
// cycles stops at level 19, a missing root table or scheme, and zone
// buttons in the numeric order of their positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/system/tasks.h"
#include "core/text/datalangs.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "olap/editors/cubefieldseditor.h"
#include "olap/editors/reportfields.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "support/scriptedcontext.h"
#include "ui/editorhooks.h"

namespace vq::test {

class TTreeTestNode : public TReferentItem {
  VQ_OBJECT(TTreeTestNode, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string FName;
  int32_t FNext = 0;
};

// A category, and an owner that links to categories through a property.
class TTreeTestCategory : public TReferentItem {
  VQ_OBJECT(TTreeTestCategory, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string FName;
};

class TTreeTestOwner : public TReferentItem {
  VQ_OBJECT(TTreeTestOwner, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  static int64_t GetNothing(const TObject*, const TPropInfo*) { return 0; }
  static void SetNothing(TObject*, const TPropInfo*, int64_t) {}
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType type;
    type.RefNo = 21;
    type.TypeInfo = TypeInfoOf<int32_t>();
    type.Getter = reinterpret_cast<TPropThunk>(&GetNothing);
    type.Setter = reinterpret_cast<TPropThunk>(&SetNothing);
    types.push_back(type);
    return static_cast<int>(types.size());
  }
  std::string FName;
};

VQ_BEGIN_CLASS(TTreeTestNode)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Next, &Self::FNext, &Self::FNext);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTreeTestCategory)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTreeTestOwner)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_END_CLASS

namespace {

constexpr int32_t kTreeNodes = 20, kTreeRoot = 50, kTreeScheme = 3;

// Scheme 3 on check table 50, whose link 1 leads to collection 20, which
// links to itself.
class CubeFieldsTreeTest : public ::testing::Test {
 protected:
  CubeFieldsTreeTest() : task0_(std::make_unique<TTask0Scope>()) {
    StartBaseReferenceManager(false, "STATION1");
    auto* links = Register<TRefLinks>(kRefLinksRefNo, "REFLINKS");
    Register<TReferentCollection>(kTreeNodes, "TREENODES")->SetItemClass(TTreeTestNode::StaticClass());
    auto link = [&](int32_t table, int32_t number, const char* names, int32_t target) {
      auto* l = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(table, number)));
      l->FTableNames = names;
      l->FLinkTable = int16_t(target);
    };
    link(kTreeRoot, 1, "FIRST", kTreeNodes);
    link(kTreeNodes, 1, "NEXT", kTreeNodes);
    auto* tables = Register<TCheckTables>(kCheckTablesRefNo, "CHECKTABLES");
    auto* table = static_cast<TCheckTable*>(tables->CreateItem(kTreeRoot));
    table->FName = "Sales";
    auto* column = static_cast<TCheckTableField*>(table->GetFields()->CreateItem(1));
    column->FFieldName = String32("SUMMA");
    column->FAxis = daFact;
    schemes_ = Register<Tvq7OlapCubeSchemes>(kOlapCubeSchemesRefNo, "OLAPCUBESCHEMES");
    scheme_ = static_cast<Tvq7OlapCubeScheme*>(schemes_->CreateItem(kTreeScheme));
    scheme_->FRootTable = kTreeRoot;
    cube_.FScheme = kTreeScheme;
  }
  ~CubeFieldsTreeTest() override {
    StopBaseReferenceManager();
    task0_.reset();
  }
  template <class C>
  C* Register(int32_t refNo, const char* name) {
    RefCollectionNames()[std::size_t(refNo)] = name;
    auto* c = new C;
    c->SetName(name);
    c->MarkLoaded();
    return c;
  }
  Tvq7OlapCubeField* Add(const char* sysName, tdDimAxis axis, const std::string& path) {
    Tvq7OlapCubeFields* fields = cube_.GetFields();
    auto* f = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
    f->FLinkPath = path;
    f->SetFieldName(sysName);
    f->SetSysFieldName(String40(sysName));
    f->SetUserName(String255(sysName));
    f->SetAxis(axis);
    return f;
  }

  std::unique_ptr<TTask0Scope> task0_;
  TScriptedContext context_;
  Tvq7OlapCubeSchemes* schemes_ = nullptr;
  Tvq7OlapCubeScheme* scheme_ = nullptr;
  Tvq7OlapCube cube_{7};
};

TEST_F(CubeFieldsTreeTest, ACyclingLinkChainStopsAtLevel19) {
  TCubeFieldsEditor editor(&cube_, context_.Dialogs);
  editor.FillStructure();
  TvqMasterDetail& s = editor.Struct();
  TMDNode* node = editor.RootNode();
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->Expanded);
  int level = 0;
  while (true) {
    TMDNode* next = nullptr;
    for (int i = 0; i < node->Count(); ++i)
      if (node->Child(i)->Data) next = node->Child(i);
    if (next == nullptr) break;
    node = next;
    ++level;
    EXPECT_EQ(node->Level(), level);
    // Levels 0 and 1 open as they are made; deeper ones carry a stub until opened.
    if (level >= 2 && level < kMaxStructureLevel) {
      EXPECT_TRUE(s.IsStubbed(node)) << level;
      s.ExpandMaster(node);
      EXPECT_FALSE(s.IsStubbed(node)) << level;
    }
    ASSERT_LT(level, 30) << "the chain never ends";
  }
  EXPECT_EQ(level, kMaxStructureLevel) << "the deepest node is at level 19";
  EXPECT_EQ(node->Count(), 0) << "no stub, nothing to open";
  s.ExpandMaster(node);
  EXPECT_FALSE(node->Expanded);
  EXPECT_EQ(editor.BuildLinkPath(node).size(), size_t(3 * (kMaxStructureLevel + 1)));
}

// The nodes of one category each name their own field, though every
// category's node lists the same shared field records.
TEST_F(CubeFieldsTreeTest, EachPerItemNodeNamesItsOwnField) {
  constexpr int32_t kCategories = 21, kOwners = 22;
  auto* categories = Register<TReferentCollection>(kCategories, "TREECATS");
  categories->SetItemClass(TTreeTestCategory::StaticClass());
  for (int32_t ident : {1, 2}) static_cast<TTreeTestCategory*>(categories->CreateItem(ident))->FName = "Cat";
  Register<TReferentCollection>(kOwners, "TREEOWNERS")->SetItemClass(TTreeTestOwner::StaticClass());
  auto* links = ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo));
  auto link = [&](int32_t table, int32_t number, const char* names, int32_t target) {
    auto* l = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(table, number)));
    l->FTableNames = names;
    l->FLinkTable = int16_t(target);
  };
  link(kTreeRoot, 2, "OWNER", kOwners);
  link(kOwners, 1, "TREECATS^", kCategories);

  TCubeFieldsEditor editor(&cube_, context_.Dialogs);
  editor.FillStructure();
  TvqMasterDetail& s = editor.Struct();
  auto childOf = [](TMDNode* node, auto&& pick) -> TMDNode* {
    for (int i = 0; node && i < node->Count(); ++i)
      if (pick(node->Child(i))) return node->Child(i);
    return nullptr;
  };
  TMDNode* owners = childOf(editor.RootNode(), [](TMDNode* n) {
    TCompRec* comp = TCubeFieldsEditor::Component(n);
    return comp && comp->Target && comp->Target->GetRefNo() == kOwners;
  });
  ASSERT_NE(owners, nullptr);
  TMDNode* set = childOf(owners, [](TMDNode* n) {
    TCompRec* comp = TCubeFieldsEditor::Component(n);
    return comp && comp->Kind == ckItemLinks;
  });
  ASSERT_NE(set, nullptr);
  s.ExpandMaster(set);
  ASSERT_EQ(set->Count(), 2) << "one node per category";
  std::vector<std::string> named;
  for (int i = 0; i < 2; ++i) {
    TMDNode* category = set->Child(i);
    s.SelectMaster(category);
    TMDNode* row = nullptr;
    for (int d = 0; d < s.DetailCount() && row == nullptr; ++d)
      if (TFieldRec* rec = editor.RecordOf(s.DetailNodes(d)); rec && rec->Name == "Name") row = s.DetailNodes(d);
    ASSERT_NE(row, nullptr) << i;
    s.ToggleDetail(row);
    ASSERT_EQ(editor.Fields().GetCount(), i + 1) << i;
    named.push_back(editor.Fields().ItemAt(i)->FFieldName);
    EXPECT_EQ(editor.RecordOf(row)->Name, "Name") << "the shared record keeps its name";
    ASSERT_TRUE(editor.SelectFieldNode(editor.Fields().ItemAt(i))) << i;
    EXPECT_EQ(s.SelectedMaster(), category) << i;
    EXPECT_EQ(editor.FieldOfSelectedDetail(), editor.Fields().ItemAt(i)) << i;
  }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"TREECATS^1:Name", "TREECATS^2:Name"}));
}

TEST_F(CubeFieldsTreeTest, ButtonsFollowTheNumericOrderOfTheirPositions) {
  const std::string path{char(kTreeRoot), 0, char(255)};
  std::vector<Tvq7OlapCubeField*> facts;
  for (int i = 0; i < 12; ++i) facts.push_back(Add(("F" + std::to_string(i)).c_str(), daFact, path));
  // Positions 0..11 in reverse order of creation.
  for (int i = 0; i < 12; ++i) facts[size_t(11 - i)]->SetPosition(i);
  TCubeFieldsEditor editor(&cube_, context_.Dialogs);
  editor.FillStructure();
  const auto& zone = editor.Zone(daFact);
  ASSERT_EQ(zone.size(), 12u);
  for (size_t i = 0; i < zone.size(); ++i) EXPECT_EQ(zone[i]->GetPosition(), int32_t(i));
  EXPECT_EQ(zone[2]->GetUserName(), "F9");
  EXPECT_EQ(zone[10]->GetUserName(), "F1") << "position 10 after position 2";
}

TEST_F(CubeFieldsTreeTest, WithoutItsRootTableOnlyCalculatedFactsAreListed) {
  Add("SUMMA", daFact, std::string{char(kTreeRoot), 0, char(255)});
  scheme_->FRootTable = 999;
  TCubeFieldsEditor editor(&cube_, context_.Dialogs);
  editor.FillStructure();
  EXPECT_EQ(editor.RootNode(), nullptr);
  ASSERT_EQ(editor.Struct().MasterRootCount(), 1);
  EXPECT_EQ(editor.Struct().MasterRoot(0), editor.CalculatedNode());
  ASSERT_EQ(editor.Zone(daFact).size(), 1u) << "the sourced field keeps its button";
  context_.Dialogs.AnswerYesNo(true);
  editor.ClickButton(editor.Zone(daFact)[0]);
  EXPECT_EQ(context_.Dialogs.Questions().back(),
            "Field 'SUMMA' not found in structure. Do you want to remove it from cube?");
  editor.ProcessPosted();
  EXPECT_EQ(editor.Fields().GetCount(), 0);
  EXPECT_TRUE(editor.Zone(daFact).empty());

  // A cube without a scheme shows nothing at all.
  Tvq7OlapCube loose(8);
  TCubeFieldsEditor none(&loose, context_.Dialogs);
  none.FillStructure();
  EXPECT_EQ(none.Struct().MasterRootCount(), 0);
  EXPECT_TRUE(none.Zone(daFact).empty() && none.Zone(daOutDim).empty());
  EXPECT_TRUE(none.CloseQuery(true)) << "an empty set passes the checks on OK";
}

// A failing field gets its node selected and the property the program names
// for the error's code focused; an error the program names nothing for
// focuses nothing.
TEST_F(CubeFieldsTreeTest, AFailingFieldFocusesThePropertyNamedForItsError) {
  Tvq7OlapCubeField* formula = Add("F", daFact, "");
  formula->FCalculationType = fcmDoFormula;
  ScopeExit reset([] { ErrorPropertyHook.Reset(); });
  ErrorPropertyHook.Set([](int32_t code) { return code == 574 ? std::string("FactFormula") : std::string(); });
  TCubeFieldsEditor editor(&cube_, context_.Dialogs);
  editor.FillStructure();
  std::vector<std::string> focused;
  editor.OnFocusProperty = [&](const std::string& property) { focused.push_back(property); };
  Tvq7OlapCubeField* working = editor.Fields().ItemAt(0);
  EXPECT_FALSE(editor.ValidateField(working));
  EXPECT_EQ(editor.FailedProperty(), "FactFormula");
  EXPECT_EQ(focused, std::vector<std::string>{"FactFormula"});
  EXPECT_EQ(editor.Struct().SelectedMaster(), editor.CalculatedNode());
  EXPECT_EQ(editor.FieldOfSelectedDetail(), working);
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(), "Can not save Formula Fact 'F' with empty formula.");

  working->FCalculationType = fcmUndefined;
  EXPECT_FALSE(editor.CloseQuery(true));
  EXPECT_EQ(editor.FailedProperty(), "") << "7019 names no property";
  EXPECT_EQ(focused.size(), 1u);
}

TEST(CubeFieldKeyboard, TheAlternativeUserNameIsTypedInTheAlternativeLanguage) {
  struct Case {
    const char* property;
    bool userList;
    int language;
  } cases[] = {
      {"UserName", false, 1}, {"AltUserName", false, 2}, {"altusername", false, 2}, {"SysFieldName", false, 1}};
  for (const Case& c : cases) EXPECT_EQ(CubeFieldEditLanguage(c.property, c.userList), c.language) << c.property;
  EXPECT_EQ(CubeFieldEditLanguage("Axis", true), IsAltLanguageActive() ? 2 : 1) << "a user list follows the data";
}

TEST(CubeFieldButtons, ADragStartsBeyondTwoPixelsFromThePress) {
  struct Case {
    int dx, dy;
    bool starts;
  } cases[] = {{0, 0, false}, {2, 0, false}, {-2, 2, false}, {3, 0, true}, {0, -3, true}, {-3, 1, true}};
  for (const Case& c : cases) EXPECT_EQ(StartsDrag(10, 10, 10 + c.dx, 10 + c.dy), c.starts) << c.dx << " " << c.dy;
}

}  // namespace
}  // namespace vq::test
