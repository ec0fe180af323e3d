// Reference-bound dimensions and their attributes: the collection and item
// behind a member, where an attribute leads (a reference link, an object
// property, never a bit set), and the "Attributes" tree: paths, lazy
// children, images and toggles.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "core/values/longset.h"
#include "core/values/vqclass.h"
#include "domain/meta/reftables.h"
#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/filters/dimattrsform.h"
#include "olap/filters/refcubedim.h"
#include "reffixture.h"
#include "rtl/stringlist.h"
#include "ui/ui_fixture.h"

namespace vq::test {

// The staff of a test chain: a name, a role (by ident, linked to the roles
// by the reference links), a badge object and a rights bit set.
class TAttrBadge : public TPersistent {
  VQ_OBJECT(TAttrBadge, TPersistent)
 public:
  int32_t FNumber = 0;
};

class TAttrRole : public TReferentItem {
  VQ_OBJECT(TAttrRole, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  std::string FName;
  int32_t FLevel = 0;
};

class TAttrPerson : public TReferentItem {
  VQ_OBJECT(TAttrPerson, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
  TAttrBadge* GetBadge() const { return badge_.get(); }
  TLongSet256* GetRights() const { return rights_.get(); }
  std::string FName;
  int32_t FRole = 0;

 private:
  std::unique_ptr<TAttrBadge> badge_ = std::make_unique<TAttrBadge>();
  std::unique_ptr<TLongSet256> rights_ = std::make_unique<TLongSet256>();
};

VQ_BEGIN_CLASS(TAttrBadge)
VQ_PROP(Number, &Self::FNumber, &Self::FNumber);
VQ_END_CLASS
VQ_BEGIN_CLASS(TAttrRole)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Level, &Self::FLevel, &Self::FLevel);
VQ_END_CLASS
VQ_BEGIN_CLASS(TAttrPerson)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(Role, &Self::FRole, &Self::FRole);
VQ_PROP(Badge, &Self::GetBadge, nullptr);
VQ_PROP(Rights, &Self::GetRights, nullptr);
VQ_END_CLASS

namespace {

constexpr int32_t kStaffRefNo = 40, kStaffRolesRefNo = 41;

class DimAttrs : public RefFixture {
 protected:
  DimAttrs() {
    roles_ = Register(new TReferentCollection(TAttrRole::StaticClass(), 4, 4), kStaffRolesRefNo, "STAFFROLES");
    Item<TAttrRole>(roles_, 5, [](TAttrRole* r) { r->FName = "Chef"; });
    staff_ = Register(new TReferentCollection(TAttrPerson::StaticClass(), 4, 4), kStaffRefNo, "STAFF");
    for (int32_t ident : {1, 2})
      Item<TAttrPerson>(staff_, ident, [ident](TAttrPerson* p) {
        p->FName = "P" + std::to_string(ident);
        p->FRole = 5;
      });
    RefCollectionNames()[kRefLinksRefNo] = "REFLINKS";
    auto* links = new TRefLinks;
    links->SetName("REFLINKS");
    auto* link = static_cast<TRefLink*>(links->CreateItem(MakeRefLinkIdent(kStaffRefNo, 0)));
    link->SetTableNames("Role");
    link->FLinkTable = kStaffRolesRefNo;
    links->MarkLoaded();
  }
  // A dimension of the staff with that caption.
  tdVQ7CubeDim* Dim(const std::string& caption, const std::string& collection = "STAFF") {
    auto* dim = static_cast<tdVQ7CubeDim*>(structure_.Dims()->Add());
    dim->PutFieldName(caption);
    dim->PutCaption(caption);
    dim->PutCollectionName(collection);
    return dim;
  }
  static tdVQ7DimAttr* Attr(tdCubeDim* dim, const std::string& name) {
    tdDimAttrs* attrs = dim->Attrs();
    for (int i = 0; attrs != nullptr && i < attrs->Count(); ++i)
      if (attrs->Attr(i)->Name == name) return static_cast<tdVQ7DimAttr*>(attrs->Attr(i));
    return nullptr;
  }

  tdCubeStruct structure_{tdVQ7CubeDim::StaticClass()};
  TReferentCollection* roles_ = nullptr;
  TReferentCollection* staff_ = nullptr;
};

TEST_F(DimAttrs, ADimensionFindsItsCollectionAndItems) {
  tdVQ7CubeDim* dim = Dim("Employee");
  EXPECT_EQ(dim->GetLinkClass(), TAttrPerson::StaticClass());
  EXPECT_EQ(dim->GetLinkObject(2), staff_->Find<TAttrPerson>(2));
  EXPECT_EQ(dim->GetLinkObject(9), nullptr);
  EXPECT_EQ(dim->GetLinkObject(2), staff_->Find<TAttrPerson>(2)) << "a miss does not lose the kept item";
  EXPECT_EQ(dim->GetAttrValue("Role.Name", "1"), std::string("Chef"));

  // The extended interface answers and sets the collection name.
  IPtr<IVQ7CubeDim> extended;
  ASSERT_TRUE(Supports(static_cast<TObject*>(dim), extended));
  EXPECT_EQ(std::string(extended->GetCollectionName()), "STAFF");

  for (const char* name : {"", "NOSUCH"}) {
    tdVQ7CubeDim* unbound = Dim("Other", name);
    EXPECT_EQ(unbound->GetLinkClass(), nullptr) << name;
    EXPECT_EQ(unbound->GetLinkObject(1), nullptr) << name;
    EXPECT_EQ(unbound->Attrs(), nullptr) << name;
  }
  // Stored structures make the class by name and keep the collection name.
  EXPECT_EQ(GetClass("tdVQ7CubeDim"), tdVQ7CubeDim::StaticClass());
  tdCubeStruct copy(tdVQ7CubeDim::StaticClass());
  copy.LoadFromText(structure_.AsText());
  ASSERT_GT(copy.Dims()->Count(), 0);
  EXPECT_EQ(static_cast<tdVQ7CubeDim*>(copy.Dims()->Dim(0))->FCollectionName, "STAFF");
}

TEST_F(DimAttrs, AttributesLeadOnByLinkOrObjectButNotBySet) {
  tdVQ7CubeDim* dim = Dim("Employee");
  struct Case {
    const char* name;
    std::string target;
    TClass linked;
  } cases[] = {
      {"Role", "STAFFROLES", TAttrRole::StaticClass()},
      {"Name", "", nullptr},
      {"Badge", "", TAttrBadge::StaticClass()},
      {"Rights", "", nullptr},
  };
  for (const Case& c : cases) {
    tdVQ7DimAttr* attr = Attr(dim, c.name);
    ASSERT_NE(attr, nullptr) << c.name;
    EXPECT_EQ(attr->LinkTarget(), c.target) << c.name;
    EXPECT_EQ(attr->GetLinkClass(), c.linked) << c.name;
  }
  EXPECT_EQ(Attr(dim, "Role")->GetLinkObject(5), roles_->Find<TAttrRole>(5));
  EXPECT_EQ(Attr(dim, "Role")->GetLinkObject(6), nullptr);
  EXPECT_EQ(Attr(dim, "Name")->GetLinkObject(5), nullptr);
}

std::vector<IPtr<ICubeDim>> Dims(std::initializer_list<tdCubeDim*> dims) {
  std::vector<IPtr<ICubeDim>> list;
  for (tdCubeDim* d : dims) list.emplace_back(static_cast<ICubeDim*>(d));
  return list;
}

TEST_F(DimAttrs, TickingAnAttributeGivesItsPath) {
  TStringList chosen;
  TOLAPDimAttrsModel model(Dims({Dim("Employee")}), chosen);
  TDimAttrNode* name = model.Find("Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Image, TOLAPDimAttrsModel::imAttr);
  // A link starts closed, with one empty child standing for its attributes.
  TDimAttrNode* role = model.Find("Role");
  ASSERT_NE(role, nullptr);
  EXPECT_TRUE(role->HasOnlyPlaceholder());
  EXPECT_FALSE(role->Expanded);
  EXPECT_EQ(role->Image, TOLAPDimAttrsModel::imGroup);

  model.MouseDown(name, TNodeHit::Icon);
  EXPECT_EQ(name->Image, TOLAPDimAttrsModel::imChosen);
  model.Accept();
  ASSERT_EQ(chosen.Count(), 1);
  EXPECT_EQ(chosen.Strings(0), "EMPLOYEE.Name");
}

TEST_F(DimAttrs, AChosenPathOpensItsLinkAndGroupsShowHowMuchIsChosen) {
  TStringList chosen;
  chosen.Add("EMPLOYEE.Role.Name");
  TOLAPDimAttrsModel model(Dims({Dim("Employee")}), chosen);
  TDimAttrNode* role = model.Find("Role");
  ASSERT_NE(role, nullptr);
  EXPECT_TRUE(role->Expanded);
  ASSERT_NE(model.Find("Role.Name"), nullptr);
  EXPECT_EQ(model.Find("Role.Name")->Image, TOLAPDimAttrsModel::imChosen);
  EXPECT_EQ(role->Image, TOLAPDimAttrsModel::imPartly);

  // Ticking every other attribute of the role fills the group.
  for (const auto& child : role->Children)
    if (child->Image == TOLAPDimAttrsModel::imAttr) model.KeyDown(' ', child.get());
  EXPECT_EQ(role->Image, TOLAPDimAttrsModel::imFull);

  // A group is not toggled by a double click on its label, nor by Space.
  model.MouseDown(role, TNodeHit::Label);
  model.DoubleClick();
  model.KeyDown(' ', role);
  EXPECT_EQ(role->Image, TOLAPDimAttrsModel::imFull);
  // A double click on a leaf's indent does nothing; on its label it toggles.
  TDimAttrNode* level = model.Find("Role.Level");
  model.MouseDown(level, TNodeHit::Nowhere);
  model.DoubleClick();
  EXPECT_EQ(level->Image, TOLAPDimAttrsModel::imChosen);
  model.MouseDown(level, TNodeHit::Label);
  model.DoubleClick();
  EXPECT_EQ(level->Image, TOLAPDimAttrsModel::imAttr);
  EXPECT_EQ(role->Image, TOLAPDimAttrsModel::imPartly);

  model.Accept();
  EXPECT_GE(chosen.IndexOf("EMPLOYEE.Role.Name"), 0);
  EXPECT_LT(chosen.IndexOf("EMPLOYEE.Role.Level"), 0);
}

TEST_F(DimAttrs, OpeningALinkLaterAddsItsAttributes) {
  TStringList chosen;
  TOLAPDimAttrsModel model(Dims({Dim("Employee")}), chosen);
  TDimAttrNode* role = model.Find("Role");
  model.Expand(role);
  EXPECT_FALSE(role->HasOnlyPlaceholder());
  ASSERT_NE(model.Find("Role.Name"), nullptr);
  model.ToggleNode(model.Find("Role.Name"));
  model.Accept();
  EXPECT_EQ(chosen.Text(), "EMPLOYEE.Role.Name\r\n");
}

TEST_F(DimAttrs, SeveralDimensionsEachGetAnUpperCaseNode) {
  TStringList chosen;
  chosen.Add("WAITER.Name");
  TOLAPDimAttrsModel model(Dims({Dim("Employee"), Dim("Waiter")}), chosen);
  ASSERT_EQ(model.Roots().size(), 2u);
  EXPECT_EQ(model.Roots()[0]->Text, "EMPLOYEE");
  EXPECT_EQ(model.Roots()[1]->Text, "WAITER");
  EXPECT_EQ(model.Find("WAITER.Name")->Image, TOLAPDimAttrsModel::imChosen);
  EXPECT_EQ(model.Roots()[1]->Image, TOLAPDimAttrsModel::imPartly);
  EXPECT_EQ(model.Roots()[0]->Image, TOLAPDimAttrsModel::imGroup);
  model.ToggleNode(model.Roots()[0].get());
  EXPECT_EQ(model.Roots()[0]->Image, TOLAPDimAttrsModel::imGroup) << "a group is not toggled";
  model.ToggleNode(model.Find("EMPLOYEE.Name"));
  model.Accept();
  EXPECT_EQ(chosen.Text(), "EMPLOYEE.Name\r\nWAITER.Name\r\n");
}

// No program context is installed: only the dialogs handed in can answer.
TEST_F(DimAttrs, TheDialogRunsThroughTheDialogsHandedIn) {
  TScriptedDialogs dialogs;
  TStringList chosen;
  chosen.Add("EMPLOYEE.Role.Level");
  dialogs.OnModal(&ShowOLAPDimAttrs, [](TOLAPDimAttrsModel* model) {
    model->ToggleNode(model->Find("Name"));
    model->Accept();
    return true;
  });
  EXPECT_TRUE(ExecuteOLAPDimAttrs(Dims({Dim("Employee")}), chosen, dialogs));
  EXPECT_EQ(chosen.Text(), "EMPLOYEE.Name\r\nEMPLOYEE.Role.Level\r\n");
  dialogs.OnModal(&ShowOLAPDimAttrs, [](TOLAPDimAttrsModel* model) {
    model->ToggleNode(model->Find("Name"));
    return false;
  });
  EXPECT_FALSE(ExecuteOLAPDimAttrs(Dims({Dim("Employee")}), chosen, dialogs));
  EXPECT_EQ(chosen.Text(), "EMPLOYEE.Name\r\nEMPLOYEE.Role.Level\r\n") << "Cancel keeps the paths";
}

class DimAttrsView : public DimAttrs {
 protected:
  DimAttrsView() { EnsureApplication(); }
};

TEST_F(DimAttrsView, TheTreeShowsTheModel) {
  TStringList chosen;
  chosen.Add("EMPLOYEE.Role.Name");
  TOLAPDimAttrsModel model(Dims({Dim("Employee")}), chosen);
  std::unique_ptr<QWidget> view = MakeOLAPDimAttrsView(model);
  auto* tree = view->findChild<QTreeWidget*>("tvAttrs");
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* role = nullptr;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == "Role") role = tree->topLevelItem(i);
  ASSERT_NE(role, nullptr);
  EXPECT_TRUE(role->isExpanded());
  EXPECT_EQ(role->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(view->windowTitle().toStdString(), "Attributes");
  view->resize(300, 300);
  uitest::SaveScreenshot(*view, "dim_attrs");
}

}  // namespace
}  // namespace vq::test
