// The card-reader algorithms editor ("MCR Algorithms", collection 98) and
// its test window ("MCR Algorithms test"): the user types an input for a
// device type and sees which algorithms accept it and what each yields. The
// algorithms run in the scripting library's executor, which the shell
// reaches this library through McrTestInputHook. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "refedit/window/refeditreg.h"
#include "rtl/classes.h"
#include "rtl/hook.h"
#include "ui/vqform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vq {

class TMcrAlgorithm;
class TUserDialogs;
class TvqPropertiesStore;

// The result lines ("%d/%s": algorithm ident, parameter) the card-reader
// executor makes of one input; the shell installs the executor. Errors raise.
inline Hook<std::vector<std::string>(int32_t deviceType, int32_t deviceId, const std::string& input)> McrTestInputHook{
    [](int32_t, int32_t, const std::string&) { return std::vector<std::string>{}; }};

// What the test window does, without its window. Its three published
// properties are what the window's properties store keeps.
class TMCRTestModel : public TComponent {
  VQ_OBJECT(TMCRTestModel, TComponent)

 public:
  struct TDeviceTypeEntry {
    int32_t Ident;
    std::string Caption;
  };
  struct TResultRow {
    TMcrAlgorithm* Algorithm;  // null when the ident names none
    std::string Parameter;
  };

  // The input device types of collection 99 (waiting for its load), the
  // first selected; device ID 0.
  explicit TMCRTestModel(TComponent* owner = nullptr);

  const std::vector<TDeviceTypeEntry>& DeviceTypes() const { return deviceTypes_; }
  // The device-type row's text; a non-number reads as 1.
  std::string GetDeviceType() const { return deviceType_; }
  void SetDeviceType(const std::string& value) { deviceType_ = value; }
  int32_t DeviceTypeValue() const;
  // The device-ID row's text; a non-number reads as 0.
  std::string GetDeviceID() const { return deviceId_; }
  void SetDeviceID(const std::string& value) { deviceId_ = value; }
  int32_t DeviceIDValue() const;
  std::string TestData;

  // Runs the algorithms over the test data for the device type (none when
  // collection 99 has no such type) and the device ID as 16 bits; the rows
  // are the results, split at their first "/". Errors raise; the rows are
  // then empty.
  void Test();
  const std::vector<TResultRow>& Rows() const { return rows_; }
  // Whether the last Test ran the algorithms (a device type was found).
  bool TestRan() const { return ran_; }
  // What the window says under the rows after a test: why nothing ran, or
  // that no algorithm accepted the input; empty when rows show.
  std::string Outcome() const;
  // "Code", "Name", "Parameter", "Scope"; empty for other columns.
  std::string Cell(int row, std::string_view column) const;

 private:
  std::vector<TDeviceTypeEntry> deviceTypes_;
  std::string deviceType_;
  std::string deviceId_ = "0";
  std::vector<TResultRow> rows_;
  bool ran_ = false;
  bool tested_ = false;
  bool failed_ = false;
};

// The test window over its model; the model's properties come back the next
// time it opens (the store "fmMCRTest" in ".\common.ini").
class TfmMCRTest : public TvqUnicodeForm {
 public:
  // Its errors are shown through dialogs.
  explicit TfmMCRTest(TUserDialogs& dialogs, QWidget* parent = nullptr);
  ~TfmMCRTest() override;
  TMCRTestModel& Model() { return *model_; }
  QComboBox* DeviceTypeBox() const { return deviceType_; }
  QSpinBox* DeviceIDBox() const { return deviceId_; }
  QLineEdit* TestDataBox() const { return testData_; }
  QTableWidget* Results() const { return results_; }
  // The line under the results ("lblStatus"): the model's Outcome.
  QLabel* Status() const { return status_; }
  QPushButton* TestButton() const { return test_; }
  // Takes the rows into the model, tests and shows the rows; an error is
  // shown through the form's dialogs.
  void RunTest();

 private:
  void TakeInputs();
  void ShowInputs();
  void ShowRows();

  TUserDialogs& dialogs_;
  TMCRTestModel* model_;
  TvqPropertiesStore* store_;
  QComboBox* deviceType_;
  QSpinBox* deviceId_;
  QLineEdit* testData_;
  QTableWidget* results_;
  QLabel* status_;
  QPushButton* test_;
  QPushButton* close_;
};

// Shows the test window modally (what the editor's "aMCRTest" opens).
void ShowMcrTest(TfmMCRTest& form);

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindMcrEditorForm(std::string_view name);

}  // namespace vq
