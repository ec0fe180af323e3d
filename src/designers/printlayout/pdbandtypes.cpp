#include "designers/printlayout/pdbandtypes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdtrans.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

void CollectBandTypes(const TPDContainer& container, std::set<TPDBandType>& used) {
  container.ForEachObject(
      [&](TPDObject* object) {
        if (auto* band = dynamic_cast<TPDBand*>(object)) used.insert(band->BandType());
      },
      true);
}

}  // namespace

std::set<TPDBandType> GetUsedBandTypes(const TPDReport& report) {
  std::set<TPDBandType> used;
  if (const TPDDocument* page = report.CurrentDocument()) CollectBandTypes(*page, used);
  return used;
}

bool BandTypeAllowed(TPDBandType type, const TPDContainer* container,
                     const std::optional<std::set<TPDBandType>>& used) {
  const auto* parentBand = dynamic_cast<const TPDBand*>(container);
  const TPDBandType parent = parentBand ? parentBand->BandType() : btNone;
  if (parent == btNone && type <= btPageFooter) {
    std::set<TPDBandType> taken;
    if (used)
      taken = *used;
    else if (container && container->Report())
      taken = GetUsedBandTypes(*container->Report());
    return !taken.contains(type);
  }
  return (type == btMasterData && (parent == btMasterData || parent == btNone)) || type == btDetailData;
}

TBandTypesModel::TBandTypesModel(const TPDContainer* container) {
  for (int value = btReportTitle; value <= btMasterData; ++value) {
    const auto type = static_cast<TPDBandType>(value);
    const bool enabled = BandTypeAllowed(type, container);
    entries_.push_back({type, Translate(TPDBand::BandTypeTitle(type)), enabled});
    if (enabled && chosen_ == btNone) chosen_ = type;
  }
}

void TBandTypesModel::Choose(TPDBandType type) {
  for (const TEntry& entry : entries_)
    if (entry.Type == type && entry.Enabled) chosen_ = type;
}

TfmPDBandTypes::TfmPDBandTypes(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDBandTypes"));
  setWindowTitle(QString::fromStdString(Translate("Band types")));
  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel1_, 1);
  layout->addLayout(buttons);
}

void TfmPDBandTypes::Bind(TBandTypesModel* model) {
  model_ = model;
  for (QRadioButton* button : buttons_) delete button;
  buttons_.clear();
  for (const TBandTypesModel::TEntry& entry : model->Entries()) {
    auto* button = new QRadioButton(QString::fromStdString(entry.Caption), panel1_);
    const int height = button->sizeHint().height();
    button->setGeometry((entry.Type / 3) * 150 + 4, (entry.Type % 3) * (height + 1) + 4, 130, height);
    button->setEnabled(entry.Enabled);
    button->setChecked(entry.Type == model->Chosen());
    connect(button, &QRadioButton::clicked, this, [this, type = entry.Type] { model_->Choose(type); });
    button->setProperty("bandType", int(entry.Type));
    button->installEventFilter(this);
    buttons_.push_back(button);
  }
  panel1_->setMinimumSize(290, 78);
  resize(310, 114 + 40);
}

bool TfmPDBandTypes::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QRadioButton*>(watched);
  if (event->type() == QEvent::MouseButtonDblClick && button && button->isEnabled() && model_) {
    model_->Choose(static_cast<TPDBandType>(button->property("bandType").toInt()));
    accept();
    return true;
  }
  return TToolForm::eventFilter(watched, event);
}

TPDBandType TfmPDBandTypes::ChooseBandType(TUserDialogs& dialogs, const TPDContainer* container) {
  TBandTypesModel model(container);
  if (!dialogs.RunModal(&ShowBandTypes, model)) return btNone;
  return model.Chosen();
}

bool ShowBandTypes(TBandTypesModel& model) { return ShowToolForm<TfmPDBandTypes>(model); }

// --- sort keys

std::string StripDescSuffix(const std::string& key, bool* had) {
  const std::string trimmed = TrimRight(key);
  const bool descending = trimmed.size() > 5 && SameText(std::string_view(trimmed).substr(trimmed.size() - 5), " desc");
  if (had) *had = descending;
  return descending ? TrimRight(trimmed.substr(0, trimmed.size() - 5)) : trimmed;
}

TSortKeysModel::TSortKeysModel(TPDBand& band) : band_(&band) {
  TPDReport* report = band.Report();
  if (!report || !report->DataSource()) return;
  if (!report->DataSource()->Prepared()) report->DataSource()->Prepare();
  dataSet_ = band.GetDataSet();
  if (!dataSet_) return;
  band.SortKeys = ListToUser(&band, band.SortKeys);
  const TPDFieldDefs& fields = *dataSet_->FieldDefs();
  auto known = [&](const std::string& key) { return fields.IndexOfField(key) >= 0 || fields.IndexOfCaption(key) >= 0; };
  std::vector<std::string>& selected = Lists.List(0).Lines;
  for (const std::string& key : SplitFieldList(band.SortKeys))
    if (known(key)) selected.push_back(key);
  for (int i = 0; i < fields.Count(); ++i) {
    const TPDFieldDef& field = *fields.GetFieldDef(i);
    if (!field.Visible) continue;
    const std::string name = GetFieldDefDisplayName(field);
    bool shown = false;
    for (const std::string& key : selected) shown = shown || SameText(key, name);
    if (!shown) Lists.List(1).Lines.push_back(name);
  }
  Lists.SelectFirst();
}

bool TSortKeysModel::Descent() const {
  const TFieldListPair::TList& keys = Lists.List(0);
  if (keys.Selected < 0) return false;
  // The same trailing suffix SetDescent adds and strips, so the box and the key agree.
  bool descending = false;
  StripDescSuffix(keys.Lines[static_cast<size_t>(keys.Selected)], &descending);
  return descending;
}

void TSortKeysModel::SetDescent(bool descending) {
  TFieldListPair::TList& keys = Lists.List(0);
  if (keys.Selected < 0) return;
  std::string& key = keys.Lines[static_cast<size_t>(keys.Selected)];
  // Only a trailing " desc" is the flag: a field name may hold spaces itself.
  key = StripDescSuffix(key) + (descending ? " desc" : "");
}

std::string TSortKeysModel::Caption() const { return ToolCaption("Sort keys", band_->Name()); }

void TSortKeysModel::Store() { band_->SortKeys = JoinFieldList(Lists.List(0).Lines); }

TfmPDSort::TfmPDSort(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDSort"));
  setWindowTitle(QString::fromStdString(Translate("Sort keys")));
  lists_ = new TFieldListsPanel(Translate("Selected fields"), Translate("Available fields"), this);
  chkDescent_ = new QCheckBox(QString::fromStdString(Translate("Descent")), this);
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkDescent_);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lists_, 1);
  layout->addLayout(buttons);
  resize(420, 300);
  // "<" takes an available field, ">" gives a key back.
  auto command = [this](std::function<void(TFieldListPair&)> run) {
    return [this, run] {
      if (!model_) return;
      run(model_->Lists);
      Refresh();
    };
  };
  connect(lists_->Button(0), &QPushButton::clicked, this, command([](TFieldListPair& p) { p.Move(1); }));
  connect(lists_->Button(1), &QPushButton::clicked, this, command([](TFieldListPair& p) { p.MoveAll(1); }));
  connect(lists_->Button(2), &QPushButton::clicked, this, command([](TFieldListPair& p) { p.MoveAll(0); }));
  connect(lists_->Button(3), &QPushButton::clicked, this, command([](TFieldListPair& p) { p.Move(0); }));
  connect(lists_->Right(), &QListWidget::itemDoubleClicked, this, command([](TFieldListPair& p) { p.Move(1); }));
  connect(lists_->Left(), &QListWidget::itemDoubleClicked, this, command([](TFieldListPair& p) { p.Move(0); }));
  lists_->OnSelect = [this](int list, int row) {
    if (!model_) return;
    model_->Lists.List(list).Selected = row;
    Refresh();
  };
  lists_->OnDrop = [this](int from, int fromRow, int to, int toRow) {
    if (!model_) return;
    model_->Lists.Drop(from, fromRow, to, toRow);
    Refresh();
  };
  connect(chkDescent_, &QCheckBox::clicked, this, [this](bool checked) {
    if (!model_) return;
    model_->SetDescent(checked);
    Refresh();
  });
}

void TfmPDSort::Bind(TSortKeysModel* model) {
  model_ = model;
  setWindowTitle(QString::fromStdString(model->Caption()));
  Refresh();
}

void TfmPDSort::Refresh() {
  lists_->Show(model_->Lists);
  chkDescent_->setChecked(model_->Descent());
  const TFieldListPair& lists = model_->Lists;
  lists_->Button(0)->setEnabled(lists.List(1).Selected >= 0);
  lists_->Button(3)->setEnabled(!lists.List(0).Lines.empty());
}

bool ShowSortKeys(TSortKeysModel& model) { return ShowToolForm<TfmPDSort>(model); }

bool TfmPDSort::EditSortKeys(TUserDialogs& dialogs, TPDBand& band) {
  TSortKeysModel model(band);
  if (!model.HasDataSet()) return false;
  if (!dialogs.RunModal(&ShowSortKeys, model)) return false;
  model.Store();
  return true;
}

}  // namespace vq
