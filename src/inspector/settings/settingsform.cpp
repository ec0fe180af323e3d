#include "inspector/settings/settingsform.h"

#include <QHBoxLayout>
#include <QPushButton>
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
  // The item's own captions and bands, every band expanded.
  if (item.GetFormOptions() & foOwnAliases) {
    inspector_->Aliases().SetAsText(item.GetAliasesText());
    for (int i = 0; i < inspector_->Aliases().BandCount(); ++i) inspector_->Aliases().Band(i).Behavior = bbAutoExpand;
  }
  inspector_->SetInspectedObject(&item);

  auto* layout = new QVBoxLayout(this);
  view_ = new tvqObjectInspector(*inspector_, this);
  view_->setObjectName("oiInsp");
  layout->addWidget(view_, 1);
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
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (model_.Ok()) accept();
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

}  // namespace vq
