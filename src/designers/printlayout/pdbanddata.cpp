#include "designers/printlayout/pdbanddata.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

TPDDataSet* PreparedBandDataSet(TPDBand& band) {
  TPDReport* report = band.Report();
  if (!report || !report->DataSource()) return nullptr;
  if (!report->DataSource()->Prepared()) report->DataSource()->Prepare();
  return band.GetDataSet();
}

// The field that name names by system or user name; null when none.
const TPDFieldDef* FieldNamed(const TPDDataSet& dataSet, const std::string& name) {
  const TPDFieldDefs& fields = *dataSet.FieldDefs();
  for (int i = 0; i < fields.Count(); ++i) {
    const TPDFieldDef* field = fields.GetFieldDef(i);
    if (SameText(field->FieldName(), name) || SameText(field->UserName(), name) ||
        SameText(GetFieldDefDisplayName(*field), name))
      return field;
  }
  return nullptr;
}

QPushButton* AddOkCancel(QDialog* dialog, QBoxLayout* layout) {
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), dialog);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), dialog);
  ok->setObjectName(QStringLiteral("btnOk"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  return ok;
}

}  // namespace

std::string NoneText() { return Translate("[None]"); }

// --- dataset chooser

TDataSetChoiceModel::TDataSetChoiceModel(TPDReport& report, const std::string& name) {
  Caption = ToolCaption("Data sets", name);
  const std::string virtualWord = Translate("Virtual");
  entries_ = {NoneText(), virtualWord};
  TPDDataSource& source = *report.DataSource();
  if (!source.Prepared()) source.Prepare();
  for (int i = 0; i < source.GetDataSetCount(); ++i) entries_.push_back(GetDataSetDisplayName(*source.GetDataSet(i)));
  if (name.size() >= virtualWord.size() && SameText(name.substr(0, virtualWord.size()), virtualWord)) {
    const std::string rest = name.substr(virtualWord.size());
    const std::string inner = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : std::string();
    SetVirtualCount(StrToIntDef(inner, 0));
    Selected = 1;
    return;
  }
  const std::string shown = DataSetNameToUser(report, name);
  for (size_t i = 2; i < entries_.size(); ++i)
    if (!shown.empty() && entries_[i] == shown) Selected = static_cast<int>(i);
}

void TDataSetChoiceModel::SetVirtualCount(int count) { virtualCount_ = std::clamp(count, 1, 1000); }

std::string TDataSetChoiceModel::Result() const {
  if (Selected == 1) return Translate("Virtual") + "[" + std::to_string(virtualCount_) + "]";
  if (Selected > 1 && Selected < static_cast<int>(entries_.size())) return entries_[static_cast<size_t>(Selected)];
  return {};
}

TfmPDDataSet::TfmPDDataSet(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDDataSet"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setMinimumSize(185, 265);
  listBox_ = new QListWidget(this);
  listBox_->setObjectName(QStringLiteral("ListBox"));
  seVirtual_ = new QSpinBox(this);
  seVirtual_->setObjectName(QStringLiteral("seVirtual"));
  seVirtual_->setRange(1, 1000);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(Translate("Data sets")), this));
  layout->addWidget(listBox_, 1);
  layout->addWidget(seVirtual_);
  AddOkCancel(this, layout);
  connect(listBox_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!model_) return;
    model_->Selected = row;
    seVirtual_->setVisible(model_->VirtualShown());
    if (model_->VirtualShown()) {
      seVirtual_->setFocus();
      seVirtual_->selectAll();
    }
  });
  connect(listBox_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(seVirtual_, &QSpinBox::valueChanged, this, [this](int value) {
    if (model_) model_->SetVirtualCount(value);
  });
}

void TfmPDDataSet::Bind(TDataSetChoiceModel* model) {
  model_ = nullptr;
  setWindowTitle(QString::fromStdString(model->Caption));
  listBox_->clear();
  for (const std::string& entry : model->Entries()) listBox_->addItem(QString::fromStdString(entry));
  listBox_->setCurrentRow(model->Selected);
  seVirtual_->setValue(model->VirtualCount());
  seVirtual_->setVisible(model->VirtualShown());
  model_ = model;
}

bool ShowDataSetChoice(TDataSetChoiceModel& model) { return ShowToolForm<TfmPDDataSet>(model); }

bool ChooseDataSet(TUserDialogs& dialogs, TPDReport& report, std::string& name) {
  if (!report.DataSource()) return false;
  TDataSetChoiceModel model(report, name);
  if (!dialogs.RunModal(&ShowDataSetChoice, model)) return false;
  name = model.Result();
  return true;
}

// --- category

TCategoryModel::TCategoryModel(TPDBand& band) : band_(&band) {
  dataSet_ = PreparedBandDataSet(band);
  if (!dataSet_) return;
  if (const TPDFieldDef* field = FieldNamed(*dataSet_, band.Category)) band.Category = GetFieldDefDisplayName(*field);
  Caption = ToolCaption("Category", band.Name());
  Entries.push_back(" " + NoneText());
  const TPDFieldDefs& fields = *dataSet_->FieldDefs();
  for (int i = 0; i < fields.Count(); ++i)
    if (fields.GetFieldDef(i)->Visible) Entries.push_back(GetFieldDefDisplayName(*fields.GetFieldDef(i)));
  std::sort(Entries.begin(), Entries.end());
  for (size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i] == band.Category) Selected = static_cast<int>(i);
}

void TCategoryModel::Store() {
  if (Selected < 0 || Selected >= static_cast<int>(Entries.size())) {
    band_->Category.clear();
    return;
  }
  const std::string& entry = Entries[static_cast<size_t>(Selected)];
  band_->Category = entry == " " + NoneText() ? std::string() : entry;
}

TfmPDCateg::TfmPDCateg(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDCateg"));
  setMinimumSize(200, 220);
  lbxFields_ = new QListWidget(this);
  lbxFields_->setObjectName(QStringLiteral("lbxFields"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbxFields_, 1);
  AddOkCancel(this, layout);
  connect(lbxFields_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (model_) model_->Selected = row;
  });
  connect(lbxFields_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TfmPDCateg::Bind(TCategoryModel* model) {
  model_ = nullptr;
  setWindowTitle(QString::fromStdString(model->Caption));
  lbxFields_->clear();
  for (const std::string& entry : model->Entries) lbxFields_->addItem(QString::fromStdString(entry));
  lbxFields_->setCurrentRow(model->Selected);
  model_ = model;
}

bool ShowCategory(TCategoryModel& model) { return ShowToolForm<TfmPDCateg>(model); }

bool EditBandCategory(TUserDialogs& dialogs, TPDBand& band) {
  TCategoryModel model(band);
  if (!model.HasDataSet()) return false;
  if (!dialogs.RunModal(&ShowCategory, model)) return false;
  model.Store();
  return true;
}

// --- grouping

TGroupingModel::TGroupingModel(TPDBand& band) : band_(&band) {
  dataSet_ = PreparedBandDataSet(band);
  if (!dataSet_) return;
  band.GroupFields = ListToUser(&band, band.GroupFields);
  Caption = ToolCaption("Grouping dialog", band.Name());
  const TPDFieldDefs& fields = *dataSet_->FieldDefs();
  if (band.GroupFields.empty()) {
    // Sums and prices are what a group adds up, not what it groups by.
    for (int i = 0; i < fields.Count(); ++i) {
      const TPDFieldDef& field = *fields.GetFieldDef(i);
      // An untyped field is known by its current value.
      TPDVarType type = field.VarType;
      if (type == TPDVarType::vtNone && dataSet_->GetRecCount() > 0) type = dataSet_->GetValue(i).Type;
      if (field.Visible && type != TPDVarType::vtFloat && type != TPDVarType::vtFrac)
        band.GroupFields += ";" + GetFieldDefDisplayName(field);
    }
    new_ = true;
  }
  std::vector<std::string>& grouped = Lists.List(1).Lines;
  for (const std::string& name : SplitFieldList(band.GroupFields))
    if (FieldNamed(*dataSet_, name)) grouped.push_back(name);
  for (int i = 0; i < fields.Count(); ++i) {
    const TPDFieldDef& field = *fields.GetFieldDef(i);
    if (!field.Visible) continue;
    const std::string name = GetFieldDefDisplayName(field);
    if (std::find(grouped.begin(), grouped.end(), name) == grouped.end()) Lists.List(0).Lines.push_back(name);
  }
  SortLists();
  Lists.SelectFirst();
}

void TGroupingModel::SortLists() {
  for (int i = 0; i < 2; ++i) {
    TFieldListPair::TList& list = Lists.List(i);
    const std::string selected = list.Selected >= 0 ? list.Lines[static_cast<size_t>(list.Selected)] : std::string();
    std::sort(list.Lines.begin(), list.Lines.end());
    if (list.Selected >= 0)
      list.Selected = static_cast<int>(std::find(list.Lines.begin(), list.Lines.end(), selected) - list.Lines.begin());
  }
}

void TGroupingModel::Group() {
  Lists.Move(0);
  SortLists();
}
void TGroupingModel::Ungroup() {
  Lists.Move(1);
  SortLists();
}
void TGroupingModel::GroupAll() {
  Lists.MoveAll(0);
  SortLists();
}
void TGroupingModel::UngroupAll() {
  Lists.MoveAll(1);
  SortLists();
}

void TGroupingModel::Store() { band_->GroupFields = JoinFieldList(Lists.List(1).Lines); }

void TGroupingModel::Cancel() {
  if (new_) band_->GroupFields.clear();
}

TfmPDGroup::TfmPDGroup(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDGroup"));
  setMinimumSize(400, 270);
  lists_ = new TFieldListsPanel(Translate("Aggregate fields"), Translate("Grouped fields"), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lists_, 1);
  AddOkCancel(this, layout);
  const char* hints[4]{"add", "Add all", "Delete all", "delete"};
  void (TGroupingModel::*commands[4])(){&TGroupingModel::Ungroup, &TGroupingModel::UngroupAll,
                                        &TGroupingModel::GroupAll, &TGroupingModel::Group};
  for (int i = 0; i < 4; ++i) {
    lists_->Button(i)->setToolTip(QString::fromStdString(Translate(hints[i])));
    connect(lists_->Button(i), &QPushButton::clicked, this, [this, command = commands[i]] {
      if (!model_) return;
      (model_->*command)();
      lists_->Show(model_->Lists);
    });
  }
  connect(lists_->Left(), &QListWidget::itemDoubleClicked, this, [this] {
    model_->Group();
    lists_->Show(model_->Lists);
  });
  connect(lists_->Right(), &QListWidget::itemDoubleClicked, this, [this] {
    model_->Ungroup();
    lists_->Show(model_->Lists);
  });
  lists_->OnSelect = [this](int list, int row) {
    if (model_) model_->Lists.List(list).Selected = row;
  };
  lists_->OnDrop = [this](int from, int fromRow, int to, int toRow) {
    if (!model_) return;
    model_->Lists.Drop(from, fromRow, to, toRow);
    lists_->Show(model_->Lists);
  };
  resize(420, 300);
}

void TfmPDGroup::Bind(TGroupingModel* model) {
  model_ = model;
  setWindowTitle(QString::fromStdString(model->Caption));
  lists_->Show(model->Lists);
}

bool ShowGrouping(TGroupingModel& model) { return ShowToolForm<TfmPDGroup>(model); }

bool EditBandGroups(TUserDialogs& dialogs, TPDBand& band) {
  TGroupingModel model(band);
  if (!model.HasDataSet()) return false;
  if (!dialogs.RunModal(&ShowGrouping, model)) {
    model.Cancel();
    return false;
  }
  model.Store();
  return true;
}

}  // namespace vq
