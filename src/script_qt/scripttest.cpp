#include "script_qt/scripttest.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"

namespace vq {

TScriptTestModel::TScriptTestModel(TPriceScript& script) : script_(script), saved_(script.OnGetVarValue) {}

TScriptTestModel::~TScriptTestModel() { script_.OnGetVarValue = std::move(saved_); }

bool TScriptTestModel::IsPrice(const std::string& name) { return UpperCase(name) == "PRICE"; }

void TScriptTestModel::SetRow(const std::string& name, const std::string& text) {
  for (auto& row : rows_)
    if (row.first == name) row.second = text;
}

void TScriptTestModel::ShowVariables(bool randomFill) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const std::string& name : script_.Variables()) {
    if (IsPrice(name)) {
      result_ = Format("Price = %s", {script_.ReadVariable(name).ToText()});
      continue;
    }
    // Every other variable is an input, declared ones too.
    TFormulaValue value = script_.ReadVariable(name);
    if (randomFill && value.IsNull()) value = TFormulaValue::Num(10.0 * ProgramRandom().Below(20));
    rows.emplace_back(name, value.ToText());
  }
  rows_ = std::move(rows);
}

TFormulaValue TScriptTestModel::RowValue(const std::string& name) const {
  TFormulaValue value;
  for (const auto& [row, text] : rows_)
    if (row == name && !text.empty()) value = TFormulaValue::Num(StrToFloat(text));
  return value;
}

TFormulaValue TScriptTestModel::Answer(TPriceScript& script, const std::string& name) {
  if (IsPrice(name)) return script.GetVariable(name);
  const TFormulaValue value = RowValue(name);
  if (value.IsNull()) script.SetVariable(name, value);
  return value;
}

void TScriptTestModel::InstallHandler() {
  script_.OnGetVarValue = [this](TPriceScript& script, const std::string& name) { return Answer(script, name); };
}

void TScriptTestModel::RunTest() {
  std::string price = "Price";
  for (const std::string& name : script_.Variables())
    if (IsPrice(name)) price = name;
  // The engine reads declared variables itself: they start from their rows.
  bool emptyDeclared = false;
  for (const auto& [name, text] : rows_) {
    if (script_.IsHostVariable(name)) continue;
    const TFormulaValue value = RowValue(name);
    script_.SetVariable(name, value);
    emptyDeclared = emptyDeclared || value.IsNull();
  }
  if (script_.HasEmptyVariable(price) || emptyDeclared)
    script_.SetVariable(price, TFormulaValue::Null());
  else
    script_.Execute();
  ShowVariables(false);
}

TfmScriptTest::TfmScriptTest(TScriptTestModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("TfmScriptTest"));
  setWindowTitle(QString::fromStdString(Translate("Script Test")));
  auto* menu = new QMenuBar(this);
  menu->setObjectName(QStringLiteral("MainMenu1"));
  QAction* execute = menu->addAction(QString::fromStdString(Translate("Execute")));
  execute->setObjectName(QStringLiteral("Execute1"));
  QAction* exit = menu->addAction(QString::fromStdString(Translate("Exit")));
  exit->setObjectName(QStringLiteral("Exit1"));
  vars_ = new QTableWidget(0, 2, this);
  vars_->setObjectName(QStringLiteral("vleVars"));
  vars_->setHorizontalHeaderLabels(
      {QString::fromStdString(Translate("Key")), QString::fromStdString(Translate("Value"))});
  vars_->horizontalHeader()->setStretchLastSection(true);
  vars_->verticalHeader()->hide();
  result_ = new QPlainTextEdit(this);
  result_->setObjectName(QStringLiteral("mResult"));
  result_->setReadOnly(true);
  result_->setMaximumHeight(60);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(vars_, 1);
  layout->addWidget(result_);
  connect(execute, &QAction::triggered, this, [this] { Execute(); });
  connect(exit, &QAction::triggered, this, &QDialog::reject);
  connect(vars_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    if (showing_ || column != 1) return;
    model_.SetRow(vars_->item(row, 0)->text().toStdString(), vars_->item(row, 1)->text().toStdString());
  });
  Show();
  resize(360, 300);
}

void TfmScriptTest::Show() {
  showing_ = true;
  vars_->setRowCount(static_cast<int>(model_.Rows().size()));
  int i = 0;
  for (const auto& [name, text] : model_.Rows()) {
    auto* key = new QTableWidgetItem(QString::fromStdString(name));
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    vars_->setItem(i, 0, key);
    vars_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(text)));
    ++i;
  }
  result_->setPlainText(QString::fromStdString(model_.Result()));
  showing_ = false;
}

void TfmScriptTest::Execute() {
  try {
    model_.RunTest();
  } catch (const std::exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.what());
  }
  Show();
}

void TestScript(TPriceScript& script) {
  TScriptTestModel model(script);
  model.ShowVariables(true);
  model.InstallHandler();
  try {
    model.RunTest();
  } catch (const std::exception&) {
    // the form shows the inputs; Execute reports the error
  }
  TfmScriptTest form(model);
  form.exec();
}

}  // namespace vq
