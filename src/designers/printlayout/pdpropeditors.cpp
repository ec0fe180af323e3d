#include "designers/printlayout/pdpropeditors.h"

#include <set>

#include "core/text/localize.h"
#include "designers/printlayout/pdbanddata.h"
#include "designers/printlayout/pdbandtypes.h"
#include "designers/printlayout/pdfilter.h"
#include "designers/printlayout/pdformat.h"
#include "designers/printlayout/pditemdialogs.h"
#include "designers/printlayout/pdmemoedit.h"
#include "designers/printlayout/pdtoolwindow.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

TPDBand* BandOf(TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? ObjectAs<TPDBand>(editor.GetComponent(0)) : nullptr;
}

TPDMemo* MemoOf(TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? ObjectAs<TPDMemo>(editor.GetComponent(0)) : nullptr;
}

// The collection or list the row's property holds on its first object.
template <class T>
T* HeldObject(TvqPropertyEditor& editor) {
  if (editor.PropCount == 0 || editor.GetComponent(0) == nullptr) return nullptr;
  return ObjectAs<T>(GetObjectProp(editor.GetComponent(0), editor.GetPropInfo()));
}

std::string OrNone(const std::string& value) { return value.empty() ? NoneText() : value; }

std::string CountedItems(int count) { return count == 0 ? NoneText() : Format("[%d] ", {count}) + Translate("items"); }

// Names changed: the report's script program is built again before its next run.
void MustRecompile(TObject* object) {
  if (TPDReport* report = InspectedReport(object))
    if (TPDReportInterpreter* interpreter = report->Interpreter()) interpreter->LayoutLoaded();
}

const char* const kAlignmentNames[] = {"Left align", "Right align", "Center align"};
// The ordinals of left, right and centre in the enumeration.
const TAlignment kAlignmentOrder[] = {taLeftJustify, taRightJustify, taCenter};

bool IsScriptProperty(const std::string& name) {
  return SameText(name, "Script") || SameText(name, "BeforeStart") || SameText(name, "AfterFinish");
}

}  // namespace

TPDReport* InspectedReport(TObject* object) {
  if (auto* report = ObjectAs<TPDReport>(object)) return report;
  if (auto* layoutObject = ObjectAs<TPDObject>(object)) return layoutObject->Report();
  return nullptr;
}

TPDInspectorRebuilds*& ActivePDInspector() {
  static TPDInspectorRebuilds* active = nullptr;
  return active;
}

bool TPDDialogStringProperty::GetAttribute(int attribute) {
  if (attribute == paSubProperties) return false;
  if (attribute == paDialog) return true;
  return TvqStringProperty::GetAttribute(attribute);
}

bool TPDDialogClassProperty::GetAttribute(int attribute) {
  if (attribute == paSubProperties) return false;
  if (attribute == paDialog) return true;
  return TvqClassProperty::GetAttribute(attribute);
}

// --- variables

void TPDVariablesEditor::GetValueText(std::string& text) {
  auto* variables = HeldObject<TPDVariables>(*this);
  if (variables == nullptr)
    text = "[Invalid]";
  else if (variables->Count() == 0)
    text = NoneText();
  else
    text = std::to_string(variables->Count()) + " - " + Translate("items");
}

void TPDVariablesEditor::Edit(bool) {
  TObject* object = PropCount > 0 ? GetComponent(0) : nullptr;
  if (object == nullptr) return;
  const bool changed = TfrmCollEd::EditCollection(Dialogs(), object, &TfrmVariableItem::EditItem, false,
                                                  "Global Variables", "Name", "IVars");
  if (changed) MustRecompile(object);
}

// --- alignment

bool TAlignmentEditor::GetAttribute(int attribute) {
  if (PropCount == 0) return false;
  return attribute == paValueList || attribute == paMultiSelect || attribute == paRevertable;
}

void TAlignmentEditor::GetValueText(std::string& text) {
  const int64_t value = GetOrdValue();
  for (size_t i = 0; i < std::size(kAlignmentOrder); ++i)
    if (kAlignmentOrder[i] == value) {
      text = Translate(kAlignmentNames[i]);
      return;
    }
  TvqEnumProperty::GetValueText(text);
}

void TAlignmentEditor::GetValues(const TvqGetValueProc& proc) {
  for (const char* name : kAlignmentNames) proc(Translate(name), nullptr);
}

void TAlignmentEditor::internalSetValue(const std::string& value) {
  for (size_t i = 0; i < std::size(kAlignmentNames); ++i)
    if (value == Translate(kAlignmentNames[i])) {
      SetOrdValue(kAlignmentOrder[i]);
      return;
    }
  TvqEnumProperty::internalSetValue(value);
}

// --- band type

bool TPDBandTypeEditor::GetAttribute(int attribute) {
  if (PropCount == 0) return false;
  return attribute == paValueList || attribute == paMultiSelect || attribute == paReadOnly || attribute == paRevertable;
}

void TPDBandTypeEditor::GetValueText(std::string& text) {
  text = std::string(TPDBand::BandTypeTitle(static_cast<TPDBandType>(GetOrdValue())));
}

void TPDBandTypeEditor::GetValues(const TvqGetValueProc& proc) {
  TPDBand* band = BandOf(*this);
  if (band == nullptr) return;
  std::set<TPDBandType> used;
  if (band->Report() != nullptr) used = GetUsedBandTypes(*band->Report());
  used.erase(band->BandType());
  for (int value = btReportTitle; value <= btNone; ++value) {
    const auto type = static_cast<TPDBandType>(value);
    if (BandTypeAllowed(type, band->Parent(), used)) proc(std::string(TPDBand::BandTypeTitle(type)), nullptr);
  }
}

void TPDBandTypeEditor::internalSetValue(const std::string& value) {
  for (int type = btReportTitle; type <= btNone; ++type)
    if (value == TPDBand::BandTypeTitle(static_cast<TPDBandType>(type))) {
      SetOrdValue(type);
      return;
    }
  TvqEnumProperty::internalSetValue(value);
}

// --- band data

void TPDCategoryEditor::GetValueText(std::string& text) { text = OrNone(GetStrValue()); }

void TPDCategoryEditor::Edit(bool) {
  if (TPDBand* band = BandOf(*this)) EditBandCategory(Dialogs(), *band);
}

void TPDSortKeyEditor::GetValueText(std::string& text) { text = OrNone(GetStrValue()); }

void TPDSortKeyEditor::Edit(bool) {
  if (TPDBand* band = BandOf(*this)) TfmPDSort::EditSortKeys(Dialogs(), *band);
}

void TPDFilterEditor::GetValueText(std::string& text) {
  text = GetStrValue().empty() ? NoneText() : Translate("[Script]");
}

void TPDFilterEditor::Edit(bool) {
  if (TPDBand* band = BandOf(*this)) TfmPDFilter::EditBandFilter(Dialogs(), *band);
}

void TPDDataSourceNameEditor::Edit(bool) {
  if (PropCount == 0 || GetComponent(0) == nullptr) return;
  TFileChoice choice;
  choice.Filter = Translate("Data Source *.RDT|*.RDT");
  choice.DefaultExt = "RDT";
  choice.Start = GetStrValue();
  const std::string path = Dialogs().ChooseFile(choice);
  if (path.empty()) RaisePropertyUnchanged();
  SetStrValue(path);
  MustRecompile(GetComponent(0));
}

void TPDDataSetEditor::GetValueText(std::string& text) { text = OrNone(GetStrValue()); }

void TPDDataSetEditor::Edit(bool) {
  TObject* object = PropCount > 0 ? GetComponent(0) : nullptr;
  TPDReport* report = InspectedReport(object);
  if (report == nullptr) return;
  std::string name = GetStrValue();
  if (!ChooseDataSet(Dialogs(), *report, name)) RaisePropertyUnchanged();
  SetStrValue(name);
  MustRecompile(object);
}

void TPDFormatEditor::Edit(bool) {
  if (TPDMemo* memo = MemoOf(*this)) EditMemoFormat(Dialogs(), *memo);
}

void TPDGroupEditor::GetValueText(std::string& text) { text = OrNone(GetStrValue()); }

void TPDGroupEditor::Edit(bool) {
  if (TPDBand* band = BandOf(*this)) EditBandGroups(Dialogs(), *band);
}

// --- band sections

bool TPDBandSettingEditor::GetAttribute(int attribute) {
  if (attribute != paHidden) return TvqClassProperty::GetAttribute(attribute);
  TPDBand* band = BandOf(*this);
  if (band == nullptr) return false;
  const std::string row = Name();
  switch (band->BandType()) {
    case btReportTitle:
    case btPageHeader:
      return SameText(row, "Body") || SameText(row, "Footer");
    case btReportSummary:
    case btPageFooter:
      return SameText(row, "Body") || SameText(row, "Header");
    default:
      return false;
  }
}

void TPDBandSettingEditor::GetValueText(std::string& text) {
  auto* section = HeldObject<TBandSection>(*this);
  text = section ? section->Caption() : std::string();
}

// --- scripts and content

void TStringListEditor::GetValueText(std::string& text) {
  auto* list = HeldObject<TStrings>(*this);
  if (list == nullptr || list->Count() == 0) {
    text = NoneText();
    return;
  }
  const std::string prefix = IsScriptProperty(Name()) ? "[Script] -" : "[Content] -";
  text = Translate(prefix) + std::to_string(list->Count()) + Translate(" lines");
}

void TStringListEditor::Edit(bool) {
  TObject* object = PropCount > 0 ? GetComponent(0) : nullptr;
  const std::string name = Name();
  if (IsScriptProperty(name)) {
    if (auto* layoutObject = ObjectAs<TPDObject>(object)) TfmPDMemo::EditScript(Dialogs(), *layoutObject, name);
  } else if (auto* memo = ObjectAs<TPDMemo>(object)) {
    TfmPDMemo::EditContent(Dialogs(), *memo);
  }
}

// --- collections of the report and its bands

void TPDRepParamsEditor::GetValueText(std::string& text) {
  auto* params = HeldObject<TPDReportParams>(*this);
  text = CountedItems(params ? params->Count() : 0);
}

void TPDRepParamsEditor::Edit(bool) {
  TObject* object = PropCount > 0 ? GetComponent(0) : nullptr;
  if (object == nullptr) return;
  TfrmCollEd::EditCollection(Dialogs(), object, &TfrmRepParamItem::EditItem, false, "Params editor", "FieldName",
                             "RepParams");
}

void TPDUnionItemsEditor::GetValueText(std::string& text) {
  TPDReport* report = InspectedReport(PropCount > 0 ? GetComponent(0) : nullptr);
  text = CountedItems(report ? report->UnionTables()->Count() : 0);
}

void TPDUnionItemsEditor::Edit(bool) {
  TPDReport* report = InspectedReport(PropCount > 0 ? GetComponent(0) : nullptr);
  if (report == nullptr) return;
  TfrmCollEd::EditCollection(Dialogs(), report, &TfrmUnionItem::EditItem, false, "Union Tables", "Name", "UnionTables");
  report->RebuildUnionTables();
  if (TPDInspectorRebuilds* inspector = ActivePDInspector()) inspector->RebuildRows();
}

void TPDCalcFieldsEditor::GetValueText(std::string& text) {
  TPDBand* band = BandOf(*this);
  text = CountedItems(band ? band->CalcFields()->Count() : 0);
}

void TPDCalcFieldsEditor::Edit(bool) {
  TPDBand* band = BandOf(*this);
  if (band == nullptr) return;
  if (!TfrmCollEd::EditCollection(Dialogs(), band, &TfrmFieldDef::EditItem, false, "Computable fields", "Caption",
                                  "CalcFields"))
    return;
  // The band resolves its dataset again, with the new fields.
  band->DropDataSet();
  if (TPDInspectorRebuilds* inspector = ActivePDInspector()) inspector->RebuildAssistant();
}

void RegisterPDPropEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterLayoutClasses();
  const auto typeOf = [](TClass cls, const char* name) -> const TTypeInfo* {
    const TPropInfo* prop = cls->FindProperty(name);
    return prop ? prop->PropType : nullptr;
  };
  const auto any = [&](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TTypeInfo* type = typeOf(cls, name)) RegisterPropertyEditor(type, nullptr, "", editor);
  };
  const auto named = [&](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TTypeInfo* type = typeOf(cls, name)) RegisterPropertyEditor(type, cls, name, editor);
  };
  any(TPDReport::StaticClass(), "IVars", TPDVariablesEditor::StaticEditorClass());
  any(TPDMemo::StaticClass(), "Alignment", TAlignmentEditor::StaticEditorClass());
  any(TPDBand::StaticClass(), "BandType", TPDBandTypeEditor::StaticEditorClass());
  any(TPDReport::StaticClass(), "UnionTables", TPDUnionItemsEditor::StaticEditorClass());
  any(TPDReport::StaticClass(), "RepParams", TPDRepParamsEditor::StaticEditorClass());
  named(TPDBand::StaticClass(), "Category", TPDCategoryEditor::StaticEditorClass());
  named(TPDBand::StaticClass(), "SortKeys", TPDSortKeyEditor::StaticEditorClass());
  named(TPDBand::StaticClass(), "Filter", TPDFilterEditor::StaticEditorClass());
  // Pages publish no data-source file; the row exists only where a class does.
  named(TPDDocument::StaticClass(), "DataSourceName", TPDDataSourceNameEditor::StaticEditorClass());
  named(TPDBand::StaticClass(), "DataSetName", TPDDataSetEditor::StaticEditorClass());
  named(TPDMemo::StaticClass(), "Format", TPDFormatEditor::StaticEditorClass());
  any(TPDBand::StaticClass(), "Body", TPDBandSettingEditor::StaticEditorClass());
  if (const TTypeInfo* lines = typeOf(TPDObject::StaticClass(), "Script"))
    RegisterPropertyEditor(lines, TPDObject::StaticClass(), "", TStringListEditor::StaticEditorClass());
  named(TPDBand::StaticClass(), "GroupFields", TPDGroupEditor::StaticEditorClass());
  named(TPDBand::StaticClass(), "CalcFields", TPDCalcFieldsEditor::StaticEditorClass());
}

}  // namespace vq
