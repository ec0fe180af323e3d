#include "inspector/settings/settingsform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/settings/settingsitem.h"

namespace vq {

TfmSettingsForm::TfmSettingsForm(TSettingsFormModel& model, QWidget* parent)
    : QDialog(parent), model_(model), inspector_(std::make_unique<TvqInspectorModel>(model.Dialogs())) {
  setObjectName("fmSettingsForm");
  setWindowTitle(QString::fromStdString(model.Caption()));
  TSettingsItem& item = model.Item();
  if (item.GetFormOptions() & foSizeable) setWindowFlag(Qt::Tool);
  inspector_->NoBandRows = (item.GetFormOptions() & foNoBands) != 0;
  inspector_->OnShowProperty = [&item](const std::string& name, TObject*, bool& allow) {
    item.ShowProperty(name, allow);
  };
  inspector_->OnEditProperty = [&item](const std::string& name, TObject*, bool& allow) {
    item.EditProperty(name, allow);
  };
  inspector_->OnAllowEmptyProperty = [&item](const std::string& name, TObject*, bool& allow) {
    item.AllowEmptyProperty(name, allow);
  };
  inspector_->OnPropertyChanged = [this](TvqModifiedMode) { UpdateOk(); };
  // The captions and bands from the dictionary and the item, every band expanded.
  inspector_->Aliases().SetAsText(SettingsAliasesText(item));
  for (int i = 0; i < inspector_->Aliases().BandCount(); ++i) inspector_->Aliases().Band(i).Behavior = bbAutoExpand;
  inspector_->SetInspectedObject(&item);

  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName("splInsp");
  view_ = new tvqObjectInspector(*inspector_, split);
  view_->setObjectName("oiInsp");
  // The caption and help text of the focused row.
  help_ = new QLabel(split);
  help_->setObjectName("lblInspHelp");
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  help_->setAutoFillBackground(true);
  help_->setBackgroundRole(QPalette::ToolTipBase);
  help_->setForegroundRole(QPalette::ToolTipText);
  split->addWidget(view_);
  split->addWidget(help_);
  split->setStretchFactor(0, 1);
  layout->addWidget(split, 1);
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowHelp(); });
  auto* buttons = new QWidget(this);
  buttons->setObjectName("pnlButtons");
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(4, 6, 4, 6);
  // The item's actions with a caption get a button, in their order.
  for (const std::string& name : item.ActionNames()) {
    const std::string caption = item.GetActionCaption(name);
    if (caption.empty()) continue;
    auto* button = new QPushButton(QString::fromStdString(Translate(caption)), buttons);
    button->setObjectName(QString::fromStdString("act" + name));
    connect(button, &QPushButton::clicked, this, [&item, name] { item.RunAction(name); });
    row->addWidget(button);
  }
  row->addStretch(1);
  ok_ = new QPushButton(QString::fromStdString(Translate("&Ok")), buttons);
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), buttons);
  cancel->setObjectName("btnCancel");
  row->addWidget(ok_);
  row->addWidget(cancel);
  layout->addWidget(buttons);
  // OK runs the item's "Okay" and then its Apply: a refusal of either
  // keeps the dialog open with its message shown.
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (model_.Ok() && model_.Accept()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  model_.OnCloseRequested = [this](bool ok) { ok ? accept() : reject(); };
  UpdateOk();
}

TfmSettingsForm::~TfmSettingsForm() {
  model_.OnCloseRequested = nullptr;
  // The children outlive the members; the view would reach its freed model.
  delete view_;
}

TfmSettingsFormVQ::TfmSettingsFormVQ(TSettingsFormModel& model, QWidget* parent) : TfmSettingsForm(model, parent) {
  setObjectName("fmSettingsFormVQ");
}

void TfmSettingsForm::UpdateOk() { ok_->setEnabled(model_.OkEnabled()); }

void TfmSettingsForm::ShowHelp() { help_->setText(QString::fromStdString(inspector_->HelpText())); }

QString TfmSettingsForm::HelpText() const { return help_->text(); }

void TfmSettingsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The captions take half of the inspector's width.
  view_->header()->resizeSection(0, view_->viewport()->width() / 2);
  ShowHelp();
}

}  // namespace vq
