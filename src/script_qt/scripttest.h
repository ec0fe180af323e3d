// The script test form: tries a compiled price script with sample values.
// Every variable of the script but Price is an input with a row, declared
// ones too (inputs without a value start at a random multiple of 10 from 0
// to 190); Execute runs the script on the rows and shows "Price = %s".
// While the form is open the rows answer the script's reads, and declared
// variables start each run from theirs; the script's own handler comes back
// on any exit.
// GUI thread only.
#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

#include "script/pricelang.h"

class QPlainTextEdit;
class QTableWidget;

namespace vq {

class TScriptTestModel {
 public:
  // Keeps the script and its value handler and puts the handler back when
  // it ends.
  explicit TScriptTestModel(TPriceScript& script);
  ~TScriptTestModel();
  TScriptTestModel(const TScriptTestModel&) = delete;
  TScriptTestModel& operator=(const TScriptTestModel&) = delete;

  // Rows of the inputs (name, value text), in the script's order.
  const std::vector<std::pair<std::string, std::string>>& Rows() const { return rows_; }
  void SetRow(const std::string& name, const std::string& text);
  // "Price = %s".
  const std::string& Result() const { return result_; }

  // Fills the rows from the variables; with randomFill an input without a
  // value shows ten times a random number below 20 (the program's random source).
  void ShowVariables(bool randomFill);
  // Makes the rows answer the script's reads.
  void InstallHandler();
  // Execute: with an input null or empty, Price becomes null and nothing
  // runs; otherwise the script runs. A row that is not a number raises
  // EConvertError. The rows and the result are shown afresh.
  void RunTest();

  static bool IsPrice(const std::string& name);

 private:
  // The number a row holds; null for an empty row or none.
  TFormulaValue RowValue(const std::string& name) const;
  TFormulaValue Answer(TPriceScript& script, const std::string& name);

  TPriceScript& script_;
  TPriceScript::TValueHandler saved_;
  std::vector<std::pair<std::string, std::string>> rows_;
  std::string result_;
};

class TfmScriptTest : public QDialog {
 public:
  TfmScriptTest(TScriptTestModel& model, QWidget* parent = nullptr);
  QTableWidget* Vars() const { return vars_; }
  QPlainTextEdit* ResultMemo() const { return result_; }
  // Execute1: takes the rows, runs, shows; an error is shown to the user.
  void Execute();

 private:
  void Show();

  TScriptTestModel& model_;
  QTableWidget* vars_;
  QPlainTextEdit* result_;
  bool showing_ = false;
};

// Opens the test form on the script (TestScript): shows the inputs, runs the
// script once (its error swallowed) and shows the form modally.
void TestScript(TPriceScript& script);

}  // namespace vq
