#include "inspector/settings/inspsettingsview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/settings/inspsettings.h"
#include "inspector/settings/inspsettingsctl.h"
#include "ui/languageevent.h"
#include "ui/qtext.h"

namespace vq {

TfmInspectorSettings::TfmInspectorSettings(TvqInspectorSettingsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  Build();
}

TfmInspectorSettings::TfmInspectorSettings(TvqInspectorSettingsController& controller, QWidget* parent)
    : QWidget(parent), model_(controller.Model()), controller_(&controller) {
  Build();
  // A changed language or role collection refills the combos, keeping their choices.
  controller.OnSelectorsChanged = [this] {
    loading_ = true;
    FillSelectors();
    loading_ = false;
  };
}

TfmInspectorSettings::~TfmInspectorSettings() {
  if (controller_) controller_->OnSelectorsChanged = nullptr;
}

void TfmInspectorSettings::Build() {
  setWindowTitle(Tr("Inspector Settings"));
  auto* layout = new QVBoxLayout(this);
  if (controller_) BuildToolBar();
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
      SetOption(true, groups_->currentItem()->data(Qt::UserRole).toString().toStdString(), option, on);
      LoadRights();
    };
  };
  connect(editable_, &QCheckBox::toggled, this, groupOption(aoEnabled));
  connect(viewable_, &QCheckBox::toggled, this, groupOption(aoVisible));
  connect(rights_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (loading_ || column == 0) return;
    SetOption(false, item->data(0, Qt::UserRole).toString().toStdString(), column == 1 ? aoEnabled : aoVisible,
              item->checkState(column) == Qt::Checked);
    QMetaObject::invokeMethod(
        this, [this] { LoadRights(); }, Qt::QueuedConnection);
  });
  if (controller_) {
    status_ = new QLabel(this);
    layout->addWidget(status_);
    connect(text_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      const bool property = item && item->parent();
      status_->setText(property ? Q(controller_->StatusText(item->text(0).toStdString())) : QString());
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
      if (loading_) return;
      const auto page = index == 0 ? TvqInspectorSettingsController::pgText : TvqInspectorSettingsController::pgRights;
      if (!controller_->SetPage(page)) {
        loading_ = true;
        pages_->setCurrentIndex(controller_->Page() == TvqInspectorSettingsController::pgText ? 0 : 1);
        loading_ = false;
      }
      Reload();
    });
  }
  Reload();
}

void TfmInspectorSettings::BuildToolBar() {
  auto* bar = new QToolBar(Tr("Toolbar"), this);
  layout()->addWidget(bar);
  previous_ = bar->addAction(Tr("Previous Level"), this, [this] {
    controller_->PreviousLevel();
    Reload();
  });
  next_ = bar->addAction(Tr("Next Level"), this, [this] {
    controller_->NextLevel();
    Reload();
  });
  save_ = bar->addAction(Tr("&Save"), this, [this] {
    controller_->Save();
    Reload();
  });
  save_->setToolTip(Tr("Save changes"));
  undo_ = bar->addAction(Tr("&Undo"), this, [this] {
    controller_->Undo();
    Reload();
  });
  undo_->setToolTip(Tr("Undo changes"));
  bar->addSeparator();
  auto selector = [&](const char* caption, const char* hint) {
    bar->addWidget(new QLabel(Tr(caption) + " "));
    auto* combo = new QComboBox;
    combo->setToolTip(Tr(hint));
    bar->addWidget(combo);
    return combo;
  };
  languages_ = selector("Language", "Choose Language");
  types_ = selector("Object Type", "Choose Object Type");
  roles_ = selector("Role", "Choose Role");
  // A cancelled save prompt puts the selector back on the level shown.
  auto onChoice = [this](QComboBox* combo, bool (TvqInspectorSettingsController::*set)(std::int32_t)) {
    connect(combo, &QComboBox::activated, this, [this, combo, set](int index) {
      if (loading_) return;
      (controller_->*set)(combo->itemData(index).toInt());
      Reload();
    });
  };
  onChoice(languages_, &TvqInspectorSettingsController::SetLanguage);
  onChoice(types_, &TvqInspectorSettingsController::SetObjectType);
  onChoice(roles_, &TvqInspectorSettingsController::SetRole);
}

Hook<QImage(const std::string& name)> ObjectTypeImageHook{[](const std::string&) { return QImage(); }};

bool TfmInspectorSettings::event(QEvent* event) {
  // The interface language changed: the selectors, the settings and the status are loaded again.
  if (event->type() == kLanguageChangedEvent && controller_) {
    controller_->FillSelectors();
    controller_->LoadSettings();
    Reload();
    if (QTreeWidgetItem* item = text_->currentItem(); item && item->parent())
      status_->setText(Q(controller_->StatusText(item->text(0).toStdString())));
    return true;
  }
  return QWidget::event(event);
}

void TfmInspectorSettings::FillSelectors() {
  auto fill = [](QComboBox* combo, const std::vector<TvqInspectorSettingsController::TChoice>& choices,
                 std::int32_t current) {
    combo->clear();
    for (const auto& choice : choices) {
      QIcon icon;
      if (!choice.ImageName.empty())
        if (const QImage image = ObjectTypeImageHook(choice.ImageName); !image.isNull())
          icon = QIcon(QPixmap::fromImage(image));
      combo->addItem(icon, Q(choice.Caption), choice.Ident);
      if (choice.Ident == current) combo->setCurrentIndex(combo->count() - 1);
    }
  };
  fill(languages_, controller_->Languages(), controller_->Language());
  fill(types_, controller_->ObjectTypes(), controller_->ObjectType());
  fill(roles_, controller_->Roles(), controller_->Role());
  roles_->setEnabled(controller_->Page() == TvqInspectorSettingsController::pgRights);
  previous_->setEnabled(controller_->CanPreviousLevel());
  next_->setEnabled(controller_->CanNextLevel());
  save_->setEnabled(model_.Modified());
  undo_->setEnabled(model_.Modified());
}

void TfmInspectorSettings::SetOption(bool group, const std::string& name, TvqAliasOption option, bool on) {
  if (controller_)
    controller_->SetRightsOption(group, name, option, on);
  else
    model_.SetOption(group, name, option, on);
}

void TfmInspectorSettings::ApplyDictionaryFonts() {
  const auto fontOf = [](int dictionary, const QFont& base) {
    QFont font = base;
    if (dictionary < 0 || dictionary >= DictList().GetDictCount()) return font;
    const std::string family =
        DictionaryFontFamily(DictList().GetDictKbdName(dictionary), QApplication::font("QMenu").family().toStdString());
    if (!family.empty()) font.setFamily(Q(family));
    return font;
  };
  const QFont base = font();
  const QFont data = fontOf(controller_->DataDictionary(), base);
  const QFont header = fontOf(controller_->HeaderDictionary(), base);
  for (QTreeWidget* tree : {text_, rights_}) {
    tree->setFont(data);
    tree->header()->setFont(header);
  }
  groups_->setFont(data);
  status_->setFont(data);
}

void TfmInspectorSettings::Reload() {
  if (controller_) {
    loading_ = true;
    FillSelectors();
    ApplyDictionaryFonts();
    loading_ = false;
  }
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
  // A page that may not be edited shows both options unchecked.
  const bool editable = band && (!controller_ || controller_->RightsEditable(name));
  editable_->setEnabled(editable);
  viewable_->setEnabled(editable);
  rights_->setEnabled(editable);
  editable_->setChecked(editable && band->Enabled());
  viewable_->setChecked(editable && band->Visible());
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
