// The rows of a cube's fields and of a cube field's value lists: "[Empty]"
// and "[Fields]", agreement of several cubes, the collection or enumeration
// a value list draws on, captions joined by "," and the check list's result.
#include <gtest/gtest.h>

#include <memory>

#include "core/system/tasks.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/propreg.h"
#include "olap/editors/reportfieldedits.h"
#include "refs/items/refregistry.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"

namespace vq::test {

class TValueListWaiter : public TReferentItem {
  VQ_OBJECT(TValueListWaiter, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string GetCaption(bool) override { return FName; }
  std::string FName;
};

VQ_BEGIN_CLASS(TValueListWaiter)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_END_CLASS

namespace {

constexpr int32_t kListWaiters = 12, kListSales = 41;

std::string ListStep(int32_t table, uint8_t number) {
  return std::string{char(table & 0xFF), char(table >> 8), char(number)};
}

// Check table 41 has a waiter column (linked to waiters through link 1 of
// its table) and an enumeration and a string column.
class ValueListTest : public ::testing::Test {
 protected:
  ValueListTest() : task0_(std::make_unique<TTask0Scope>()) {
    RegisterCubeFieldEditors();
    StartBaseReferenceManager(false, "STATION1");
    links_ = Register<TRefLinks>(kRefLinksRefNo, "REFLINKS");
    auto* waiters = Register<TReferentCollection>(kListWaiters, "WAITERS");
    waiters->SetItemClass(TValueListWaiter::StaticClass());
    for (auto [ident, name] : {std::pair{1, "Ann"}, std::pair{2, "Bob"}, std::pair{3, "Cid"}})
      static_cast<TValueListWaiter*>(waiters->CreateItem(ident))->FName = name;
    auto* link = static_cast<TRefLink*>(links_->CreateItem(MakeRefLinkIdent(kListSales, 1)));
    link->FTableNames = "WAITER";
    link->FLinkTable = kListSales;
    auto* waiterLink = static_cast<TRefLink*>(links_->CreateItem(MakeRefLinkIdent(kListSales, 2)));
    waiterLink->FTableNames = "WAITERID";
    waiterLink->FLinkTable = kListWaiters;
    auto* tables = Register<TCheckTables>(kCheckTablesRefNo, "CHECKTABLES");
    auto* table = static_cast<TCheckTable*>(tables->CreateItem(kListSales));
    auto column = [&](int32_t n, const char* name, TFieldSubType subType, const char* typeName) {
      auto* c = static_cast<TCheckTableField*>(table->GetFields()->CreateItem(n));
      c->FFieldName = String32(name);
      c->FSubType = subType;
      c->FTypeName = typeName;
    };
    column(1, "MODE", sftEnum, "TFieldFilterMode");
    column(2, "NOTE", sftString, "TFieldFilterMode");
  }
  ~ValueListTest() override {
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
  Tvq7OlapCubeField* Field(const std::string& path, const char* name, const char* sysName) {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
    f->FLinkPath = path;
    f->SetFieldName(name);
    f->SetSysFieldName(String40(sysName));
    return f;
  }
  static std::unique_ptr<TvqPropertyEditor> RowOf(const std::vector<TObject*>& objects, const char* property) {
    const TPropInfo* prop = objects.front()->ClassType()->FindProperty(property);
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, objects.front());
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, int(objects.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    for (size_t i = 0; i < objects.size(); ++i) editor->SetPropEntry(int(i), objects[i], prop);
    return editor;
  }
  static std::vector<int32_t> Values(Tvq7OlapCubeField* f) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < f->ValueListCount(); ++i) values.push_back(f->ValueListItem(i));
    return values;
  }

  std::unique_ptr<TTask0Scope> task0_;
  TScriptedContext context_;
  TRefLinks* links_ = nullptr;
  Tvq7OlapCube cube_{9};
};

TEST_F(ValueListTest, TheFieldsRowSaysWhetherACubeHasFields) {
  Tvq7OlapCube empty(1), other(2), filled(3), alsoFilled(4);
  filled.GetFields()->CreateItem(1);
  alsoFilled.GetFields()->CreateItem(1);
  auto row = RowOf({&empty}, "Fields");
  EXPECT_STREQ(row->EditorClassName(), "TCubeFieldsEdit");
  EXPECT_EQ(row->Value(), "[Empty]");
  EXPECT_EQ(RowOf({&filled}, "Fields")->Value(), "[Fields]");
  EXPECT_TRUE(row->GetAttribute(paDialog));
  EXPECT_FALSE(row->GetAttribute(paSubProperties));
  EXPECT_EQ(row->GetPropKind(), tkString);
  struct Case {
    std::vector<TObject*> cubes;
    bool equal;
  } cases[] = {
      {{&empty}, true},           {{&empty, &other}, true},           {{&filled, &alsoFilled}, true},
      {{&filled, &empty}, false}, {{&empty, &other, &filled}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(RowOf(c.cubes, "Fields")->AllEqual(), c.equal) << c.cubes.size();
  // A cancelled editor changes nothing; the editor needs the right to edit cubes.
  EXPECT_ANY_THROW(row->Edit(false));
}

TEST_F(ValueListTest, IdentListsNameTheLinkedItems) {
  // The waiter column through the link of table 41 number 1, named WAITERID.
  Tvq7OlapCubeField* waiter = Field(ListStep(kListSales, 1), "WAITERID", "WAITERID");
  waiter->SetValueListCount(3);
  for (int32_t i = 0; i < 3; ++i) waiter->SetValueListItem(i, 3 - i);
  auto row = RowOf({waiter}, "FltValueList");
  EXPECT_STREQ(row->EditorClassName(), "TIdentListEdit");
  EXPECT_EQ(row->Value(), "Cid,Bob,Ann");
  EXPECT_TRUE(row->GetAttribute(paDialog));
  EXPECT_TRUE(row->GetAttribute(paReadOnly));

  std::vector<std::pair<std::string, int>> offered;
  context_.Dialogs.OnModal(&ShowDictFilter, [&](TDictFilterModel& model) {
    for (const auto& node : model.Nodes) offered.emplace_back(node.Caption, node.ImageIndex);
    model.Nodes[0].ImageIndex = TDictFilterModel::kUnchecked;
    model.Nodes[1].ImageIndex = TDictFilterModel::kChecked;
    model.Nodes[2].ImageIndex = TDictFilterModel::kUnchecked;
    return true;
  });
  row->Edit(false);
  EXPECT_EQ(offered, (std::vector<std::pair<std::string, int>>{{"Ann", 4}, {"Bob", 4}, {"Cid", 4}}));
  EXPECT_EQ(Values(waiter), (std::vector<int32_t>{2}));
  context_.Dialogs.OnModal(&ShowDictFilter, [](TDictFilterModel& model) {
    for (auto& node : model.Nodes) node.ImageIndex = TDictFilterModel::kUnchecked;
    return true;
  });
  row->Edit(false);
  EXPECT_TRUE(Values(waiter).empty()) << "nothing checked empties the list";
  EXPECT_EQ(row->Value(), "");

  // A path that ends in the root check table (number 255) offers nothing.
  Tvq7OlapCubeField* root = Field(ListStep(kListSales, 255), "WAITERID", "WAITERID");
  root->SetValueListCount(1);
  root->SetValueListItem(0, 1);
  auto rootRow = RowOf({root}, "FltValueList");
  EXPECT_EQ(rootRow->Value(), "");
  context_.Dialogs.OnModal(&ShowDictFilter, [](TDictFilterModel& model) {
    EXPECT_TRUE(model.Nodes.empty());
    return false;
  });
  EXPECT_THROW(rootRow->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(Values(root), (std::vector<int32_t>{1})) << "cancelled";
}

TEST_F(ValueListTest, EnumListsTakeTheColumnsEnumeration) {
  Tvq7OlapCubeField* mode = Field(ListStep(kListSales, 255), "MODE", "MODE");
  mode->SetValueListCount(2);
  mode->SetValueListItem(0, ffmFilterAndData);
  mode->SetValueListItem(1, ffmNone);
  auto row = RowOf({mode}, "FltEnumsList");
  EXPECT_STREQ(row->EditorClassName(), "TEnumsListEdit");
  const TTypeInfo* type = TypeInfoOf<TFieldFilterMode>();
  EXPECT_EQ(row->Value(), GetEnumCaption(type, ffmFilterAndData) + "," + GetEnumCaption(type, ffmNone));
  size_t offered = 0;
  context_.Dialogs.OnModal(&ShowDictFilter, [&](TDictFilterModel& model) {
    offered = model.Nodes.size();
    return false;
  });
  EXPECT_THROW(row->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(offered, 3u) << "every value of the enumeration";

  // A column that is no enumeration offers nothing.
  Tvq7OlapCubeField* note = Field(ListStep(kListSales, 255), "NOTE", "NOTE");
  context_.Dialogs.OnModal(&ShowDictFilter, [&](TDictFilterModel& model) {
    offered = model.Nodes.size();
    return false;
  });
  EXPECT_THROW(RowOf({note}, "FltEnumsList")->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(offered, 0u);
}

}  // namespace
}  // namespace vq::test
