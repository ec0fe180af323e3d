// The editors of schema-described settings values: each shows a value with
// the control of the matching standard editor while reading and writing the
// text form XML Schema prescribes ("1"/"0", "." and 18 decimals, ISO dates
// and times); an editor for values whose type is unknown; and the finder
// that lets a schema name an editor class ("TXSD" + vqeditor:type + "Editor").
// GUI thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "inspector/editors/strselect.h"
#include "rtl/datetime.h"
#include "rtl/hook.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EXMLEditorException, Exception);

// The date-time of an XML Schema text, field by field (see the .cpp):
// "2024-03-05" is midnight, "T10:20:30" a time alone, two fraction digits
// are milliseconds. An impossible date or time raises EConvertError; a digit
// run beyond 32 bits, or a time field above 65535, raises ERangeError.
TDateTime ParseXmlDateTime(std::string_view text);

// An xs:decimal text in decimal arithmetic: rounded to 18 significant
// digits, written with "." and 18 decimals ("0.1" -> "0.100000000000000000").
// isNumber is false (and the result zero) for a text that is no number.
std::string XsDecimalText(std::string_view text, bool& isNumber);
// The same value without trailing zeros ("0.1", "2").
std::string XsDecimalDisplay(std::string_view text);

class TxsBoolProperty : public TvqBoolProperty {
  VQ_PROPERTY_EDITOR(TxsBoolProperty, TvqBoolProperty);
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  bool GetBoolValue() override;
  void SetBoolValue(bool value) override;
};

class TxsStringProperty : public TvqStringPropertyWithFormEdit {
  VQ_PROPERTY_EDITOR(TxsStringProperty, TvqStringPropertyWithFormEdit);
};

class TxsNormStringProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TxsNormStringProperty, TvqStringProperty);
};

class TxsDecimalProperty : public TvqFloatProperty {
  VQ_PROPERTY_EDITOR(TxsDecimalProperty, TvqFloatProperty);
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  int GetPrecision() override { return 18; }
};

class TxsIntegerProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TxsIntegerProperty, TvqIntegerProperty);
  bool AllEqual() override;
  int GetEditLimit() override { return 21; }
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  // minValue and maxValue of the object's attribute lines, else 64 bits.
  void GetRange(std::int64_t& min, std::int64_t& max) override;
};

class TxsDateProperty : public TvqDateProperty {
  VQ_PROPERTY_EDITOR(TxsDateProperty, TvqDateProperty);
  bool AllEqual() override;
  double GetDateValue() override;
  void SetDateValue(double value) override;
};

class TxsTimeProperty : public TvqTimeProperty {
  VQ_PROPERTY_EDITOR(TxsTimeProperty, TvqTimeProperty);
  bool AllEqual() override;
  double GetDateValue() override;
  void SetDateValue(double value) override;
};

class TxsDateTimeProperty : public TvqDateTimeProperty {
  VQ_PROPERTY_EDITOR(TxsDateTimeProperty, TvqDateTimeProperty);
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  double GetDateValue() override;
  void SetDateValue(double value) override;
};

// Two lines: the chosen names, then the available ones, each separated by
// blanks (quoted where a name holds one). Both lines are kept on a change.
class TxsListProperty : public TStringValuesSelectProperty {
  VQ_PROPERTY_EDITOR(TxsListProperty, TStringValuesSelectProperty);
  void GetAvailableValues(TStringList& strings) override;
  void GetSelected(TStringList& strings) override;
  void SetSelected(TStringList& strings) override;
  void GetValueAccess(const std::string& name, bool& readOnly, bool& hidden) override;
};

// A value chosen by its caption out of the object's value=caption lines.
class TxsEnumerationsProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TxsEnumerationsProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  // value -> caption, in value order.
  std::vector<std::pair<std::string, std::string>> Enumerations();
};

// An editor that only shows a message (its button, on an editable row).
class TMessageDialogPropertyEditor : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TMessageDialogPropertyEditor, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override;
  // No message of its own.
  virtual std::string GetMessage() { return {}; }
  // "N/A" without property information.
  std::string PropertyName();
  // The schema's type name for a parameter of a schema-described item.
  std::string PropertyTypeName();
};

class TMissingEditorPropertyEditor : public TMessageDialogPropertyEditor {
  VQ_PROPERTY_EDITOR(TMissingEditorPropertyEditor, TMessageDialogPropertyEditor);
  std::string GetMessage() override;
};

// Editor classes that a schema may name: "TXSD" + V + "Editor".
void RegisterXsdEditorClass(TvqPropertyEditorClass editorClass);
// The registered editor class of that name, or null.
TvqPropertyEditorClass FindXsdEditorClass(std::string_view name);
// The finder: the class named by the property's vqeditor:type, else null.
TvqPropertyEditorClass XsdEditorFinder(TObject* object, const TPropInfo* propInfo);

// Registers the type editors and the finder (idempotent).
void RegisterXsdPropertyEditors();

}  // namespace vq
