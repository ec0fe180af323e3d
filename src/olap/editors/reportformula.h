// The editors of a cube field's references to other fields of its cube: the
// fact formula (shown with "[user name]" operands, stored with formula
// names) and the rows that hold another field's ident (source fact,
// numerator, denominator, condition field). The windows' models are
// headless; ShowFactFormula and ShowSelFact are their Qt windows, run
// through the program's dialogs. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/base/propedit.h"

namespace vq {

class Tvq7OlapCubeField;
class Tvq7OlapCubeFields;

// The name a formula uses for the field: its split alias for a field
// calculated after grouping, else its data alias.
std::string FormulaName(Tvq7OlapCubeField* field);

// The field list every object belongs to: all must be cube fields of the
// first one's list; null otherwise.
Tvq7OlapCubeFields* OwnerFields(const std::vector<TObject*>& objects);

// Whether field may be an operand of edited's formula: another fact, and a
// formula fact only when calculated before grouping.
bool IsFormulaOperand(TObject* edited, Tvq7OlapCubeField* field);
// Any other field.
bool IsFieldLinkCandidate(TObject* edited, Tvq7OlapCubeField* field);
// Another fact whose calculation suits edited's (conditions take no
// aggregates and formulas only before grouping; divisions take any).
bool IsFactLinkCandidate(TObject* edited, Tvq7OlapCubeField* field);
// Another field on a dimension axis.
bool IsDimensionLinkCandidate(TObject* edited, Tvq7OlapCubeField* field);

// The model of "Fact Formula".
class TFactFormulaModel {
 public:
  struct TFact {
    std::string UserName;
    Tvq7OlapCubeField* Field = nullptr;
  };

  // Lists the fact by user name and learns its formula name (nothing for null).
  void AddFact(Tvq7OlapCubeField* field);
  const std::vector<TFact>& Facts() const { return facts_; }
  // Stores a different text and renders it: every formula name of a listed
  // fact (without case) becomes "[", its user name, "]".
  void SetFormula(const std::string& text);
  const std::string& Formula() const { return formula_; }
  // The text the user edits.
  const std::string& Shown() const { return shown_; }
  void SetShown(const std::string& text) { shown_ = text; }
  // OK: every "[user name]" of a listed fact goes back to its formula name.
  void Accept();
  // What a double click on a fact inserts.
  static std::string FactReference(const std::string& userName) { return "[" + userName + "]"; }

 private:
  Tvq7OlapCubeField* FindName(const std::string& name) const;

  std::string formula_;
  std::string shown_;
  std::vector<TFact> facts_;
  std::vector<std::pair<std::string, Tvq7OlapCubeField*>> names_;
};

// The model of "Select Fact".
class TSelFactModel {
 public:
  void AddFact(Tvq7OlapCubeField* field);
  const std::vector<Tvq7OlapCubeField*>& Facts() const { return facts_; }
  // -1: nothing selected.
  int Selected = -1;
  // The selected field's ident, 0 when nothing is selected.
  int32_t SelectedIdent() const;

 private:
  std::vector<Tvq7OlapCubeField*> facts_;
};

// The windows: true on OK. The formula window tells a refused formula through dialogs.
bool ShowFactFormula(TFactFormulaModel& model, TUserDialogs& dialogs);
bool ShowSelFact(TSelFactModel& model);

class TFactFormulaEdit : public TvqPropertyEditor {
 public:
  VQ_PROPERTY_EDITOR(TFactFormulaEdit, TvqPropertyEditor);
  virtual bool IsFormulaOperand(Tvq7OlapCubeField* field);
  virtual void GetFormulaText(std::string& text);
  virtual void SetFormulaText(const std::string& text);
  void Edit(bool readOnly) override;
  bool GetAttribute(int attribute) override;
  // "(" and "%d Lines" (or "Formula" for another object) and ")".
  void GetValueText(std::string& text) override;
};

// A row holding the ident of another field of the same cube (0: none).
class TCubeFieldLinkEdit : public TvqPropertyEditor {
 public:
  VQ_PROPERTY_EDITOR(TCubeFieldLinkEdit, TvqPropertyEditor);
  virtual bool IsCandidate(Tvq7OlapCubeField* field);
  void Edit(bool readOnly) override;
  bool GetAttribute(int attribute) override;
  void FillValueList(TEditInfo& info) override;
  // Empty for 0; the field's user name, or the number when it is gone.
  void GetValueText(std::string& text) override;
  // The first candidate whose user name begins with the text (without
  // case); 0 for an empty text or when none does.
  void internalSetValue(const std::string& value) override;
};

class TCubeFactLinkEdit : public TCubeFieldLinkEdit {
 public:
  VQ_PROPERTY_EDITOR(TCubeFactLinkEdit, TCubeFieldLinkEdit);
  bool IsCandidate(Tvq7OlapCubeField* field) override;
};

class TCubeDimensionLinkEdit : public TCubeFieldLinkEdit {
 public:
  VQ_PROPERTY_EDITOR(TCubeDimensionLinkEdit, TCubeFieldLinkEdit);
  bool IsCandidate(Tvq7OlapCubeField* field) override;
};

// Registers the editors for the rows of Tvq7OlapCubeField.
void RegisterFactFormulaEditors();

}  // namespace vq
