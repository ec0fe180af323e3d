#include "refedit/forms/mcrforms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "domain/meta/enumcaptions.h"
#include "domain/stations/cardreaders.h"
#include "kernel/programcontext.h"
#include "refedit/forms/cashscreenforms.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/propstore.h"

namespace vq {

namespace {

constexpr char kMcrTestCommand[] = "aMCRTest";
constexpr const char* kResultColumns[] = {"Code", "Name", "Parameter", "Scope"};

QString McrTr(const char* text) { return QString::fromStdString(Translate(text)); }

}  // namespace

// --- the model

TMCRTestModel::TMCRTestModel(TComponent* owner) : TComponent(owner) {
  if (TReferentCollection* types = GetCollectionByRefNo(kInpDevTypesRefNo, true, false))
    for (int32_t i = 0; i < types->GetCount(); ++i) {
      auto* type = ObjectAs<TInpDevType>(static_cast<TObject*>(types->GetItem(i)));
      if (type != nullptr) deviceTypes_.push_back({type->GetIdent(), type->GetCaption(false)});
    }
  if (!deviceTypes_.empty()) deviceType_ = std::to_string(deviceTypes_.front().Ident);
}

int32_t TMCRTestModel::DeviceTypeValue() const {
  int32_t value = 0;
  return TryStrToInt(deviceType_, value) ? value : 1;
}

int32_t TMCRTestModel::DeviceIDValue() const {
  int32_t value = 0;
  return TryStrToInt(deviceId_, value) ? value : 0;
}

void TMCRTestModel::Test() {
  rows_.clear();
  tested_ = true;
  ran_ = false;
  failed_ = false;
  // A failure is the error the window shows, not an outcome.
  ScopeFail failed([this] { failed_ = true; });
  TReferentCollection* types = CollectionByRefNo(kInpDevTypesRefNo);
  TReferentItem* type = types ? FindItem(types, DeviceTypeValue(), false) : nullptr;
  if (type == nullptr) return;
  ran_ = true;
  const int32_t ident = type->GetIdent();
  if (ident < 0 || ident > 65535) throw ERangeError("Range check error");
  const int16_t deviceId = int16_t(DeviceIDValue());
  for (const std::string& line : McrTestInputHook(ident, deviceId, TestData)) {
    const size_t slash = line.find('/');
    int32_t algorithm = 0;
    TryStrToInt(line.substr(0, slash), algorithm);
    TReferentCollection* algorithms = CollectionByRefNo(kMcrAlgorithmsRefNo);
    TReferentItem* item = algorithms ? FindItem(algorithms, algorithm, false) : nullptr;
    rows_.push_back({ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(item)),
                     slash == std::string::npos ? std::string() : line.substr(slash + 1)});
  }
}

std::string TMCRTestModel::Outcome() const {
  if (!tested_ || failed_ || !rows_.empty()) return {};
  if (!ran_) return Translate("No input device type to test with.");
  return Translate("No algorithm accepts the test data.");
}

std::string TMCRTestModel::Cell(int row, std::string_view column) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  const TResultRow& r = rows_[size_t(row)];
  if (column == "Parameter") return r.Parameter;
  if (r.Algorithm == nullptr) return {};
  if (column == "Code") return std::to_string(r.Algorithm->GetCode());
  if (column == "Name") return r.Algorithm->GetCaption(false);
  if (column == "Scope") return GetEnumCaption(TypeInfoOf<TMcrObjectType>(), int64_t(r.Algorithm->FObjType));
  return {};
}

VQ_BEGIN_CLASS(TMCRTestModel)
VQ_PROP(DeviceType, &Self::GetDeviceType, &Self::SetDeviceType);
VQ_PROP(DeviceID, &Self::GetDeviceID, &Self::SetDeviceID);
VQ_PROP(TestData, &Self::TestData, &Self::TestData);
VQ_END_CLASS

// --- the window

TfmMCRTest::TfmMCRTest(TUserDialogs& dialogs, QWidget* parent) : TvqUnicodeForm(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("fmMCRTest"));
  SetCaption(Translate("MCR Algorithms test"));
  model_ = new TMCRTestModel;
  model_->SetName("fmMCRTest");
  deviceType_ = new QComboBox(this);
  deviceType_->setObjectName(QStringLiteral("erDeviceType"));
  for (const auto& type : model_->DeviceTypes()) deviceType_->addItem(QString::fromStdString(type.Caption), type.Ident);
  deviceId_ = new QSpinBox(this);
  deviceId_->setObjectName(QStringLiteral("erDeviceID"));
  deviceId_->setRange(INT32_MIN, INT32_MAX);
  testData_ = new QLineEdit(this);
  testData_->setObjectName(QStringLiteral("erTestData"));
  auto* settings = new QFormLayout;
  settings->addRow(McrTr("Device type:"), deviceType_);
  settings->addRow(McrTr("Device ID:"), deviceId_);
  settings->addRow(McrTr("Test data:"), testData_);
  results_ = new QTableWidget(0, int(std::size(kResultColumns)), this);
  results_->setObjectName(QStringLiteral("gtvReport"));
  QStringList headers;
  for (const char* column : kResultColumns) headers << McrTr(column);
  results_->setHorizontalHeaderLabels(headers);
  results_->horizontalHeader()->setStretchLastSection(true);
  results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblStatus"));
  close_ = new QPushButton(McrTr("Close"), this);
  close_->setObjectName(QStringLiteral("btnClose"));
  test_ = new QPushButton(McrTr("Test"), this);
  test_->setObjectName(QStringLiteral("btnTest"));
  test_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close_);
  buttons->addWidget(test_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addWidget(results_, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(test_, &QPushButton::clicked, this, [this] { RunTest(); });

  // The last inputs come back: the store restores the model before it is shown.
  store_ = new TvqPropertiesStore(model_);
  store_->SetName("Store");
  store_->SetStorageName(".\\common.ini");
  store_->Options = {};
  store_->AddEntry(model_, {"DeviceType", "DeviceID", "TestData"});
  store_->Restore(true);
  ShowInputs();
  resize(520, 360);
}

TfmMCRTest::~TfmMCRTest() {
  TakeInputs();
  store_->Store(false, true);
  model_->Free();
}

void TfmMCRTest::ShowInputs() {
  const int at = deviceType_->findData(model_->DeviceTypeValue());
  if (at >= 0) deviceType_->setCurrentIndex(at);
  deviceId_->setValue(model_->DeviceIDValue());
  testData_->setText(QString::fromStdString(model_->TestData));
}

void TfmMCRTest::TakeInputs() {
  model_->SetDeviceType(deviceType_->currentIndex() < 0 ? std::string()
                                                        : std::to_string(deviceType_->currentData().toInt()));
  model_->SetDeviceID(std::to_string(deviceId_->value()));
  model_->TestData = testData_->text().toStdString();
}

void TfmMCRTest::RunTest() {
  TakeInputs();
  try {
    model_->Test();
  } catch (const std::exception& e) {
    ShowRows();
    dialogs_.ShowMessage(TMessageKind::Error, e.what());
    return;
  }
  ShowRows();
}

void TfmMCRTest::ShowRows() {
  // An empty table alone does not tell a test that found nothing from none at all.
  status_->setText(QString::fromStdString(model_->Outcome()));
  results_->setRowCount(int(model_->Rows().size()));
  for (int row = 0; row < results_->rowCount(); ++row)
    for (int column = 0; column < results_->columnCount(); ++column)
      results_->setItem(row, column,
                        new QTableWidgetItem(QString::fromStdString(model_->Cell(row, kResultColumns[column]))));
}

void ShowMcrTest(TfmMCRTest& form) { form.exec(); }

// --- the editor

namespace {

class TfmMcsAlgorithms : public TfmRefEdit, public IFormToolCommands {
 public:
  explicit TfmMcsAlgorithms(TUserDialogs& dialogs) : TfmRefEdit(dialogs) {}
  std::string FormClassName() const override { return "TfmMcsAlgorithms"; }
  void InitForm() override {
    // New algorithms start as the parameters say, not always active.
    SetOptionMask(1);
    SetCollectionNo(kMcrAlgorithmsRefNo);
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "MCR Algorithms";
    imageIndex = 50;
  }

  std::vector<TFormToolCommand> ToolCommands() const override {
    return {{kMcrTestCommand, "MCR Algorithms test", -1, 14, "MCRTESTER"}};
  }
  void UpdateToolCommand(std::string_view, bool&, bool&) override {}
  bool ExecuteToolCommand(std::string_view name) override {
    if (name != kMcrTestCommand) return false;
    TfmMCRTest form(Dialogs());
    Dialogs().RunModal(&ShowMcrTest, form);
    return true;
  }

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmMcsAlgorithms, TRefEditRules> {
   public:
    using TFormRules<TfmMcsAlgorithms, TRefEditRules>::TFormRules;

    int RestoreStatus(TReferentItem*, int) override { return rsActive; }
  };

 private:
  TRules rules_{*this};
};

TfmRefEdit* MakeMcsAlgorithms(TUserDialogs& dialogs) { return new TfmMcsAlgorithms(dialogs); }

const TRefEditFormClassInfo kMcrForms[] = {{"TfmMcsAlgorithms", &MakeMcsAlgorithms}};

}  // namespace

TRefEditFormClass FindMcrEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kMcrForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
