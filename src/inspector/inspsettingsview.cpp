#include "inspector/inspsettingsview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/localize.h"
#include "inspector/inspsettings.h"

namespace vq {

namespace {
QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

TfmInspectorSettings::TfmInspectorSettings(TvqInspectorSettingsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setWindowTitle(Tr("Inspector Settings"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  text_ = new QTreeWidget;
  text_->setHeaderLabels({Tr("System Name"), Tr("Caption"), Tr("Description")});
  pages_->addTab(text_, Tr("Text Options"));
  connect(text_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (loading_ || column == 0) return;
    const bool group = item->parent() == nullptr;
    model_.SetText(group, item->text(0).toStdString(),
                   column == 1 ? TvqInspectorSettingsModel::colCaption : TvqInspectorSettingsModel::colDescription,
                   item->text(column).toStdString());
    // The item that changed is still inside its own setData: rebuild after it returns.
    QMetaObject::invokeMethod(
        this, [this] { Reload(); }, Qt::QueuedConnection);
  });

  auto* rightsPage = new QWidget;
  auto* rightsLayout = new QHBoxLayout(rightsPage);
  auto* groupsBox = new QGroupBox(Tr("Groups"));
  auto* groupsLayout = new QVBoxLayout(groupsBox);
  groups_ = new QListWidget;
  groupsLayout->addWidget(groups_);
  auto* options = new QGroupBox(Tr("Group Options"));
  auto* optionsLayout = new QVBoxLayout(options);
  editable_ = new QCheckBox(Tr("Editable"));
  viewable_ = new QCheckBox(Tr("Viewable"));
  optionsLayout->addWidget(editable_);
  optionsLayout->addWidget(viewable_);
  groupsLayout->addWidget(options);
  rightsLayout->addWidget(groupsBox);
  rights_ = new QTreeWidget;
  rights_->setHeaderLabels({Tr("Caption"), Tr("Editable"), Tr("Viewable")});
  rightsLayout->addWidget(rights_, 1);
  pages_->addTab(rightsPage, Tr("Access Rights"));
  connect(groups_, &QListWidget::currentRowChanged, this, [this] { LoadRights(); });
  auto groupOption = [this](TvqAliasOption option) {
    return [this, option](bool on) {
      if (loading_ || !groups_->currentItem()) return;
      model_.SetOption(true, groups_->currentItem()->data(Qt::UserRole).toString().toStdString(), option, on);
      LoadRights();
    };
  };
  connect(editable_, &QCheckBox::toggled, this, groupOption(aoEnabled));
  connect(viewable_, &QCheckBox::toggled, this, groupOption(aoVisible));
  connect(rights_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (loading_ || column == 0) return;
    model_.SetOption(false, item->data(0, Qt::UserRole).toString().toStdString(), column == 1 ? aoEnabled : aoVisible,
                     item->checkState(column) == Qt::Checked);
    QMetaObject::invokeMethod(
        this, [this] { LoadRights(); }, Qt::QueuedConnection);
  });
  Reload();
}

void TfmInspectorSettings::Reload() {
  loading_ = true;
  text_->clear();
  QTreeWidgetItem* group = nullptr;
  for (const auto& row : model_.TextRows()) {
    auto* item = row.Group ? new QTreeWidgetItem(text_) : new QTreeWidgetItem(group);
    if (row.Group) group = item;
    item->setText(0, Q(row.Name));
    item->setText(1, Q(row.Caption));
    item->setText(2, Q(row.Description));
    for (int c = 1; c <= 2; ++c) {
      const auto column = c == 1 ? TvqInspectorSettingsModel::colCaption : TvqInspectorSettingsModel::colDescription;
      QFont font = item->font(c);
      font.setBold(model_.Differs(row.Group, row.Name, column));
      item->setFont(c, font);
      if (model_.CanEdit(row.Name, column)) item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
  }
  text_->expandAll();
  const QString selected = groups_->currentItem() ? groups_->currentItem()->data(Qt::UserRole).toString() : QString();
  groups_->clear();
  const TvqAliases& edited = model_.Edited();
  std::vector<std::string> seen;
  for (int p = 0; p < edited.PropertyCount(); ++p) {
    const TvqBandItem* band = edited.FindBand(edited.Property(p).Band);
    if (!band || std::find_if(seen.begin(), seen.end(),
                              [&](const std::string& s) { return SameText(s, band->Name); }) != seen.end())
      continue;
    seen.push_back(band->Name);
    auto* item = new QListWidgetItem(Q(band->Caption.empty() ? band->Name : band->Caption), groups_);
    item->setData(Qt::UserRole, Q(band->Name));
    if (Q(band->Name) == selected || (selected.isEmpty() && groups_->count() == 1)) groups_->setCurrentItem(item);
  }
  loading_ = false;
  LoadRights();
}

void TfmInspectorSettings::LoadRights() {
  loading_ = true;
  rights_->clear();
  const TvqAliases& edited = model_.Edited();
  const std::string name =
      groups_->currentItem() ? groups_->currentItem()->data(Qt::UserRole).toString().toStdString() : std::string();
  const TvqBandItem* band = edited.FindBand(name);
  editable_->setChecked(band && band->Enabled());
  viewable_->setChecked(band && band->Visible());
  for (int p = 0; band && p < edited.PropertyCount(); ++p) {
    const TvqPropItem& prop = edited.Property(p);
    if (!SameText(prop.Band, band->Name)) continue;
    auto* item = new QTreeWidgetItem(rights_);
    item->setText(0, Q(prop.Caption.empty() ? prop.Name : prop.Caption));
    item->setData(0, Qt::UserRole, Q(prop.Name));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(1, prop.Enabled() ? Qt::Checked : Qt::Unchecked);
    item->setCheckState(2, prop.Visible() ? Qt::Checked : Qt::Unchecked);
  }
  loading_ = false;
}

}  // namespace vq
