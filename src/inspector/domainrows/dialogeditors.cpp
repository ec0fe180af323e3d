#include "inspector/domainrows/dialogeditors.h"

#include <memory>
#include <vector>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/values/vqclass.h"
#include "domain/halls/halls.h"
#include "domain/halls/selectors.h"
#include "domain/menu/prices.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/settings/settingsitem.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/requiredhook.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"

namespace vq {

tErrorDescr eNoDataSource{
    .Code = 485, .Raise = 1, .NoLastError = 1, .Format = "Data Source is not defined for the document '%s'."};

namespace {

[[noreturn]] void NotAvailable(const char* what) { throw Exception(Translate(what)); }

template <class T>
T* First(TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? ObjectAs<T>(editor.GetComponent(0)) : nullptr;
}

// Without the program's designers and SQL editors these rows could only say
// that nothing is available: the start-up must set them.
const TRequiredHook kOpenHallPlanEditorRequired{"OpenHallPlanEditorHook", OpenHallPlanEditorHook};
const TRequiredHook kOpenOLAPReportDesignerRequired{"OpenOLAPReportDesignerHook", OpenOLAPReportDesignerHook};
const TRequiredHook kOpenSelectorEditorRequired{"OpenSelectorEditorHook", OpenSelectorEditorHook};
const TRequiredHook kOpenSelectorEditorForGroupRequired{"OpenSelectorEditorForGroupHook",
                                                        OpenSelectorEditorForGroupHook};
const TRequiredHook kEditCubeSQLQueryRequired{"EditCubeSQLQueryHook", EditCubeSQLQueryHook};
const TRequiredHook kEditCubeSQLScriptRequired{"EditCubeSQLScriptHook", EditCubeSQLScriptHook};
const TRequiredHook kEditReportParamsRequired{"EditReportParamsHook", EditReportParamsHook};
const TRequiredHook kBuildDataSourceOnServerRequired{"BuildDataSourceOnServerHook", BuildDataSourceOnServerHook};
const TRequiredHook kRoleSQLLinkCheckRequired{"RoleSQLLinkCheckHook", RoleSQLLinkCheckHook};

}  // namespace

void DefaultOpenHallPlanEditor(THallPlan* plan) { OpenHallPlanEditorHook(plan); }

void HallPlanEditorNotAvailable(THallPlan*) { NotAvailable("The hall-plan designer is not available yet."); }

void DefaultOpenSelectorEditor(TSelectorGroup* group, TSelector* selector, bool readOnly) {
  OpenSelectorEditorHook(group, selector, readOnly);
}

void SelectorEditorNotAvailable(TSelectorGroup*, TSelector*, bool) {
  NotAvailable("The selector designer is not available yet.");
}

void DefaultOpenSelectorEditorForGroup(TSelectorGroup* group, int32_t operation, bool readOnly, int32_t parameter) {
  OpenSelectorEditorForGroupHook(group, operation, readOnly, parameter);
}

void SelectorGroupEditorNotAvailable(TSelectorGroup*, int32_t, bool, int32_t) {
  NotAvailable("The selector designer is not available yet.");
}

bool CubeSQLQueryEditorNotAvailable(Tvq7OlapCube*, TUserDialogs&) { NotAvailable("The SQL query editor is not available yet."); }

bool CubeSQLScriptEditorNotAvailable(Tvq7OlapCube*, TUserDialogs&) { NotAvailable("The SQL script editor is not available yet."); }

bool DefaultEditCubeSQLQuery(Tvq7OlapCube* cube, TUserDialogs& dialogs) { return EditCubeSQLQueryHook(cube, dialogs); }

bool DefaultEditCubeSQLScript(Tvq7OlapCube* cube, TUserDialogs& dialogs) {
  return EditCubeSQLScriptHook(cube, dialogs);
}

void DefaultOpenOLAPReportDesigner(Tvq7OlapReport* report, const std::string& resourceLibrary) {
  OpenOLAPReportDesignerHook(report, resourceLibrary);
}

void OLAPReportDesignerNotAvailable(Tvq7OlapReport*, const std::string&) {
  NotAvailable("The report designer is not available yet.");
}

std::string OLAPDesignerResourceLibrary() {
  TDictList& dictionaries = DictList();
  std::string ext = dictionaries.GetDictExt(dictionaries.GetActiveDictIndex());
  if (!ext.empty()) ext.erase(0, 1);
  return "frRes" + ext + ".dll";
}

bool DefaultEditCommonScript(TVQ7PasScript* script) { return EditCommonScriptHook(script); }

bool ScriptEditorNotAvailable(TVQ7PasScript*) { NotAvailable("The script editor is not available yet."); }

std::string DefaultBuildDataSourceOnServer(TMaket*) { NotAvailable("Data sources of reports can not be built yet."); }

bool DefaultEditReportParams(TMaketSchemeDetail* detail, std::string& params, TUserDialogs& dialogs) {
  return EditReportParamsHook(detail, params, dialogs);
}

bool ReportParamsEditorNotAvailable(TMaketSchemeDetail*, std::string&, TUserDialogs&) {
  NotAvailable("The report parameters editor is not available yet.");
}

TScriptFormResult RunScriptForm(TScriptFormRequest& request) { return RunScriptFormHook(request); }

TScriptFormResult RunPlainScriptForm(TScriptFormRequest& request) {
  return ExecStringListDialog(Translate(request.Caption), request.Text) ? sfrOk : sfrCancel;
}

IPtr<IInterface> DefaultRoleSQLLinkCheck(TRole*) { NotAvailable("The SQL connection test is not available yet."); }

// --- the hall plan, the selector, the OLAP report

// The plan's text has no setter, so the row is always read-only: the button
// must act on read-only rows or the designer could never open.
bool THallPlanEditor::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paRevertable ||
         attribute == paActsWhenReadOnly;
}

bool THallPlanEditor::HasAttribute(int attribute) {
  return attribute == paNotRecorded || TvqDialogStringProperty::HasAttribute(attribute);
}

void THallPlanEditor::Edit(bool) {
  if (auto* plan = First<THallPlan>(*this)) Dialogs().RunModal(&DefaultOpenHallPlanEditor, plan);
  RaisePropertyUnchanged();
}

void THallPlanItemsProperty::GetValueText(std::string& text) {
  auto* plan = First<THallPlan>(*this);
  text = Format(Translate("[%d items]"), {plan != nullptr ? plan->GetItems()->GetCount() : 0});
}

bool TSelectorFormEdit::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paRevertable ||
         attribute == paActsWhenReadOnly;
}

bool TSelectorFormEdit::HasAttribute(int attribute) {
  return attribute == paNotRecorded || TvqDialogStringProperty::HasAttribute(attribute);
}

void TSelectorFormEdit::ButtonClick(TEditInfo& info) { Edit(DesignerRowReadOnly(*this, info)); }

void TSelectorFormEdit::Edit(bool readOnly) {
  if (auto* selector = First<TSelector>(*this))
    Dialogs().RunModal(&DefaultOpenSelectorEditor, selector->GetGroup(), selector, readOnly);
  RaisePropertyUnchanged();
}

bool TMenuGroupSelectorsEdit::GetAttribute(int attribute) { return attribute == paDialog || attribute == paReadOnly; }

bool TMenuGroupSelectorsEdit::HasAttribute(int attribute) {
  return attribute == paNotRecorded || TvqOrdinalProperty::HasAttribute(attribute);
}

void TMenuGroupSelectorsEdit::GetValueText(std::string& text) {
  text = Format(Translate("%d pages"), {static_cast<int32_t>(GetValueAsInt64())});
}

void TMenuGroupSelectorsEdit::Edit(bool readOnly) {
  if (auto* item = First<TReferentItem>(*this)) {
    TReferentCollection* groups = GetCollectionByRefNo(kSelectorGroupsRefNo, true, true);
    auto* group = ObjectAs<TSelectorGroup>(FindItem(groups, GetPropInfo()->Index, true));
    TReferentCollection* own = item->GetCollection();
    const int32_t operation = GetRefNumOperation(own != nullptr ? own->GetRefNo() : 0);
    Dialogs().RunModal(&DefaultOpenSelectorEditorForGroup, group, operation, readOnly, item->GetIdent());
  }
  RaisePropertyUnchanged();
}

bool TOLAPReportDesigner::GetAttribute(int attribute) { return attribute == paDialog || attribute == paReadOnly; }

void TOLAPReportDesigner::Edit(bool) {
  if (auto* report = First<Tvq7OlapReport>(*this))
    Dialogs().RunModal(&DefaultOpenOLAPReportDesigner, report, OLAPDesignerResourceLibrary());
  RaisePropertyUnchanged();
}

// --- the cube's SQL texts

bool TCubeSQLQueryEditor::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paRevertable;
}

void TCubeSQLQueryEditor::GetValueText(std::string& text) { text = "[SQL Query Text]"; }

void TCubeSQLQueryEditor::Edit(bool) {
  auto* cube = First<Tvq7OlapCube>(*this);
  if (cube == nullptr || !Dialogs().RunModal(&DefaultEditCubeSQLQuery, cube, Dialogs())) RaisePropertyUnchanged();
}

void TCubeSQLScriptEditor::GetValueText(std::string& text) { text = "[SQL Script Text]"; }

void TCubeSQLScriptEditor::Edit(bool) {
  auto* cube = First<Tvq7OlapCube>(*this);
  if (cube == nullptr || !Dialogs().RunModal(&DefaultEditCubeSQLScript, cube, Dialogs())) RaisePropertyUnchanged();
}

// --- scripts

bool TPascalScriptProperty::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paRevertable;
}

void TPascalScriptProperty::ButtonClick(TEditInfo&) {
  auto* script = First<TVQ7PasScript>(*this);
  if (script == nullptr || !Dialogs().RunModal(&DefaultEditCommonScript, script)) RaisePropertyUnchanged();
}

bool TMcrScriptEdit::GetAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly || attribute == paRevertable;
}

void TMcrScriptEdit::PrepareForm(TScriptFormRequest& request) {
  request.FormClass = "TfmMcrScript";
  request.Caption = "Mcr Algorithm Script Editor";
  request.Algorithm = GetComponent(0);
}

void TMcrScriptEdit::ButtonClick(TEditInfo&) {
  const TPropInfo* prop = PropCount > 0 ? GetPropInfoAt(0) : nullptr;
  TStrings* first = PropCount > 0 ? ListAt(0) : nullptr;
  if (prop == nullptr || prop->Kind != tkClass || first == nullptr) return;
  TScriptFormRequest request;
  PrepareForm(request);
  request.Text = first->Text();
  switch (Dialogs().RunModal(&RunScriptForm, request)) {
    case sfrOk:
      for (int i = 0; i < PropCount; ++i)
        if (TStrings* list = ListAt(i)) list->SetText(request.Text);
      break;
    case sfrCancel:
      RaisePropertyUnchanged();
    default:
      break;
  }
}

bool TPriceFormulaEdit::GetAttribute(int attribute) { return TScriptProperty::GetAttribute(attribute); }

void TPriceFormulaEdit::PrepareForm(TScriptFormRequest& request) {
  std::vector<TObject*> objects;
  for (int i = 0; i < PropCount; ++i) objects.push_back(GetComponent(i));
  request.FormClass = "TfmPriceFormula";
  request.Caption = "Price Formula Editor";
  request.Formula = PriceFormulaFields(objects);
}

// --- report parameters

bool TMaketRepParamsDesigner::GetAttribute(int attribute) { return attribute == paDialog || attribute == paReadOnly; }

void TMaketRepParamsDesigner::GetValueText(std::string& text) { text = "[" + Translate("Parameters") + "]"; }

void TMaketRepParamsDesigner::Edit(bool) {
  auto* detail = First<TMaketSchemeDetail>(*this);
  TMaket* main = detail != nullptr ? detail->GetMaketItem() : nullptr;
  TVQ7Document* document = main != nullptr ? main->GetDocumentItem() : nullptr;
  if (document == nullptr || !document->FIsReport || document->FIsFiscal) return;
  // Every layout of the detail must have its data source on the server
  // before the parameters can be offered.
  std::vector<TMaket*> layouts;
  if (TReferentCollection* makets = CollectionByRefNo(kMaketsRefNo))
    for (int32_t index = 0; index < 9; ++index)
      if (const int32_t ident = detail->GetMaketN(index); ident != 0)
        if (auto* layout = ObjectAs<TMaket>(static_cast<TObject*>(makets->FindItem(ident)))) layouts.push_back(layout);
  layouts.push_back(main);
  for (TMaket* layout : layouts) {
    TVQ7Document* owner = layout->GetDocumentItem();
    if (BuildDataSourceOnServerHook(layout).empty())
      ProcessErrorDescr(eNoDataSource, {TVarRec(owner != nullptr ? owner->GetName() : document->GetName())});
  }
  std::string params = detail->FRepParams;
  if (!Dialogs().RunModal(&DefaultEditReportParams, detail, params, Dialogs())) RaisePropertyUnchanged();
  detail->FRepParams = params;
}

// --- a role's SQL login

bool TSQLRoleConfEdit::GetAttribute(int attribute) {
  if (attribute == paReadOnly) return true;
  if (attribute == paDialog) return UserHasPrivilege(kPrivPasswords);
  return false;
}

void TSQLRoleConfEdit::GetValueText(std::string& text) { text = Translate("[Double-Click to Open]"); }

void TSQLRoleConfEdit::ButtonClick(TEditInfo&) {
  auto* role = First<TRole>(*this);
  if (role == nullptr) RaisePropertyUnchanged();
  TClass config = GetClass("TSQLConfig");
  if (config == nullptr || !config->InheritsFrom(TSettingsItem::StaticClass()))
    NotAvailable("The SQL settings are not available yet.");
  IPtr<IInterface> check = RoleSQLLinkCheckHook(role);
  std::unique_ptr<TSettingsItem> item(static_cast<TSettingsItem*>(config->Create().release()));
  item->AfterConstruction();
  TArrayOfConst args{TVarRec(role->FSQLUserName), TVarRec(role->FSQLPassword.Value()), TVarRec(check.Get())};
  std::unique_ptr<TSettingsItem> result = EditSettingsItem(Dialogs(), std::move(item), args, 0, "user.ini");
  if (result == nullptr) RaisePropertyUnchanged();
  const TPropInfo* user = result->ClassType()->FindProperty("UserNameStr");
  const TPropInfo* password = result->ClassType()->FindProperty("PasswordStr");
  if (user == nullptr || password == nullptr) RaisePropertyUnchanged();
  SetStrProp(role, role->ClassType()->FindProperty("SQLUserName"), GetStrProp(result.get(), user));
  SetStrProp(role, role->ClassType()->FindProperty("SQLPassword"), GetStrProp(result.get(), password));
}

void RegisterDialogEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  const auto reg = [](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TPropInfo* prop = cls->FindProperty(name)) RegisterPropertyEditor(prop->PropType, cls, name, editor);
  };
  reg(THallPlan::StaticClass(), "HallPlan", THallPlanEditor::StaticEditorClass());
  reg(THallPlan::StaticClass(), "Items", THallPlanItemsProperty::StaticEditorClass());
  reg(TSelector::StaticClass(), "Form", TSelectorFormEdit::StaticEditorClass());
  reg(Tvq7OlapReport::StaticClass(), "RepLayout", TOLAPReportDesigner::StaticEditorClass());
  reg(Tvq7OlapCube::StaticClass(), "SQLQuery", TCubeSQLQueryEditor::StaticEditorClass());
  reg(Tvq7OlapCube::StaticClass(), "SQLScript", TCubeSQLScriptEditor::StaticEditorClass());
  reg(TVQ7PasScript::StaticClass(), "SomeScript", TPascalScriptProperty::StaticEditorClass());
  reg(TMcrAlgorithm::StaticClass(), "McrScrpt", TMcrScriptEdit::StaticEditorClass());
  reg(TPriceFormula::StaticClass(), "Formula", TPriceFormulaEdit::StaticEditorClass());
  reg(TMaketSchemeDetail::StaticClass(), "RepParams", TMaketRepParamsDesigner::StaticEditorClass());
  reg(TRole::StaticClass(), "SQLSettings", TSQLRoleConfEdit::StaticEditorClass());
  RegisterPropertyEditor(VQ_TYPEINFO(TGroupSelectorProp), TReferentItem::StaticClass(), "",
                         TMenuGroupSelectorsEdit::StaticEditorClass());
}

}  // namespace vq
