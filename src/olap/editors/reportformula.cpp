#include "olap/editors/reportformula.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "core/text/localize.h"
#include "domain/olap/olapfields.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/qtext.h"

namespace vq {

namespace {

bool IsFormulaName(const std::string& text) {
  if (text.empty()) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  if (!std::isalpha(first) && first != '_') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u == '_';
  });
}

Tvq7OlapCubeField* FirstField(const TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? ObjectAs<Tvq7OlapCubeField>(editor.GetComponent(0)) : nullptr;
}

std::vector<TObject*> Components(const TvqPropertyEditor& editor) {
  std::vector<TObject*> objects;
  for (int i = 0; i < editor.PropCount; ++i) objects.push_back(editor.GetComponent(i));
  return objects;
}

}  // namespace

std::string FormulaName(Tvq7OlapCubeField* field) {
  return field->IsCalculated() ? field->GetSplitAlias() : field->GetDataAlias();
}

Tvq7OlapCubeFields* OwnerFields(const std::vector<TObject*>& objects) {
  if (objects.empty()) return nullptr;
  auto* first = ObjectAs<Tvq7OlapCubeField>(objects.front());
  if (first == nullptr || first->GetFieldsOwner() == nullptr) return nullptr;
  for (TObject* object : objects) {
    auto* field = ObjectAs<Tvq7OlapCubeField>(object);
    if (field == nullptr || field->GetFieldsOwner() != first->GetFieldsOwner()) return nullptr;
  }
  return first->GetFieldsOwner();
}

bool IsFormulaOperand(TObject* edited, Tvq7OlapCubeField* field) {
  if (field == nullptr || field == edited || field->FAxis != daFact) return false;
  return field->FCalculationType != fcmDoFormula || field->FFlags.Contains(tfCalcBeforeGroup);
}

bool IsFieldLinkCandidate(TObject* edited, Tvq7OlapCubeField* field) { return field != nullptr && field != edited; }

bool IsFactLinkCandidate(TObject* edited, Tvq7OlapCubeField* field) {
  if (!IsFieldLinkCandidate(edited, field) || field->FAxis != daFact) return false;
  const TFieldCalculationMode candidate = field->FCalculationType;
  auto* editedField = ObjectAs<Tvq7OlapCubeField>(edited);
  const TFieldCalculationMode own = editedField ? editedField->FCalculationType : fcmNone;
  if (own == fcmDivision) return true;
  if (own == fcmCondition) {
    if (candidate == fcmDoFormula) return field->FFlags.Contains(tfCalcBeforeGroup);
    return candidate == fcmNone || candidate == fcmDefValued || candidate == fcmCondition;
  }
  return candidate == fcmNone || candidate == fcmDefValued || candidate == fcmDoFormula || candidate == fcmCondition;
}

bool IsDimensionLinkCandidate(TObject* edited, Tvq7OlapCubeField* field) {
  return IsFieldLinkCandidate(edited, field) &&
         (field->FAxis == daVertDim || field->FAxis == daHorDim || field->FAxis == daOutDim);
}

// --- Fact Formula

void TFactFormulaModel::AddFact(Tvq7OlapCubeField* field) {
  if (field == nullptr) return;
  facts_.push_back({field->GetUserName(), field});
  const std::string name = FormulaName(field);
  // A sorted list that ignores duplicates: the first field of a name stays.
  if (FindName(name) == nullptr) names_.emplace_back(name, field);
}

Tvq7OlapCubeField* TFactFormulaModel::FindName(const std::string& name) const {
  for (const auto& [known, field] : names_)
    if (SameText(known, name)) return field;
  return nullptr;
}

void TFactFormulaModel::SetFormula(const std::string& text) {
  if (text == formula_) return;
  formula_ = text;
  std::string shown;
  std::string token;
  auto flush = [&] {
    if (Tvq7OlapCubeField* field = FindName(token))
      shown += FactReference(field->GetUserName());
    else
      shown += token;
  };
  for (char c : text) {
    if (IsFormulaName(token + c)) {
      token += c;
      continue;
    }
    flush();
    token.assign(1, c);
  }
  flush();
  shown_ = shown;
}

void TFactFormulaModel::Accept() {
  std::string text = shown_;
  for (const TFact& fact : facts_) {
    const std::string reference = FactReference(fact.UserName);
    const std::string name = FormulaName(fact.Field);
    for (size_t at = text.find(reference); at != std::string::npos; at = text.find(reference))
      text.replace(at, reference.size(), name);
  }
  formula_ = text;
}

void TSelFactModel::AddFact(Tvq7OlapCubeField* field) {
  if (field) facts_.push_back(field);
}

int32_t TSelFactModel::SelectedIdent() const {
  if (Selected < 0 || size_t(Selected) >= facts_.size()) return 0;
  return facts_[size_t(Selected)]->GetIdent();
}

// --- windows

bool ShowFactFormula(TFactFormulaModel& model, TUserDialogs& dialogs) {
  QDialog dialog;
  dialog.setWindowTitle(Q(Translate("Fact Formula")));
  dialog.setMinimumSize(302, 196);
  auto* splitter = new QSplitter(&dialog);
  auto* formula = new QPlainTextEdit(Q(model.Shown()), splitter);
  formula->setLineWrapMode(QPlainTextEdit::NoWrap);
  formula->setMinimumWidth(170);
  auto* facts = new QListWidget(splitter);
  for (const auto& fact : model.Facts()) facts->addItem(Q(fact.UserName));
  splitter->setSizes({200, 121});
  QObject::connect(facts, &QListWidget::itemDoubleClicked, formula, [formula](QListWidgetItem* item) {
    formula->insertPlainText(Q(TFactFormulaModel::FactReference(item->text().toStdString())));
    formula->setFocus();
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    model.SetShown(formula->toPlainText().toStdString());
    try {
      model.Accept();
      dialog.accept();
    } catch (const Exception& e) {
      dialogs.ShowMessage(TMessageKind::Error, e.Message());
    }
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(splitter);
  layout->addWidget(buttons);
  return dialog.exec() == QDialog::Accepted;
}

bool ShowSelFact(TSelFactModel& model) {
  QDialog dialog;
  dialog.setWindowTitle(Q(Translate("Select Fact")));
  dialog.setMinimumSize(190, 246);
  auto* facts = new QListWidget(&dialog);
  for (Tvq7OlapCubeField* field : model.Facts()) facts->addItem(Q(field->GetUserName()));
  if (model.Selected >= 0) facts->setCurrentRow(model.Selected);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(facts, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(facts);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  model.Selected = facts->currentRow();
  return true;
}

// --- TFactFormulaEdit

bool TFactFormulaEdit::IsFormulaOperand(Tvq7OlapCubeField* field) {
  return vq::IsFormulaOperand(PropCount > 0 ? GetComponent(0) : nullptr, field);
}

void TFactFormulaEdit::GetFormulaText(std::string& text) {
  text.clear();
  Tvq7OlapCubeField* field = FirstField(*this);
  if (field == nullptr) return;
  const TStringList* lines = field->GetFactFormula();
  for (int i = 0; i < lines->Count(); ++i) text += (*lines)[i] + "\r\n";
}

void TFactFormulaEdit::SetFormulaText(const std::string& text) {
  if (Tvq7OlapCubeField* field = FirstField(*this)) field->GetFactFormula()->SetText(text);
}

void TFactFormulaEdit::Edit(bool) {
  TFactFormulaModel model;
  if (Tvq7OlapCubeFields* fields = OwnerFields(Components(*this)))
    for (int32_t i = 0; i < fields->GetCount(); ++i)
      if (IsFormulaOperand(fields->ItemAt(i))) model.AddFact(fields->ItemAt(i));
  std::string text;
  GetFormulaText(text);
  model.SetFormula(text);
  if (!Dialogs().RunModal(&ShowFactFormula, model, Dialogs())) RaisePropertyUnchanged();
  SetFormulaText(model.Formula());
}

bool TFactFormulaEdit::GetAttribute(int attribute) { return attribute == paDialog || attribute == paReadOnly; }

void TFactFormulaEdit::GetValueText(std::string& text) {
  if (Tvq7OlapCubeField* field = FirstField(*this))
    text = "(" + Format(Translate("%d Lines"), {field->GetFactFormula()->Count()}) + ")";
  else
    text = "(" + Translate("Formula") + ")";
}

// --- TCubeFieldLinkEdit

bool TCubeFieldLinkEdit::IsCandidate(Tvq7OlapCubeField* field) {
  return IsFieldLinkCandidate(PropCount > 0 ? GetComponent(0) : nullptr, field);
}

bool TCubeFactLinkEdit::IsCandidate(Tvq7OlapCubeField* field) {
  return IsFactLinkCandidate(PropCount > 0 ? GetComponent(0) : nullptr, field);
}

bool TCubeDimensionLinkEdit::IsCandidate(Tvq7OlapCubeField* field) {
  return IsDimensionLinkCandidate(PropCount > 0 ? GetComponent(0) : nullptr, field);
}

void TCubeFieldLinkEdit::Edit(bool) {
  TSelFactModel model;
  if (Tvq7OlapCubeFields* fields = OwnerFields(Components(*this)))
    for (int32_t i = 0; i < fields->GetCount(); ++i)
      if (IsCandidate(fields->ItemAt(i))) model.AddFact(fields->ItemAt(i));
  if (!Dialogs().RunModal(&ShowSelFact, model)) RaisePropertyUnchanged();
  SetOrdValue(model.SelectedIdent());
}

bool TCubeFieldLinkEdit::GetAttribute(int attribute) {
  return attribute == paValueList || attribute == paDialog || attribute == paSortList || attribute == paRevertable;
}

void TCubeFieldLinkEdit::FillValueList(TEditInfo& info) {
  Tvq7OlapCubeFields* fields = OwnerFields(Components(*this));
  if (fields == nullptr) return;
  for (int32_t i = 0; i < fields->GetCount(); ++i)
    if (Tvq7OlapCubeField* field = fields->ItemAt(i); IsCandidate(field))
      CallGetValuesProc(info, field->GetUserName(), field);
}

void TCubeFieldLinkEdit::GetValueText(std::string& text) {
  const int64_t value = GetOrdValue();
  text.clear();
  if (value == 0) return;
  Tvq7OlapCubeFields* fields = OwnerFields(Components(*this));
  Tvq7OlapCubeField* field = fields ? fields->FindByIdent(int32_t(value)) : nullptr;
  text = field ? field->GetUserName() : std::to_string(value);
}

void TCubeFieldLinkEdit::internalSetValue(const std::string& value) {
  const std::string typed = UpperCase(value);
  Tvq7OlapCubeFields* fields = OwnerFields(Components(*this));
  int32_t ident = 0;
  if (!typed.empty() && fields)
    for (int32_t i = 0; i < fields->GetCount() && ident == 0; ++i) {
      Tvq7OlapCubeField* field = fields->ItemAt(i);
      if (IsCandidate(field) && UpperCase(field->GetUserName()).starts_with(typed)) ident = field->GetIdent();
    }
  SetOrdValue(ident);
}

void RegisterFactFormulaEditors() {
  TClass cls = Tvq7OlapCubeField::StaticClass();
  auto reg = [cls](const char* name, TvqPropertyEditorClass editor) {
    const TPropInfo* prop = cls->FindProperty(name);
    RegisterPropertyEditor(prop->PropType, cls, name, editor);
  };
  reg("FactFormula", TFactFormulaEdit::StaticEditorClass());
  reg("FactSrcFact", TCubeFactLinkEdit::StaticEditorClass());
  reg("ConditionField", TCubeDimensionLinkEdit::StaticEditorClass());
  reg("FactNumerator", TCubeFactLinkEdit::StaticEditorClass());
  reg("FactDenominator", TCubeFactLinkEdit::StaticEditorClass());
}

}  // namespace vq
