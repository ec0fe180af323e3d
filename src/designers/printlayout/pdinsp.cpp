#include "designers/printlayout/pdinsp.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text/localize.h"
#include "designers/printlayout/pdmemoedit.h"
#include "designers/printlayout/pdpropeditors.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propaliases.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "print/pdview.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int kCursorMemo = 5;
constexpr int kCursorBand = 6;

uint32_t PrefixColor(const std::string& prefix) {
  if (prefix == "DataSet") return 0x808000;
  if (prefix == "Field") return 0x008000;
  if (prefix == "CalcField") return 0xFF0000;
  if (prefix == "Predef") return 0xFF00FF;
  return 0x0000FF;
}

// The band whose fields a band or memo lists.
TPDBand* ListedBand(TObject* object) {
  if (auto* band = ObjectAs<TPDBand>(object)) return band;
  if (auto* memo = ObjectAs<TPDMemo>(object)) return memo->Band();
  return nullptr;
}

}  // namespace

TObjInspModel::TObjInspModel(TvqInspectorModel& grid) : grid_(grid) {
  grid_.AlwaysRebuildRows = true;
  grid_.OnShowProperty = [this](const std::string& propName, TObject*, bool& allow) {
    auto* object = ObjectAs<TPDObject>(inspected_);
    allow = inspected_ != nullptr && (object == nullptr || object->IsPropertyVisible(UpperCase(propName)));
  };
  grid_.OnPropertyChanging = [this](TvqPropertyEditor* editor, TvqModifiedMode&, bool) {
    changingProp_ = editor ? editor->Name() : std::string();
  };
  grid_.OnPropertyChanged = [this](TvqModifiedMode) {
    if (OnValueChanged) OnValueChanged(inspected_);
    if (SameText(changingProp_, "DataSetName")) RebuildAssistant();
  };
}

void TObjInspModel::Inspect(TObject* object) {
  if (object != inspected_) {
    inspected_ = object;
    grid_.SetInspectedObject(object);
  }
  if (!showAll_) SetListMode(ListedBand(object) != nullptr ? lmFields : lmDataSets);
  RebuildAssistant();
}

void TObjInspModel::SetPage(TPDDocument* page) {
  if (page == page_) return;
  page_ = page;
  Inspect(page);
  if (OnRefresh) OnRefresh(true);
}

void TObjInspModel::FocusProperty(const std::string& propName) {
  if (!propName.empty()) grid_.FocusProperty(propName);
}

void TObjInspModel::Refresh(bool rebuild) {
  if (OnRefresh)
    OnRefresh(rebuild);
  else
    grid_.RefreshRows(rebuild);
}

void TObjInspModel::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  grid_.ReadOnly = readOnly;
}

void TObjInspModel::SetDatasetMode(bool datasetMode) {
  if (datasetMode == datasetMode_) return;
  datasetMode_ = datasetMode;
  pick_.clear();
  pickIsDataSet_ = false;
}

void TObjInspModel::SetCursor(int cursor) {
  if (view_) view_->UserCursor = cursor;
  if (OnCreationModeChanged) OnCreationModeChanged();
}

void TObjInspModel::SetPick(const std::string& text) {
  pick_ = text;
  if (text.empty()) pickIsDataSet_ = false;
  SetCursor(pickIsDataSet_ ? kCursorBand : !text.empty() ? kCursorMemo : 0);
}

void TObjInspModel::SetListMode(int mode) {
  if (mode == listMode_) return;
  const auto fieldsOrVariables = [](int m) { return m == lmFields || m == lmVariables; };
  if (fieldsOrVariables(mode) && fieldsOrVariables(listMode_)) return;
  pick_.clear();
  pickIsDataSet_ = false;
  if (view_) view_->UserCursor = 0;
  static const TListButton buttons[] = {lbNone, lbDataSets, lbFields, lbVariables};
  static const char* const titles[] = {"", "Datasets", "Dataset Fields", "Variables"};
  const int index = mode >= lmNone && mode <= lmVariables ? mode : lmNone;
  button_ = buttons[index];
  showAll_ = false;
  listMode_ = mode;
  title_ = *titles[index] ? Translate(titles[index]) : std::string();
  RebuildAssistant();
}

void TObjInspModel::EditMode() {
  if (view_) view_->SetPointCreate(false);
  pick_.clear();
  pickIsDataSet_ = false;
  if (view_) view_->UserCursor = 0;
}

void TObjInspModel::DataSetList() { SetListMode(lmDataSets); }

void TObjInspModel::FieldsList() {
  listMode_ = lmNone;
  SetListMode(lmFields);
}

void TObjInspModel::VariablesList() {
  listMode_ = lmNone;
  SetListMode(lmVariables);
}

void TObjInspModel::ToggleShowAll() {
  if (showAll_) {
    listMode_ = lmNone;
    SetListMode(ObjectAs<TPDDocument>(inspected_) != nullptr ? lmDataSets : lmFields);
    return;
  }
  showAll_ = true;
  listMode_ = lmNone;
  button_ = lbShowAll;
  title_ = Translate("Full list");
  RebuildAssistant();
}

void TObjInspModel::RebuildAssistant() {
  entries_.clear();
  if (inspected_ == nullptr) return;
  TPDReport* report = InspectedReport(inspected_);
  TPDDataSource* source = report ? report->DataSource() : nullptr;
  if (source != nullptr && !source->Prepared()) source->Prepare();

  std::vector<TAssistantEntry> keys;
  const auto add = [&](const std::string& key, TObject* object) { keys.push_back({key, {}, 0, object}); };
  if (source != nullptr && (listMode_ == lmDataSets || showAll_))
    for (int i = 0; i < source->GetDataSetCount(); ++i)
      if (TPDDataSet* dataSet = source->GetDataSet(i)) add("DataSet_" + GetDataSetDisplayName(*dataSet), dataSet);
  if (listMode_ == lmFields || showAll_) {
    TPDBand* band = ListedBand(inspected_);
    if (TPDDataSet* dataSet = band ? band->GetDataSet() : nullptr) {
      TPDFieldDefs* fields = dataSet->FieldDefs();
      for (int i = 0; i < fields->GetCount(); ++i)
        if (TPDFieldDef* field = fields->GetFieldDef(i); field->Visible)
          add("Field_" + GetFieldDefDisplayName(*field), field);
      TPDFieldDefs* calc = band->CalcFields();
      for (int i = 0; i < calc->GetCount(); ++i)
        add("CalcField_" + calc->GetFieldDef(i)->Caption, calc->GetFieldDef(i));
    }
  }
  if (listMode_ == lmVariables || showAll_) {
    TPDVariables& predefined = GlobalVariables();
    for (int i = 0; i < predefined.Count(); ++i)
      add("Predef_" + predefined.Variable(i)->UserName, predefined.Variable(i));
    if (TPDVariables* own = page_ ? page_->IVars() : report ? report->IVars() : nullptr)
      for (int i = 0; i < own->Count(); ++i) add("Var_" + own->Variable(i)->UserName, own->Variable(i));
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const TAssistantEntry& a, const TAssistantEntry& b) { return CompareText(a.Key, b.Key) < 0; });
  for (TAssistantEntry& entry : keys) {
    const size_t cut = entry.Key.find('_');
    entry.Caption = entry.Key.substr(cut + 1);
    entry.Color = PrefixColor(entry.Key.substr(0, cut));
  }
  entries_ = std::move(keys);
}

void TObjInspModel::PickEntry(int index) {
  if (index < 0 || index >= int(entries_.size())) return;
  const TAssistantEntry& entry = entries_[size_t(index)];
  auto* dataSet = ObjectAs<TPDDataSet>(entry.Object);
  auto* field = ObjectAs<TPDFieldDef>(entry.Object);
  pickIsDataSet_ = dataSet != nullptr;
  pick_ = field ? field->FieldName() : dataSet ? dataSet->Name() : entry.Caption;
  if (view_) view_->SetPointCreate(true);
  SetCursor(pickIsDataSet_ ? kCursorBand : kCursorMemo);
  help_ = field ? field->UserName() + ": " + field->Desc : std::string();
}

void LoadLayoutAliases(TvqAliases& aliases) {
  LoadGlobalAliases(aliases);
  // The layout's own lists under the names the designer's commands give them.
  static const struct {
    const char *Name, *Caption;
  } kCaptions[] = {{"DataSetName", "DataSet name"},    {"SortKeys", "Sort keys"},
                   {"GroupFields", "Group"},           {"IVars", "Variables"},
                   {"UnionTables", "Union Tables"},    {"RepParams", "Parameters"},
                   {"CalcFields", "Computable fields"}};
  aliases.BeginUpdate();
  for (const auto& c : kCaptions)
    if (TvqPropItem* item = aliases.FindProp(c.Name); item == nullptr || item->Caption.empty())
      aliases.AddProperty(nullptr, c.Name, true, true, {aoEnabled, aoVisible}, "", c.Caption);
  aliases.EndUpdate();
}

// --- the panel

TObjInsp::TObjInsp(TUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      grid_(std::make_unique<TvqInspectorModel>(dialogs)),
      model_(std::make_unique<TObjInspModel>(*grid_)) {
  setWindowTitle(QString::fromStdString(Translate("Object Inspector")));
  LoadLayoutAliases(grid_->Aliases());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pcTabs_ = new QTabWidget(this);
  layout->addWidget(pcTabs_);

  view_ = new tvqObjectInspector(*grid_);
  pcTabs_->addTab(view_, QString::fromStdString(Translate("Properties")));

  auto* assistant = new QWidget;
  auto* column = new QVBoxLayout(assistant);
  column->setContentsMargins(0, 0, 0, 0);
  auto* toolBar = new QToolBar(QString::fromStdString(Translate("Objects")));
  const auto button = [&](const char* caption, const char* hint, bool checkable) {
    auto* b = new QToolButton;
    b->setText(QString::fromStdString(Translate(caption)));
    b->setToolTip(QString::fromStdString(Translate(hint)));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    toolBar->addWidget(b);
    return b;
  };
  tbtnArrow_ = button("Edit mode", "Edit mode", false);
  tbtnMemo_ = button("Fields list", "Fields list", true);
  tbtnBand_ = button("Dataset list", "Datasets list", true);
  tbtnIVar_ = button("Global Variables", "Global Variables", true);
  tbtnShowAll_ = button("Show All", "Show All", true);
  column->addWidget(toolBar);
  lblCaption_ = new QLabel;
  lblCaption_->setAlignment(Qt::AlignCenter);
  lblCaption_->setStyleSheet("color: blue; font-style: italic;");
  column->addWidget(lblCaption_);
  auto* scroll = new QScrollArea;
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  fieldsPanel_ = new QWidget;
  scroll->setWidget(fieldsPanel_);
  column->addWidget(scroll, 1);
  lblInspHelp_ = new QLabel;
  lblInspHelp_->setWordWrap(true);
  column->addWidget(lblInspHelp_);
  pcTabs_->addTab(assistant, QString::fromStdString(Translate("Assistant")));
  pcTabs_->setCurrentIndex(1);

  const auto run = [this](void (TObjInspModel::*command)()) {
    (model_.get()->*command)();
    ShowAssistant();
  };
  connect(tbtnArrow_, &QToolButton::clicked, this, [=] { run(&TObjInspModel::EditMode); });
  connect(tbtnMemo_, &QToolButton::clicked, this, [=] { run(&TObjInspModel::FieldsList); });
  connect(tbtnBand_, &QToolButton::clicked, this, [=] { run(&TObjInspModel::DataSetList); });
  connect(tbtnIVar_, &QToolButton::clicked, this, [=] { run(&TObjInspModel::VariablesList); });
  connect(tbtnShowAll_, &QToolButton::clicked, this, [=] { run(&TObjInspModel::ToggleShowAll); });
  model_->OnRefresh = [this](bool rebuild) { Refresh(rebuild); };
  ShowAssistant();
}

TObjInsp::~TObjInsp() {
  grid_->SetInspectedObjects({});
  // The view's item model refers to the grid: it goes while the grid lives,
  // not with the child widgets after the members.
  delete view_;
}

void TObjInsp::Refresh(bool rebuild) {
  grid_->RefreshRows(rebuild);
  ShowAssistant();
  setVisible(true);
  raise();
}

void TObjInsp::EditPropertyByName(const std::string& propName) {
  pcTabs_->setCurrentIndex(0);
  try {
    if (!grid_->FocusProperty(propName)) return;
    grid_->ButtonClick(grid_->FocusedRow(), 0);
  } catch (const Exception&) {
    // A refused or cancelled edit leaves the layout as it was.
  }
}

void TObjInsp::ShowAssistant() {
  const bool enabled = model_->ListCommandsEnabled();
  for (QToolButton* b : {tbtnMemo_, tbtnBand_, tbtnIVar_, tbtnShowAll_}) b->setEnabled(enabled);
  tbtnBand_->setChecked(model_->CheckedButton() == TObjInspModel::lbDataSets);
  tbtnMemo_->setChecked(model_->CheckedButton() == TObjInspModel::lbFields);
  tbtnIVar_->setChecked(model_->CheckedButton() == TObjInspModel::lbVariables);
  tbtnShowAll_->setChecked(model_->CheckedButton() == TObjInspModel::lbShowAll);
  lblCaption_->setText(QString::fromStdString(model_->Title()));
  lblInspHelp_->setText(QString::fromStdString(model_->HelpLine()));
  ShowButtons();
}

void TObjInsp::ShowButtons() {
  // Hidden at once: the old buttons go only when the event loop runs again.
  for (QToolButton* b : buttons_) {
    b->hide();
    b->deleteLater();
  }
  buttons_.clear();
  const auto& entries = model_->Entries();
  fieldsPanel_->setMinimumHeight(26 * int(entries.size() + 1) + 25);
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* b = new QToolButton(fieldsPanel_);
    b->setAutoRaise(true);
    b->setText(QString::fromStdString(entries[i].Caption));
    const uint32_t c = entries[i].Color;
    b->setStyleSheet(QString("color: #%1%2%3; text-align: left;")
                         .arg(c & 0xFF, 2, 16, QChar('0'))
                         .arg((c >> 8) & 0xFF, 2, 16, QChar('0'))
                         .arg((c >> 16) & 0xFF, 2, 16, QChar('0')));
    b->setGeometry(0, 26 * int(i + 1), fieldsPanel_->width(), 25);
    b->show();
    connect(b, &QToolButton::clicked, this, [this, i] {
      model_->PickEntry(int(i));
      lblInspHelp_->setText(QString::fromStdString(model_->HelpLine()));
    });
    buttons_.push_back(b);
  }
}

void TObjInsp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (QToolButton* b : buttons_) b->resize(fieldsPanel_->width(), 25);
}

}  // namespace vq
