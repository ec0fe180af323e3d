#include "designers/printlayout/pditemdialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "core/text/localize.h"
#include "designers/printlayout/pddimattrs.h"
#include "domain/menu/classifications.h"
#include "domain/meta/classinfos.h"
#include "domain/staff/employees.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "refedit/tree/chooser.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// Roles the system itself keeps; neither they nor their members are report choices.
constexpr int32_t kBuiltInRoles[] = {100008, 100009, 100010, 100012, 100013, 100015, 100017, 100018};
bool IsBuiltInRole(int32_t ident) { return std::ranges::find(kBuiltInRoles, ident) != std::end(kBuiltInRoles); }

TClass ItemClassOf(TReferentCollection& collection) {
  std::vector<TClass> classes;
  collection.CollectItemClasses(classes);
  return classes.empty() ? nullptr : classes.front();
}

class TReferenceParamSource final : public TRepParamSource {
 public:
  std::vector<TParamChoice> Classifiers() override {
    std::vector<TParamChoice> choices;
    TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, true, false);
    if (!infos) return choices;
    for (int32_t i = 0; i < infos->GetCount(); ++i)
      if (auto* info = dynamic_cast<TClassInfoItem*>(infos->Item(i)); info && info->GetRefNo() != 0)
        choices.push_back({Translate(info->GetCaption(false)), info->GetRefNo()});
    return choices;
  }
  std::vector<TParamChoice> Values(int32_t refNo) override {
    std::vector<TParamChoice> values;
    TReferentCollection* collection = GetCollectionByRefNo(refNo, true, false);
    if (!collection) return values;
    for (int32_t i = 0; i < collection->GetCount(); ++i)
      if (TReferentItem* item = collection->Item(i); item && IsOfferedParamValue(*item))
        values.push_back({item->GetName(), item->GetIdent()});
    return values;
  }
  int32_t PickValue(int32_t refNo, TUserDialogs& dialogs) override {
    TReferentCollection* collection = GetCollectionByRefNo(refNo, true, false);
    if (!collection) return 0;
    TClass itemClass = ItemClassOf(*collection);
    TReferentItem* item = ChooseItem(dialogs, FindRefEditFormClass(itemClass, 4), itemClass,
                                     [](TReferentItem* candidate) { return IsOfferedParamValue(*candidate); });
    return item ? item->GetIdent() : 0;
  }
};

TPDReport* ReportOf(TObject* owner) {
  if (auto* report = dynamic_cast<TPDReport*>(owner)) return report;
  if (auto* object = dynamic_cast<TPDObject*>(owner)) return object->Report();
  return nullptr;
}

std::string SystemNameOf(const TPDDataSet& dataSet) {
  if (const size_t open = dataSet.Name().find('['); dataSet.IsVirtual() && open != std::string::npos)
    return "Virtual" + dataSet.Name().substr(open);
  return dataSet.SystemName().empty() ? dataSet.Name() : dataSet.SystemName();
}

QPushButton* AddButtons(QDialog* dialog, QGridLayout* grid, int row) {
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), dialog);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 3);
  return ok;
}

void FillCombo(QComboBox* box, const std::vector<std::string>& entries, int selected) {
  box->clear();
  for (const std::string& entry : entries) box->addItem(QString::fromStdString(entry));
  box->setCurrentIndex(selected);
}

std::vector<std::string> Captions(const std::vector<TParamChoice>& choices) {
  std::vector<std::string> captions;
  for (const TParamChoice& choice : choices) captions.push_back(choice.Caption);
  return captions;
}

}  // namespace

TRepParamSource& ReferenceParamSource() {
  static TReferenceParamSource source;
  return source;
}

bool IsOfferedParamValue(TReferentItem& item) {
  if (item.IsDeleted()) return false;
  if (dynamic_cast<TRole*>(&item)) return !IsBuiltInRole(item.GetIdent());
  if (auto* employee = dynamic_cast<TEmployee*>(&item)) return !IsBuiltInRole(employee->GetRoleIdent());
  if (auto* group = dynamic_cast<TClassificatorGroup*>(&item))
    return group->IsClassification() && group->GetUseInReports();
  return true;
}

// --- report parameter

TRepParamModel::TRepParamModel(TPDReport& report, TPDReportParam& param, TRepParamSource& source, TUserDialogs& dialogs)
    : report_(&report), param_(&param), source_(&source), dialogs_(&dialogs) {
  Classifiers = source.Classifiers();
  if (TPDDataSource* data = report.DataSource()) {
    if (!data->Prepared()) data->Prepare();
    for (int d = 0; d < data->GetDataSetCount(); ++d) {
      const TPDFieldDefs& fields = *data->GetDataSet(d)->FieldDefs();
      for (int f = 0; f < fields.Count(); ++f) {
        const TPDFieldDef* field = fields.GetFieldDef(f);
        if (field->RefColNum == 0 && field->LinkTable == 0) continue;
        const std::string name = GetFieldDefDisplayName(*field);
        if (std::find(Fields.begin(), Fields.end(), name) != Fields.end()) continue;
        Fields.push_back(name);
        fieldDefs_.push_back(field);
      }
    }
  }
  int field = -1;
  for (size_t i = 0; i < fieldDefs_.size(); ++i)
    if (fieldDefs_[i]->MatchesName(param.FieldName)) field = static_cast<int>(i);
  SelectField(field);
  Value = Values.empty() ? -1 : 0;
  for (size_t i = 0; i < Values.size(); ++i)
    if (param.Value != 0 && Values[i].Value == param.Value) Value = static_cast<int>(i);
}

const TPDFieldDef* TRepParamModel::FieldDef(int index) const {
  return index >= 0 && index < static_cast<int>(fieldDefs_.size()) ? fieldDefs_[static_cast<size_t>(index)] : nullptr;
}

bool TRepParamModel::FieldLocked() const { return param_->Locked; }

void TRepParamModel::SelectField(int index) {
  Field = FieldDef(index) ? index : -1;
  int classifier = -1;
  if (const TPDFieldDef* field = FieldDef(Field)) {
    const int32_t refNo = field->RefColNum != 0 ? field->RefColNum : field->LinkTable;
    for (size_t i = 0; i < Classifiers.size(); ++i)
      if (Classifiers[i].Value == refNo) classifier = static_cast<int>(i);
  }
  SelectClassifier(classifier);
}

void TRepParamModel::SelectClassifier(int index) {
  Classifier = index >= 0 && index < static_cast<int>(Classifiers.size()) ? index : -1;
  Values.clear();
  Value = -1;
  if (Classifier < 0) return;
  Values = source_->Values(Classifiers[static_cast<size_t>(Classifier)].Value);
  // The empty first entry stands for "no item".
  if (!Values.empty()) Values.insert(Values.begin(), TParamChoice{});
}

void TRepParamModel::PickValue() {
  if (Classifier < 0) return;
  const int32_t ident = source_->PickValue(Classifiers[static_cast<size_t>(Classifier)].Value, *dialogs_);
  for (size_t i = 1; i < Values.size(); ++i)
    if (ident != 0 && Values[i].Value == ident) Value = static_cast<int>(i);
}

void TRepParamModel::Store() {
  param_->FieldName = Field >= 0 ? Fields[static_cast<size_t>(Field)] : std::string();
  param_->RefID = Classifier >= 0 ? Classifiers[static_cast<size_t>(Classifier)].Value : 0;
  param_->Value = Value > 0 && Value < static_cast<int>(Values.size()) ? Values[static_cast<size_t>(Value)].Value : 0;
}

TfrmRepParamItem::TfrmRepParamItem(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfrmRepParamItem"));
  setWindowTitle(QString::fromStdString(Translate("Parameter")));
  cbxFieldName_ = new QComboBox(this);
  cbxClassifier_ = new QComboBox(this);
  cbxClassifier_->setEnabled(false);
  cbxValue_ = new QComboBox(this);
  btnChooseValue_ = new QPushButton(QStringLiteral(".."), this);
  btnChooseValue_->setAutoDefault(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Field Name")), this), 0, 0);
  grid->addWidget(cbxFieldName_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Classifier")), this), 1, 0);
  grid->addWidget(cbxClassifier_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Value")), this), 2, 0);
  grid->addWidget(cbxValue_, 2, 1);
  grid->addWidget(btnChooseValue_, 2, 2);
  btnOk_ = AddButtons(this, grid, 3);
  resize(340, 150);
  connect(cbxFieldName_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_ || !model_) return;
    model_->SelectField(index);
    Refresh();
  });
  connect(cbxValue_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!filling_ && model_) model_->Value = index;
  });
  connect(btnChooseValue_, &QPushButton::clicked, this, [this] {
    if (!model_) return;
    model_->PickValue();
    Refresh();
  });
}

void TfrmRepParamItem::Bind(TRepParamModel* model) {
  model_ = model;
  Refresh();
}

void TfrmRepParamItem::Refresh() {
  filling_ = true;
  FillCombo(cbxFieldName_, model_->Fields, model_->Field);
  FillCombo(cbxClassifier_, Captions(model_->Classifiers), model_->Classifier);
  FillCombo(cbxValue_, Captions(model_->Values), model_->Value);
  filling_ = false;
  cbxFieldName_->setEnabled(!model_->FieldLocked());
  cbxValue_->setEnabled(model_->Classifier >= 0);
  btnChooseValue_->setEnabled(model_->Classifier >= 0);
  btnOk_->setEnabled(model_->CanOk());
}

void TfrmRepParamItem::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && model_) {
    model_->Value = -1;
    Refresh();
    return;
  }
  TToolForm::keyPressEvent(event);
}

bool ShowRepParamItem(TRepParamModel& model) { return ShowToolForm<TfrmRepParamItem>(model); }

bool TfrmRepParamItem::EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs) {
  auto* param = dynamic_cast<TPDReportParam*>(item);
  TPDReport* report = ReportOf(owner);
  if (!param || !report) return false;
  TRepParamModel model(*report, *param, ReferenceParamSource(), dialogs);
  if (!dialogs.RunModal(&ShowRepParamItem, model)) return false;
  model.Store();
  return true;
}

// --- union table

TUnionItemModel::TUnionItemModel(TPDReport& report, TPDUnionItem& item, TUserDialogs& dialogs)
    : Name(item.Name), dialogs_(dialogs), item_(&item) {
  TPDDataSource* source = report.DataSource();
  if (!source) return;
  if (!source->Prepared()) source->Prepare();
  for (int i = 0; i < source->GetDataSetCount(); ++i) {
    TPDDataSet* dataSet = source->GetDataSet(i);
    // A union cannot join itself.
    if (!item.Name.empty() && (SameText(dataSet->Name(), item.Name) || SameText(dataSet->Caption, item.Name))) continue;
    dataSets_.push_back(dataSet);
    Tables.push_back(GetDataSetDisplayName(*dataSet));
  }
  for (size_t i = 0; i < dataSets_.size(); ++i) {
    const TPDDataSet& dataSet = *dataSets_[i];
    auto names = [&](const std::string& table) {
      return !table.empty() && (SameText(dataSet.Name(), table) || SameText(SystemNameOf(dataSet), table));
    };
    if (Table1 < 0 && names(item.Table1)) Table1 = static_cast<int>(i);
    if (Table2 < 0 && names(item.Table2)) Table2 = static_cast<int>(i);
  }
}

bool TUnionItemModel::CloseQuery() {
  if (IsIdentifierName(Name)) return true;
  dialogs_.ShowMessage(TMessageKind::Error, Format(Translate("Invalid name identifier: %s"), {Name}));
  return false;
}

void TUnionItemModel::Store() {
  item_->Name = Name;
  item_->Table1 = Table1 >= 0 ? SystemNameOf(*dataSets_[static_cast<size_t>(Table1)]) : std::string();
  item_->Table2 = Table2 >= 0 ? SystemNameOf(*dataSets_[static_cast<size_t>(Table2)]) : std::string();
}

TfrmUnionItem::TfrmUnionItem(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfrmUnionItem"));
  setWindowTitle(QString::fromStdString(Translate("Union Tables")));
  edtName_ = new QLineEdit(this);
  cbxTable1_ = new QComboBox(this);
  cbxTable2_ = new QComboBox(this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Name")), this), 0, 0);
  grid->addWidget(edtName_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Table 1")), this), 1, 0);
  grid->addWidget(cbxTable1_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Table 2")), this), 2, 0);
  grid->addWidget(cbxTable2_, 2, 1, 1, 2);
  btnOk_ = AddButtons(this, grid, 3);
  auto update = [this] {
    if (model_) btnOk_->setEnabled(model_->CanOk());
  };
  connect(edtName_, &QLineEdit::textEdited, this, [this, update](const QString& text) {
    if (model_) model_->Name = text.toStdString();
    update();
  });
  connect(cbxTable1_, &QComboBox::currentIndexChanged, this, [this, update](int index) {
    if (model_) model_->Table1 = index;
    update();
  });
  connect(cbxTable2_, &QComboBox::currentIndexChanged, this, [this, update](int index) {
    if (model_) model_->Table2 = index;
    update();
  });
}

void TfrmUnionItem::Bind(TUnionItemModel* model) {
  model_ = nullptr;
  edtName_->setText(QString::fromStdString(model->Name));
  FillCombo(cbxTable1_, model->Tables, model->Table1);
  FillCombo(cbxTable2_, model->Tables, model->Table2);
  model_ = model;
  btnOk_->setEnabled(model->CanOk());
}

void TfrmUnionItem::done(int result) {
  if (result == QDialog::Accepted && model_ && !model_->CloseQuery()) {
    edtName_->setFocus();
    return;
  }
  TToolForm::done(result);
}

bool ShowUnionItem(TUnionItemModel& model) { return ShowToolForm<TfrmUnionItem>(model); }

bool TfrmUnionItem::EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs) {
  auto* unionItem = dynamic_cast<TPDUnionItem*>(item);
  TPDReport* report = ReportOf(owner);
  if (!unionItem || !report) return false;
  TUnionItemModel model(*report, *unionItem, dialogs);
  if (!dialogs.RunModal(&ShowUnionItem, model)) return false;
  model.Store();
  return true;
}

// --- calculated field

TFieldDefModel::TFieldDefModel(TPDBand& band, TPDFieldDef& field, TUserDialogs& dialogs)
    : FieldName(field.FieldName()),
      Caption(field.Caption),
      Expression(field.Expression),
      dialogs_(dialogs),
      band_(&band),
      field_(&field) {}

void TFieldDefModel::TakeAttribute(const std::string& picked) {
  Expression = picked.size() >= 2 ? picked.substr(1, picked.size() - 2) : std::string();
}

bool TFieldDefModel::CloseQuery() {
  typeCode_ = 0;
  TPDReport* report = band_->Report();
  if (!Expression.empty() && report) {
    std::string path = GetMaketTranslateManager(*report, 0)->TextToSystem(band_, "[" + Expression + "]");
    path = path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string();
    TPDDataSet* dataSet = band_->GetDataSet();
    const std::string dataSetName = dataSet ? SystemNameOf(*dataSet) : band_->DataSetName();
    // The translation already leads a reference path with its dataset.
    if (dataSet && path.size() > dataSetName.size() + 1 &&
        SameText(path.substr(0, dataSetName.size() + 1), dataSetName + ".") &&
        dataSet->FieldDefs()->IndexOfField(
            path.substr(dataSetName.size() + 1, path.find('.', dataSetName.size() + 1) - dataSetName.size() - 1)) >= 0)
      path = path.substr(dataSetName.size() + 1);
    const std::string full = dataSetName + "." + path;
    if (!IsFieldRef(*report, full, nullptr) && !report->IsRefPath(full)) {
      dialogs_.ShowMessage(TMessageKind::Error, Translate("Invalid expression: ") + "\"" + Expression + "\"");
      return false;
    }
    if (path.find('^') != std::string::npos) {
      typeCode_ = 1;
    } else if (const size_t dot = path.find('.'); dataSet && dot != std::string::npos) {
      // A path through a link field: the reference property's type.
      const int index = dataSet->FieldDefs()->IndexOfField(path.substr(0, dot));
      const TPDFieldDef* link = index >= 0 ? dataSet->FieldDefs()->GetFieldDef(index) : nullptr;
      const TTypeInfo* type =
          link && link->RefColNum ? RefPropertyTypeHook(link->RefColNum, path.substr(dot + 1)) : nullptr;
      if (type) {
        if (SameText(type->Name, "TDateTime"))
          typeCode_ = 6;
        else if (type->Kind == tkInteger)
          typeCode_ = 2;
        else if (type->Kind == tkChar || type->Kind == tkWChar || type->Kind == tkEnumeration ||
                 tkStrings.Contains(type->Kind))
          typeCode_ = 1;
        else if (type->Kind == tkFloat)
          typeCode_ = 3;
        else if (type->Kind == tkInt64)
          typeCode_ = 5;
      }
    }
  }
  if (!IsIdentifierName(FieldName)) {
    dialogs_.ShowMessage(TMessageKind::Error, Translate("Invalid name identifier: ") + "\"" + FieldName + "\"");
    return false;
  }
  return true;
}

void TFieldDefModel::Store() {
  field_->SetFieldName(FieldName);
  field_->Caption = Caption;
  field_->Expression = Expression;
  field_->VarType = static_cast<TPDVarType>(typeCode_);
}

TfrmFieldDef::TfrmFieldDef(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfrmFieldDef"));
  setWindowTitle(QString::fromStdString(Translate("Computable fields")));
  edtExpression_ = new QLineEdit(this);
  edtFieldName_ = new QLineEdit(this);
  edtCaption_ = new QLineEdit(this);
  auto* btnDimAttr = new QPushButton(QStringLiteral("..."), this);
  btnDimAttr->setAutoDefault(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Expression")), this), 0, 0);
  grid->addWidget(edtExpression_, 0, 1);
  grid->addWidget(btnDimAttr, 0, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Field Name")), this), 1, 0);
  grid->addWidget(edtFieldName_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Caption")), this), 2, 0);
  grid->addWidget(edtCaption_, 2, 1, 1, 2);
  btnOk_ = AddButtons(this, grid, 3);
  resize(340, 140);
  auto edited = [this] {
    if (!model_) return;
    model_->Expression = edtExpression_->text().toStdString();
    model_->FieldName = edtFieldName_->text().toStdString();
    model_->Caption = edtCaption_->text().toStdString();
    btnOk_->setEnabled(model_->CanOk());
  };
  for (QLineEdit* edit : {edtExpression_, edtFieldName_, edtCaption_})
    connect(edit, &QLineEdit::textEdited, this, edited);
  connect(btnDimAttr, &QPushButton::clicked, this, [this] {
    if (!model_) return;
    model_->TakeAttribute(
        TfmPDDimAttrs::PickAttribute(model_->Dialogs(), model_->Band().Report(), &model_->Band(), false));
    edtExpression_->setText(QString::fromStdString(model_->Expression));
    btnOk_->setEnabled(model_->CanOk());
  });
}

void TfrmFieldDef::Bind(TFieldDefModel* model) {
  model_ = nullptr;
  edtExpression_->setText(QString::fromStdString(model->Expression));
  edtFieldName_->setText(QString::fromStdString(model->FieldName));
  edtCaption_->setText(QString::fromStdString(model->Caption));
  model_ = model;
  btnOk_->setEnabled(model->CanOk());
}

void TfrmFieldDef::done(int result) {
  if (result != QDialog::Rejected && model_ && !model_->CloseQuery()) {
    edtFieldName_->setFocus();
    return;
  }
  TToolForm::done(result);
}

bool ShowFieldDef(TFieldDefModel& model) { return ShowToolForm<TfrmFieldDef>(model); }

bool TfrmFieldDef::EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs) {
  auto* band = dynamic_cast<TPDBand*>(owner);
  auto* field = dynamic_cast<TPDFieldDef*>(item);
  if (!band || !field) return false;
  TFieldDefModel model(*band, *field, dialogs);
  if (!dialogs.RunModal(&ShowFieldDef, model)) return false;
  model.Store();
  return true;
}

}  // namespace vq
