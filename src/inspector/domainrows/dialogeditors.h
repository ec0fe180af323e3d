// Rows whose value is edited in a dialog, designer or editor window of
// another part of the program: the hall plan, a selector's pages, an OLAP
// report's layout, a cube's SQL texts, a script, a card-reader algorithm's
// script, a price formula, a printing-scheme detail's report parameters and
// a role's SQL login. Each row opens its window through a hook; where the
// window does not exist yet, the default hook says so ("... is not available
// yet") and nothing is written. A script form the script windows do not
// provide is a plain text editor.
#pragma once

#include <cstdint>
#include <string>

#include "inspector/domainrows/designeditors.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"
#include "rtl/intf.h"
#include "rtl/requiredhook.h"

namespace vq {

struct tErrorDescr;
class THallPlan;
class TMaket;
class TMaketSchemeDetail;
class TRole;
class TSelector;
class TSelectorGroup;
class TVQ7PasScript;
class Tvq7OlapCube;
class Tvq7OlapReport;

// 485: a document without a data source; the print and graph designers raise it too.
extern tErrorDescr eNoDataSource;

// Brings forward the designer of that hall plan, or opens one: runs the
// hook, which the designers' start-up fills.
void DefaultOpenHallPlanEditor(THallPlan* plan);
void HallPlanEditorNotAvailable(THallPlan* plan);
inline Hook<void(THallPlan* plan)> OpenHallPlanEditorHook{&HallPlanEditorNotAvailable};

// Brings forward the selector designer on a selector of a group, or opens
// one: runs the hook, which the designers' start-up fills.
void DefaultOpenSelectorEditor(TSelectorGroup* group, TSelector* selector, bool readOnly);
void SelectorEditorNotAvailable(TSelectorGroup* group, TSelector* selector, bool readOnly);
inline Hook<void(TSelectorGroup* group, TSelector* selector, bool readOnly)> OpenSelectorEditorHook{
    &SelectorEditorNotAvailable};

// Brings forward the selector designer on the group's pages of the operation
// and parameter, or opens one: runs the hook, which the designers' start-up fills.
void DefaultOpenSelectorEditorForGroup(TSelectorGroup* group, std::int32_t operation, bool readOnly,
                                       std::int32_t parameter);
void SelectorGroupEditorNotAvailable(TSelectorGroup* group, std::int32_t operation, bool readOnly,
                                     std::int32_t parameter);
inline Hook<void(TSelectorGroup* group, std::int32_t operation, bool readOnly, std::int32_t parameter)>
    OpenSelectorEditorForGroupHook{&SelectorGroupEditorNotAvailable};

// The cube's SQL editors: true when they stored a new text themselves. They
// run the hooks, which the reporting library's editors fill at start-up; they
// ask through dialogs, those of the row that opens them.
bool DefaultEditCubeSQLQuery(Tvq7OlapCube* cube, TUserDialogs& dialogs);
bool DefaultEditCubeSQLScript(Tvq7OlapCube* cube, TUserDialogs& dialogs);
bool CubeSQLQueryEditorNotAvailable(Tvq7OlapCube* cube, TUserDialogs& dialogs);
bool CubeSQLScriptEditorNotAvailable(Tvq7OlapCube* cube, TUserDialogs& dialogs);
inline Hook<bool(Tvq7OlapCube* cube, TUserDialogs& dialogs)> EditCubeSQLQueryHook{&CubeSQLQueryEditorNotAvailable};
inline Hook<bool(Tvq7OlapCube* cube, TUserDialogs& dialogs)> EditCubeSQLScriptHook{&CubeSQLScriptEditorNotAvailable};

// The report designer on an OLAP report, with the designer's resource
// library for the active language ("frRes" + its extension without the dot + ".dll").
// It opens what OpenOLAPReportDesignerHook opens: an upward call into the OLAP
// report window, which the manager's start-up installs (required).
void DefaultOpenOLAPReportDesigner(Tvq7OlapReport* report, const std::string& resourceLibrary);
void OLAPReportDesignerNotAvailable(Tvq7OlapReport* report, const std::string& resourceLibrary);
inline Hook<void(Tvq7OlapReport* report, const std::string& resourceLibrary)> OpenOLAPReportDesignerHook{
    &OLAPReportDesignerNotAvailable};
std::string OLAPDesignerResourceLibrary();

// The common script editor on a script item: true on OK. Opens what
// EditCommonScriptHook opens; the script windows install it at start-up.
bool DefaultEditCommonScript(TVQ7PasScript* script);
bool ScriptEditorNotAvailable(TVQ7PasScript* script);
inline Hook<bool(TVQ7PasScript* script)> EditCommonScriptHook{&ScriptEditorNotAvailable};
// Its default only says the script editor is not there.
inline const TRequiredHook kEditCommonScriptRequired{"EditCommonScriptHook", EditCommonScriptHook,
                                                     TRequiredOf::AttendedPrograms};

// The data-source text the server builds for a layout's document (empty:
// the document has none).
std::string DefaultBuildDataSourceOnServer(TMaket* layout);
// The manager asks the reference server ("RefBuildDataSource"); tests set their own.
inline Hook<std::string(TMaket* layout)> BuildDataSourceOnServerHook{&DefaultBuildDataSourceOnServer};
// The report-parameters editor on the detail's report: true and the new
// parameters' text when confirmed. It opens what EditReportParamsHook opens
// and asks through dialogs (the row's); the designers install it at start-up.
bool DefaultEditReportParams(TMaketSchemeDetail* detail, std::string& params, TUserDialogs& dialogs);
bool ReportParamsEditorNotAvailable(TMaketSchemeDetail* detail, std::string& params, TUserDialogs& dialogs);
inline Hook<bool(TMaketSchemeDetail* detail, std::string& params, TUserDialogs& dialogs)> EditReportParamsHook{
    &ReportParamsEditorNotAvailable};

// What a script form is opened with and hands back.
struct TScriptFormRequest {
  std::string FormClass;  // "TfmPriceFormula" or "TfmMcrScript"
  std::string Caption;    // "Price Formula Editor" or "Mcr Algorithm Script Editor"
  TPriceFormulaFields Formula;
  TObject* Algorithm = nullptr;
  std::string Text;
};
enum TScriptFormResult { sfrNone = 0, sfrOk = 1, sfrCancel = 2 };
// Shows the form modally: what RunScriptFormHook opens; the script windows
// install it at start-up. The default is a plain text editor.
TScriptFormResult RunScriptForm(TScriptFormRequest& request);
TScriptFormResult RunPlainScriptForm(TScriptFormRequest& request);
inline Hook<TScriptFormResult(TScriptFormRequest& request)> RunScriptFormHook{&RunPlainScriptForm};

// The link check of a role's SQL login (an interface the "SQL Settings"
// item accepts); the SQL layer installs it.
IPtr<IInterface> DefaultRoleSQLLinkCheck(TRole* role);
inline Hook<IPtr<IInterface>(TRole* role)> RoleSQLLinkCheckHook{&DefaultRoleSQLLinkCheck};

// THallPlan.HallPlan: the designer keeps its own window; nothing is written.
class THallPlanEditor : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(THallPlanEditor, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  // The designer stores the plan itself: opening it is no change of the
  // editor window's items, which must not begin their edit (the designer's
  // save would join that edit and never reach the server).
  bool HasAttribute(int attribute) override;
  void Edit(bool readOnly) override;
};

// THallPlan.Items: the tables placed on the plan, counted ("[%d items]"),
// not the collection's class name; the designer places them.
class THallPlanItemsProperty : public TvqClassProperty {
  VQ_PROPERTY_EDITOR(THallPlanItemsProperty, TvqClassProperty);
  void GetValueText(std::string& text) override;
};

// TSelector.Form: the selector designer on the selector's group.
class TSelectorFormEdit : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TSelectorFormEdit, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  // Not recorded: the designer stores the pages itself, outside the editor's pending edit.
  bool HasAttribute(int attribute) override;
  // The pages are stored by the designer: read-only as DesignerRowReadOnly says.
  void ButtonClick(TEditInfo& info) override;
  void Edit(bool readOnly) override;
};

// A reference item's row per menu selector group (the row's index is the
// group): "%d pages" leading to the item; the button opens the designer on
// the group's pages of the operation that takes its parameter from the
// item's collection, with the item as parameter. Nothing is written.
class TMenuGroupSelectorsEdit : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TMenuGroupSelectorsEdit, TvqOrdinalProperty);
  bool GetAttribute(int attribute) override;
  // Not recorded: the pages are items of their own, which the designer
  // creates and stores at once, not in the editor's pending edit.
  bool HasAttribute(int attribute) override;
  TTypeKind GetPropKind() override { return tkLString; }
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// Tvq7OlapReport.RepLayout: the report designer, never through the row.
class TOLAPReportDesigner : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TOLAPReportDesigner, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  void Edit(bool readOnly) override;
};

// Tvq7OlapCube.SQLQuery and SQLScript.
class TCubeSQLQueryEditor : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TCubeSQLQueryEditor, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};
class TCubeSQLScriptEditor : public TCubeSQLQueryEditor {
  VQ_PROPERTY_EDITOR(TCubeSQLScriptEditor, TCubeSQLQueryEditor);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// TVQ7PasScript.SomeScript: the common script editor.
class TPascalScriptProperty : public TScriptProperty {
  VQ_PROPERTY_EDITOR(TPascalScriptProperty, TScriptProperty);
  bool GetAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override;
};

// TMcrAlgorithm.McrScrpt and TPriceFormula.Formula: the text goes through
// the script form into every inspected object's list on OK.
class TMcrScriptEdit : public TScriptProperty {
  VQ_PROPERTY_EDITOR(TMcrScriptEdit, TScriptProperty);
  bool GetAttribute(int attribute) override;
  // Its value is edited as a string.
  TTypeKind GetPropKind() override { return tkLString; }
  void ButtonClick(TEditInfo& info) override;

 protected:
  virtual void PrepareForm(TScriptFormRequest& request);
};
class TPriceFormulaEdit : public TMcrScriptEdit {
  VQ_PROPERTY_EDITOR(TPriceFormulaEdit, TMcrScriptEdit);
  bool GetAttribute(int attribute) override;
  TTypeKind GetPropKind() override { return TScriptProperty::GetPropKind(); }

 protected:
  void PrepareForm(TScriptFormRequest& request) override;
};

// TMaketSchemeDetail.RepParams: "[Parameters]"; only a report layout's
// detail that is not fiscal opens the parameters editor, and a document
// without a data source on the server is refused (485).
class TMaketRepParamsDesigner : public TvqDialogStringProperty {
  VQ_PROPERTY_EDITOR(TMaketRepParamsDesigner, TvqDialogStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// TRole.SQLSettings: "[Double-Click to Open]"; the button (privilege 4)
// edits the role's SQL login in the settings dialog, checked by a test
// connection to the role's external base.
class TSQLRoleConfEdit : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TSQLRoleConfEdit, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
};

// Registers the editors above for their classes' properties, once.
void RegisterDialogEditors();

}  // namespace vq
