// The rights editors of a role over the demo chain: operation rights with
// their contained operations, rights by the restaurants' right levels,
// report rights under the access rights' update privilege, report servers
// as a set; and the rows with sub-rows of their own: a colour scheme's
// colours, a logical printer's categories, a report server's data bans.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <set>

#include "core/values/longset.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/selectortypes.h"
#include "domain/menu/classifications.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/staff/privileges.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/rightseditors.h"
#include "inspector/domainrows/subrowedits.h"
#include "inspector/links/linkprop.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/errorcode.h"
#include "support/longsetrows.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class RightsDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    before_.Assign(&CurrentManUser());
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override {
    chain_.Stop();
    CurrentManUser().Assign(&before_);
  }

  // An editor of class E bound to the property of one object.
  template <class E>
  std::unique_ptr<E> Bound(TObject* object, const char* propName) {
    const TPropInfo* prop = object->ClassType()->FindProperty(propName);
    EXPECT_NE(prop, nullptr) << propName;
    auto editor = std::make_unique<E>(nullptr, 1, nullptr);
    editor->SetDialogs(test::CurrentProgramDialogs());
    if (prop != nullptr) editor->SetPropEntry(0, object, prop);
    return editor;
  }
  // The element row of that caption.
  static std::unique_ptr<TvqPropertyEditor> Element(TLongSetProperty& editor, const std::string& caption) {
    return ElementRow(editor, caption);
  }
  static std::vector<std::string> Captions(TLongSetProperty& editor) {
    std::vector<std::string> out;
    for (const auto& [caption, item] : editor.Elements()) out.push_back(caption);
    return out;
  }

  TDemoLogin chain_;
  TManUserInfo before_;
};

TEST_F(RightsDemo, OperationRightsTakeTheirContainedOperationsAlong) {
  test::TScriptedContext context;
  TReferentItem* waiters = FindItemByRefNo(kRolesRefNo, 12, false);
  ASSERT_NE(waiters, nullptr);
  const TPropInfo* prop = TRole::StaticClass()->FindProperty("OpRights");
  EXPECT_EQ(GetPropertyEditorClass(prop, waiters), TRoleOpRightsEdit::StaticEditorClass());
  TRole role;
  auto editor = Bound<TRoleOpRightsEdit>(&role, "OpRights");
  // Only access-controlled operations are elements; their bit is FRight.
  EXPECT_EQ(Captions(*editor), (std::vector<std::string>{"Close day", "Open check", "Void check", "Void dish"}));

  // On: what contains the operation, up the chain (the inactive one stays);
  // off: what it contains, down the chain.
  struct Case {
    std::initializer_list<int32_t> before;
    const char* element;
    const char* value;
    const char* after;
  } cases[] = {
      {{}, "Open check", "True", "31,32,33"},         {{}, "Void check", "True", "31"},
      {{31, 32, 33}, "Void check", "False", ""},      {{31, 32, 33}, "Void dish", "False", "31"},
      {{31, 32, 33}, "Open check", "False", "31,32"}, {{33, 35}, "Close day", "False", ""},
      {{7}, "Void dish", "True", "7,31,32"},
  };
  for (const Case& c : cases) {
    SetBitsTo(*role.GetOpRights(), c.before);
    Element(*editor, c.element)->SetValue(c.value);
    EXPECT_EQ(BitsText(*role.GetOpRights()), c.after) << c.element << " " << c.value;
  }
  SetBitsTo(*role.GetOpRights(), {31, 32, 33, 34});
  std::string text;
  editor->GetValueText(text);
  EXPECT_EQ(text, "[Open check, Void check, Void dish]") << "bit 34 names no element";

  // A contained operation that is missing stops the switch before any bit changes.
  auto* openCheck = FindItemByRefNo(kOperationsRefNo, kDemoVoidCheckOperation + 2, false);
  auto* voidDish = ObjectAs<TVQ7Operation>(FindItemByRefNo(kOperationsRefNo, kDemoVoidCheckOperation + 1, false));
  ASSERT_NE(voidDish, nullptr);
  voidDish->GetDetails()->CreateItem(699);
  EXPECT_THROW(Element(*editor, "Void check")->SetValue("False"), Exception);
  voidDish->GetDetails()->DeleteByIdent(699);
  EXPECT_EQ(BitsText(*role.GetOpRights()), "31,32,33,34");

  // Help texts: the operation under its class, the class alone.
  auto* voidCheck = FindItemByRefNo(kOperationsRefNo, kDemoVoidCheckOperation, false);
  EXPECT_EQ(editor->GetCurrentHelp(voidCheck), "[Check operations] Void check:\nVoids a whole check");
  EXPECT_EQ(editor->GetCurrentHelp(FindItemByRefNo(kOperationClassesRefNo, kDemoCheckOperationClass, false)),
            "[Check operations]");
  EXPECT_EQ(editor->GetCurrentHelp(openCheck), "[Check operations] Open check:\nOpens a new check");

  // The chooser groups the elements under their class and offers the help.
  context.Dialogs.OnModal(&RunLongSetChooser, [&](TLongSetChooseModel& m) {
    EXPECT_EQ(m.TopNodes().size(), 1u);
    const int voidDishNode = m.FindNode("Void dish");
    EXPECT_EQ(m.HelpText(voidDishNode), "[Check operations] Void dish:\nVoids one dish");
    m.Toggle(voidDishNode, TLongSetChooseModel::tClear);
    TfmLongSetChoose form(m);
    for (QTreeWidgetItem* item : form.Tree()->findItems("Void dish", Qt::MatchExactly | Qt::MatchRecursive))
      form.Tree()->setCurrentItem(item);
    EXPECT_EQ(form.HelpLabel()->text().toStdString(), "[Check operations] Void dish:\nVoids one dish");
    form.show();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmLongSetChoose_OpRights"));
    return true;
  });
  EXPECT_NO_THROW(editor->Edit(false));
  EXPECT_EQ(BitsText(*role.GetOpRights()), "31,34");
}

TEST_F(RightsDemo, RightsOfARoleLeaveTheRestaurantsRightLevelsAlone) {
  const TPropInfo* prop = TRole::StaticClass()->FindProperty("Rights");
  EXPECT_EQ(GetPropertyEditorClass(prop, FindItemByRefNo(kRolesRefNo, 12, false)), TRightsEdit::StaticEditorClass());
  // Rights 10 and 11 are the right levels of restaurants 1 and 2.
  struct Case {
    int32_t restaurant;
    bool isNew;
    const char* changeable;
  } cases[] = {{1, false, "1,2,3"}, {2, false, "1,2,3,10,11"}, {2, true, ""}, {3, false, "1,2,3"}};
  for (const Case& c : cases) {
    TRole role;
    role.FRestaurant = TLinkToRestaurant(c.restaurant);
    role.SetFlag(TReferentItem::rfNew, c.isNew);
    auto editor = Bound<TRightsEdit>(&role, "Rights");
    std::set<int32_t> idents;
    for (const auto& [caption, right] : editor->Elements())
      if (editor->CanChangeItem(right)) idents.insert(right->GetIdent());
    std::string changeable;
    for (int32_t ident : idents) changeable += (changeable.empty() ? "" : ",") + std::to_string(ident);
    EXPECT_EQ(changeable, c.changeable) << "restaurant " << c.restaurant << (c.isNew ? " new" : "");
  }
  // Typed text and the buttons leave a restaurant's right as it was.
  TRole role;
  role.FRestaurant = TLinkToRestaurant(1);
  auto editor = Bound<TRightsEdit>(&role, "Rights");
  SetBitsTo(*role.GetRights(), {10});
  editor->SetValue("[Sell dishes, Hilltop Grill]");
  EXPECT_EQ(BitsText(*role.GetRights()), "1,10");
  TEditInfo clear;
  clear.ButtonIndex = 2;
  editor->ButtonClick(clear);
  EXPECT_EQ(BitsText(*role.GetRights()), "10");
  EXPECT_TRUE(Element(*editor, "Riverside Bistro")->GetAttribute(paReadOnly));
  EXPECT_FALSE(Element(*editor, "Sell dishes")->GetAttribute(paReadOnly));
}

TEST_F(RightsDemo, ReportRightsNeedTheUpdatePrivilegeOfTheAccessRights) {
  // The administrator holds every access right (the server fills them in).
  EXPECT_TRUE(UserHasRight(kDemoFirstAccessRight));
  EXPECT_TRUE(UserHasRight(kDemoFirstAccessRight + 2));
  TRole role;
  auto editor = Bound<TObjectRightsEdit>(&role, "Reports");
  EXPECT_EQ(Captions(*editor), (std::vector<std::string>{"Harbour items", "Sales reports", "Staff reports"}));
  Element(*editor, "Staff reports")->SetValue("True");
  EXPECT_EQ(BitsText(*role.GetReports()), "2");

  // Without the update privilege of collection 130 no way changes a bit.
  const int32_t update = CollectionByRefNo(kObjectRightsRefNo)->GetUpdateRight();
  ASSERT_NE(update, 0);
  CurrentManUser().GetPrivileges()->Exclude(update);
  EXPECT_EQ(CodeOf([&] { Element(*editor, "Sales reports")->SetValue("True"); }), 610);
  EXPECT_EQ(CodeOf([&] { editor->SetValue("[Sales reports]"); }), 610);
  TEditInfo all;
  all.ButtonIndex = 1;
  EXPECT_EQ(CodeOf([&] { editor->ButtonClick(all); }), 610);
  EXPECT_EQ(BitsText(*role.GetReports()), "2");
}

TEST_F(RightsDemo, ReportServersOfARoleAreEditedAsASet) {
  test::TScriptedContext context;
  TRole first, second;
  second.SetReportServer(kDemoReportServer, true);
  const TPropInfo* prop = TRole::StaticClass()->FindProperty("ReportServs");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(GetPropertyEditorClass(prop, &first), TRoleReportServersProperty::StaticEditorClass());
  auto editor = Bound<TRoleReportServersProperty>(&first, "ReportServs");
  EXPECT_FALSE(editor->GetAttribute(paMultiSelect));
  const std::vector<std::string> servers = Captions(*editor);
  ASSERT_EQ(servers.size(), 1u);
  std::string text;
  editor->GetValueText(text);
  EXPECT_EQ(text, "[]");
  Element(*editor, servers[0])->SetValue("True");
  EXPECT_TRUE(first.HasReportServer(kDemoReportServer));

  // Bound to another role, the set mirrors that role's list.
  editor->SetPropEntry(0, &second, prop);
  editor->GetValueText(text);
  EXPECT_EQ(text, "[" + servers[0] + "]");
  // A cancelled chooser leaves the list; typed text writes it.
  context.Dialogs.OnModal(&RunLongSetChooser, [](TLongSetChooseModel& m) {
    m.Toggle(m.TopNodes()[0], TLongSetChooseModel::tClear);
    return false;
  });
  EXPECT_THROW(editor->Edit(false), EPropertyUnchanged);
  EXPECT_TRUE(second.HasReportServer(kDemoReportServer));
  editor->SetValue("[" + servers[0] + "]");
  EXPECT_TRUE(second.HasReportServer(kDemoReportServer));
  TEditInfo clear;
  clear.ButtonIndex = 2;
  editor->ButtonClick(clear);
  EXPECT_FALSE(second.HasReportServer(kDemoReportServer));
  EXPECT_TRUE(first.HasReportServer(kDemoReportServer));
}

// The inspector of a role: the rights rows with their element rows.
TEST_F(RightsDemo, TheInspectorShowsARolesRightsTree) {
  auto* managers = ObjectAs<TRole>(FindItemByRefNo(kRolesRefNo, 13, false));
  ASSERT_NE(managers, nullptr);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(managers);
  for (const char* name : {"OpRights", "Rights", "Privileges", "Reports"})
    if (TvqInspectorRow* row = inspector.FindRow(name)) row->Expanded = true;
  const std::string dump = inspector.Dump();
  for (const char* line : {"Operation rights = [", "Rights = [", "Privileges = [", "Reports = [", "Void dish = False",
                           "Sell dishes = True", "Sales reports = False", "Backup and restore = False"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  tvqObjectInspector view(inspector);
  view.resize(520, 700);
  view.show();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_role_rights"));
}

// The rows of one editor class among an inspector's rows, by caption.
std::map<std::string, TvqInspectorRow*> RowsOf(TvqInspectorModel& inspector, TvqPropertyEditorClass cls) {
  std::map<std::string, TvqInspectorRow*> rows;
  for (TvqInspectorRow* row : inspector.Rows())
    if (row->Editor != nullptr && row->Editor->EditorClass() == cls) rows[row->Caption] = row;
  return rows;
}

TEST_F(RightsDemo, AColourSchemeShowsTheColoursOfEachMappingsChildren) {
  auto* schemes = CollectionByRefNo(kColorSchemesRefNo);
  ASSERT_NE(schemes, nullptr);
  TVQ7ColorScheme scheme;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&scheme);
  const auto mappings = RowsOf(inspector, TColorMappingAssignmentEdit::StaticEditorClass());
  ASSERT_EQ(mappings.count("Buttons"), 1u) << inspector.Dump();
  TvqInspectorRow* buttons = mappings.at("Buttons");
  inspector.LoadValue(buttons);
  EXPECT_EQ(buttons->Value, "Total Colors: 1");
  EXPECT_TRUE(buttons->Editor->GetAttribute(paReadOnly));
  EXPECT_TRUE(buttons->Editor->GetAttribute(paVolatileSubProps));
  const auto colours = RowsOf(inspector, TColorMappingAssignmentSubEdit::StaticEditorClass());
  ASSERT_EQ(colours.count("Highlight"), 1u);
  TvqInspectorRow* highlight = colours.at("Highlight");
  // No entry yet: no colour; a typed colour makes the entry.
  inspector.LoadValue(highlight);
  EXPECT_EQ(highlight->Value, "536870911");
  EXPECT_TRUE(inspector.CommitValue(highlight, "255"));
  auto* entry = static_cast<TVQ7ColorSchemeDetail*>(scheme.GetDetails()->FindItem(kDemoColourMapping));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FMappedValue, 255);
  // The sub-rows are volatile: the commit rebuilt them.
  highlight = RowsOf(inspector, TColorMappingAssignmentSubEdit::StaticEditorClass()).at("Highlight");
  inspector.LoadValue(highlight);
  EXPECT_EQ(highlight->Value, "255");
  EXPECT_THROW(highlight->Editor->SetValue("red"), Exception);
  EXPECT_EQ(entry->FMappedValue, 255);
}

TEST_F(RightsDemo, ALogicalPrinterSendsEachCategoryToAPrinter) {
  TVQ7Device printer, scales, drawer;
  printer.FDeviceType = TDeviceTypes{dtPrinter};
  scales.FDeviceType = TDeviceTypes{dtScales};
  drawer.FDeviceType = TDeviceTypes{dtDrawer};
  auto editorFor = [&](TVQ7Device& device) {
    return Bound<TLogicalPrinterClasificationEdit>(&device, "LPClassification");
  };
  EXPECT_EQ(GetPropertyEditorClass(TVQ7Device::StaticClass()->FindProperty("LPClassification"), &printer),
            TLogicalPrinterClasificationEdit::StaticEditorClass());
  // A printer takes classifications, scales categories; other devices do not show the row.
  auto* kitchen = FindItemByRefNo(kClassificatorGroupsRefNo, kDemoKitchenClassification, false);
  auto* cold = FindItemByRefNo(kClassificatorGroupsRefNo, kDemoColdCategory, false);
  ASSERT_NE(kitchen, nullptr);
  ASSERT_NE(cold, nullptr);
  EXPECT_TRUE(editorFor(printer)->SuitableItem({&printer, kitchen, {}}));
  EXPECT_FALSE(editorFor(printer)->SuitableItem({&printer, cold, {}}));
  EXPECT_TRUE(editorFor(scales)->SuitableItem({&scales, cold, {}}));
  EXPECT_FALSE(editorFor(scales)->SuitableItem({&scales, kitchen, {}}));
  EXPECT_TRUE(editorFor(drawer)->GetAttribute(paHidden));
  EXPECT_FALSE(editorFor(scales)->GetAttribute(paSubProperties));

  // The printer's classification shows its categories; the others' rows hide.
  printer.GetDetails()->CreateItem(kDemoBarClassification + 1);
  auto editor = editorFor(printer);
  editor->SetValue(std::to_string(kDemoKitchenClassification));
  EXPECT_EQ(printer.FLPClassification, kDemoKitchenClassification);
  EXPECT_EQ(printer.GetDetails()->GetCount(), 0) << "a new classification starts without assignments";
  std::map<std::string, std::unique_ptr<TvqPropertyEditor>> rows;
  editor->GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    std::string name;
    row->GetName(name);
    rows[name].reset(row);
  });
  ASSERT_EQ(rows.count("Cold kitchen"), 1u);
  ASSERT_EQ(rows.count("Drinks"), 1u);
  EXPECT_FALSE(rows.at("Cold kitchen")->GetAttribute(paHidden));
  EXPECT_TRUE(rows.at("Drinks")->GetAttribute(paHidden));
  auto* sub = static_cast<TLogicalPrinterClassificationSubEdit*>(rows.at("Cold kitchen").get());
  EXPECT_EQ(sub->GetValueAt(0), 0);
  // Candidates: active printers but itself, none sending the category on.
  auto* kitchenPrinter = ObjectAs<TVQ7Device>(FindItemByRefNo(kDevicesRefNo, kDemoKitchenPrinter, false));
  ASSERT_NE(kitchenPrinter, nullptr);
  EXPECT_EQ(sub->SuitableItem({&printer, kitchenPrinter, {}}), GetItemStatus(kitchenPrinter) == rsActive);
  EXPECT_FALSE(sub->SuitableItem({&printer, FindItemByRefNo(kCashGroupsRefNo, 1, false), {}}));
  sub->SetRefValue(kDemoKitchenPrinter);
  EXPECT_EQ(sub->GetValueAt(0), kDemoKitchenPrinter);
  sub->SetRefValue(0);
  EXPECT_EQ(printer.GetDetails()->GetCount(), 0);
}

TEST_F(RightsDemo, AReportServerBansTheDataOfSingleCashGroups) {
  auto* server = ObjectAs<TVQReportServer>(FindItemByRefNo(kReportServersRefNo, kDemoReportServer, false));
  ASSERT_NE(server, nullptr);
  TVQReportServer copy;
  copy.Assign(server);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&copy);
  const auto restaurants = RowsOf(inspector, TReportServerRestDataBansProperty::StaticEditorClass());
  const auto groups = RowsOf(inspector, TReportServerServDataBansProperty::StaticEditorClass());
  ASSERT_EQ(groups.count("Riverside cash server"), 1u) << inspector.Dump();
  ASSERT_EQ(groups.count("Riverside spare server"), 1u);
  // Inactive groups and restaurants without an active group hide while the
  // server does not show inactive cash groups.
  std::map<bool, int> hidden;
  for (const auto& [caption, row] : restaurants) ++hidden[row->Editor->GetAttribute(paHidden)];
  EXPECT_EQ(hidden[false], 2) << "the restaurants with an active cash group";
  EXPECT_TRUE(groups.at("Riverside spare server")->Editor->GetAttribute(paHidden));
  copy.SetServerFlag(rsfShowInactiveCashGroups, true);
  EXPECT_FALSE(groups.at("Riverside spare server")->Editor->GetAttribute(paHidden));

  TvqPropertyEditor* riverside = groups.at("Riverside cash server")->Editor;
  std::string text;
  riverside->GetValueText(text);
  EXPECT_EQ(text, "False");
  EXPECT_FALSE(riverside->GetAttribute(paReadOnly));
  riverside->SetValue("maybe");
  EXPECT_FALSE(copy.GetCashGroupDataBan(1)) << "other texts are ignored";
  riverside->SetValue("TRUE");
  EXPECT_TRUE(copy.GetCashGroupDataBan(1));
  riverside->GetValueText(text);
  EXPECT_EQ(text, "True");
  riverside->SetValue("false");
  EXPECT_FALSE(copy.GetCashGroupDataBan(1));
  // A server bound to one restaurant takes only its data: read-only.
  copy.FHandlesRestaurants = TLinkToRestaurant(1);
  EXPECT_TRUE(riverside->GetAttribute(paReadOnly));
  copy.SetServerFlag(rsfGatherAllRestaurantsData, true);
  EXPECT_FALSE(riverside->GetAttribute(paReadOnly));
}

}  // namespace
}  // namespace vq::test
