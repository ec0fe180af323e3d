// The inspector rows of layout objects in the print-layout designer: readable
// values for variables, alignment, band types, sections, scripts and the
// band's data settings, and the layout dialogs their edit buttons open.
// RegisterPDPropEditors installs them once; GUI thread only.
#pragma once

#include <string>

#include "inspector/editors/stdeditors.h"

namespace vq {

class TObject;
class TPDReport;

// The report of an inspected object: the object itself when it is a report,
// the object's report for another layout object, null otherwise.
TPDReport* InspectedReport(TObject* object);

// A string row whose edit button runs Edit (a layout dialog): no
// sub-properties, always a dialog, the rest from the string editor.
class TPDDialogStringProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPDDialogStringProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override { Edit(info.ReadOnly); }
};

// The same for rows of a collection or class value.
class TPDDialogClassProperty : public TvqClassProperty {
  VQ_PROPERTY_EDITOR(TPDDialogClassProperty, TvqClassProperty);
  bool GetAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override { Edit(info.ReadOnly); }
};

// IVars: "n - items", the empty-value text, "[Invalid]" without a collection;
// the variables in the collection editor.
class TPDVariablesEditor : public TPDDialogClassProperty {
  VQ_PROPERTY_EDITOR(TPDVariablesEditor, TPDDialogClassProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// A memo's alignment by its translated names, listed left, right, centre.
class TAlignmentEditor : public TvqEnumProperty {
  VQ_PROPERTY_EDITOR(TAlignmentEditor, TvqEnumProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

// A band's type, offering the types the band may take where it stands.
class TPDBandTypeEditor : public TvqEnumProperty {
  VQ_PROPERTY_EDITOR(TPDBandTypeEditor, TvqEnumProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

class TPDCategoryEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDCategoryEditor, TPDDialogStringProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

class TPDSortKeyEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDSortKeyEditor, TPDDialogStringProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// "[Script]" for a set filter, never the filter's text.
class TPDFilterEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDFilterEditor, TPDDialogStringProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// A data-source file (*.RDT) of an object that publishes DataSourceName.
class TPDDataSourceNameEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDDataSourceNameEditor, TPDDialogStringProperty);
  void Edit(bool readOnly) override;
};

class TPDDataSetEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDDataSetEditor, TPDDialogStringProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

class TPDFormatEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDFormatEditor, TPDDialogStringProperty);
  void Edit(bool readOnly) override;
};

class TPDGroupEditor : public TPDDialogStringProperty {
  VQ_PROPERTY_EDITOR(TPDGroupEditor, TPDDialogStringProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// A band section: its summary, with the rows that do not apply to the
// band's type hidden.
class TPDBandSettingEditor : public TvqClassProperty {
  VQ_PROPERTY_EDITOR(TPDBandSettingEditor, TvqClassProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
};

// Scripts and memo content: "[Script] -n lines" / "[Content] -n lines".
class TStringListEditor : public TPDDialogClassProperty {
  VQ_PROPERTY_EDITOR(TStringListEditor, TPDDialogClassProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

class TPDRepParamsEditor : public TStringListEditor {
  VQ_PROPERTY_EDITOR(TPDRepParamsEditor, TStringListEditor);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

class TPDUnionItemsEditor : public TPDDialogClassProperty {
  VQ_PROPERTY_EDITOR(TPDUnionItemsEditor, TPDDialogClassProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

class TPDCalcFieldsEditor : public TPDDialogClassProperty {
  VQ_PROPERTY_EDITOR(TPDCalcFieldsEditor, TPDDialogClassProperty);
  void GetValueText(std::string& text) override;
  void Edit(bool readOnly) override;
};

// What the union-tables and calculated-fields editors ask of the designer
// that shows the inspected object: rebuild the inspector's rows, rebuild the
// assistant's list. Nothing while no designer is open.
class TPDInspectorRebuilds {
 public:
  virtual ~TPDInspectorRebuilds() = default;
  virtual void RebuildRows() = 0;
  virtual void RebuildAssistant() = 0;
};
// The open designer's, or null; set while a designer window lives.
TPDInspectorRebuilds*& ActivePDInspector();

// Installs the fifteen editors in their order (idempotent).
void RegisterPDPropEditors();

}  // namespace vq
