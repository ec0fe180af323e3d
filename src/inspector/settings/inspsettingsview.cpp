#include "inspector/settings/inspsettingsview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text/localize.h"
#include "domain/staff/access.h"
#include "inspector/settings/inspsettings.h"
#include "inspector/settings/inspsettingsctl.h"
#include "rtl/sysutils.h"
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
  BuildToolBar();
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);

  auto* textPage = new QWidget;
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->setContentsMargins(0, 0, 0, 0);
  text_ = new QTreeWidget;
  text_->setHeaderLabels({Tr("System Name"), Tr("Caption"), Tr("Description")});
  // Property rows are dragged onto group rows; the model moves them.
  text_->setDragEnabled(true);
  text_->setAcceptDrops(true);
  text_->setDragDropMode(QAbstractItemView::DragDrop);
  text_->setDefaultDropAction(Qt::MoveAction);
  text_->viewport()->installEventFilter(this);
  textLayout->addWidget(text_);
  searchPanel_ = new QWidget;
  auto* searchLayout = new QHBoxLayout(searchPanel_);
  searchLayout->addWidget(new QLabel(Tr("Search:")));
  searchEdit_ = new QLineEdit;
  searchLayout->addWidget(searchEdit_, 1);
  findNext_ = new QPushButton(Tr("Find Next"));
  findNext_->setToolTip(Tr("Find next text fragment entry"));
  searchLayout->addWidget(findNext_);
  caseSensitive_ = new QCheckBox(Tr("Case sensitive"));
  searchLayout->addWidget(caseSensitive_);
  searchPanel_->hide();
  textLayout->addWidget(searchPanel_);
  pages_->addTab(textPage, Tr("Text Options"));
  connect(searchEdit_, &QLineEdit::textChanged, this, [this] { UpdateCommands(); });
  connect(searchEdit_, &QLineEdit::returnPressed, this, [this] {
    if (findNext_->isEnabled()) FindNext();
  });
  connect(findNext_, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(text_, &QTreeWidget::currentItemChanged, this, [this] { UpdateCommands(); });
  connect(text_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (!loading_ && !item->parent()) expanded_.insert(item->text(0).toStdString());
  });
  connect(text_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (!loading_ && !item->parent()) expanded_.erase(item->text(0).toStdString());
  });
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
  behaviorBox_ = new QGroupBox(Tr("Expand / Collapse State"));
  auto* behaviorLayout = new QVBoxLayout(behaviorBox_);
  const char* behaviorCaptions[] = {"Stored", "Auto Expand", "Auto Collapse"};
  for (int b = 0; b < 3; ++b) {
    behaviors_[b] = new QRadioButton(Tr(behaviorCaptions[b]));
    behaviorLayout->addWidget(behaviors_[b]);
    connect(behaviors_[b], &QRadioButton::toggled, this, [this, b](bool on) {
      if (loading_ || !on || !groups_->currentItem()) return;
      model_.SetBehavior(groups_->currentItem()->data(Qt::UserRole).toString().toStdString(),
                         static_cast<TvqBandBehavior>(b));
      UpdateCommands();
    });
  }
  groupsLayout->addWidget(behaviorBox_);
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
  connect(pages_, &QTabWidget::currentChanged, this, [this] { UpdateCommands(); });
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
  if (controller_) {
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
  }
  newGroup_ = bar->addAction(Tr("New &Group"), this, [this] { AddGroup(); });
  newGroup_->setObjectName("aNewGroup");
  newGroup_->setToolTip(Tr("Add new group"));
  deleteGroup_ = bar->addAction(Tr("&Delete Group"), this, [this] { DeleteGroup(); });
  deleteGroup_->setObjectName("aDeleteGroup");
  deleteGroup_->setToolTip(Tr("Delete current group"));
  if (!controller_) return;
  search_ = bar->addAction(Tr("Search"), this, [this] {
    searchPanel_->show();
    searchEdit_->setFocus();
    UpdateCommands();
  });
  search_->setObjectName("aSearch");
  search_->setToolTip(Tr("Find fragment in text"));
  clear_ = bar->addAction(Tr("Clear"), this, [this] {
    if (!UserHasPrivilege(5)) return;
    controller_->Clear();
    Reload();
  });
  clear_->setObjectName("aClear");
  clear_->setToolTip(Tr("Clear current text"));
  bar->addSeparator();
  auto selector = [&](const char* caption, const char* hint, std::vector<QAction*>* actions) {
    QAction* label = bar->addWidget(new QLabel(Tr(caption) + " "));
    auto* combo = new QComboBox;
    combo->setToolTip(Tr(hint));
    QAction* box = bar->addWidget(combo);
    if (actions) *actions = {label, box};
    return combo;
  };
  languages_ = selector("Language", "Choose Language", nullptr);
  types_ = selector("Object Type", "Choose Object Type", nullptr);
  roles_ = selector("Role", "Choose Role", &roleSelector_);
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

void TfmInspectorSettings::UpdateCommands() {
  const bool textPage = pages_->currentIndex() == 0;
  const bool mayEdit = UserHasPrivilege(5);
  const QTreeWidgetItem* current = text_->currentItem();
  const bool emptyGroup = current && !current->parent() && current->childCount() == 0 &&
                          !model_.Reference().FindBand(current->text(0).toStdString());
  newGroup_->setVisible(textPage);
  newGroup_->setEnabled(textPage && mayEdit);
  deleteGroup_->setVisible(textPage);
  deleteGroup_->setEnabled(textPage && mayEdit && emptyGroup);
  if (search_) {
    search_->setVisible(textPage);
    clear_->setVisible(textPage);
    clear_->setEnabled(textPage && mayEdit);
  }
  for (QAction* action : roleSelector_) action->setVisible(!textPage);
  findNext_->setEnabled(!searchPanel_->isHidden() && !searchEdit_->text().isEmpty());
  if (save_) {
    save_->setEnabled(model_.Modified());
    undo_->setEnabled(model_.Modified());
  }
}

void TfmInspectorSettings::AddGroup() {
  if (!UserHasPrivilege(5)) return;
  const QString name = Q(model_.NewGroup());
  Reload();
  for (QTreeWidgetItem* item : rowItems_)
    if (!item->parent() && item->text(0) == name) {
      text_->setCurrentItem(item, 1);
      if (item->flags() & Qt::ItemIsEditable) text_->editItem(item, 1);
      break;
    }
}

void TfmInspectorSettings::DeleteGroup() {
  const QTreeWidgetItem* current = text_->currentItem();
  if (!current || current->parent() || current->childCount() != 0 || !UserHasPrivilege(5)) return;
  if (model_.DeleteGroup(current->text(0).toStdString())) Reload();
}

void TfmInspectorSettings::FindNext() {
  const std::string fragment = searchEdit_->text().toStdString();
  if (!controller_ || fragment.empty()) return;
  TvqInspectorSettingsController::TCell focused;
  if (QTreeWidgetItem* current = text_->currentItem()) {
    const auto at = std::find(rowItems_.begin(), rowItems_.end(), current);
    if (at != rowItems_.end()) focused = {int(at - rowItems_.begin()), std::max(text_->currentColumn(), 0)};
  }
  TvqInspectorSettingsController::TCell hit;
  try {
    hit = controller_->FindNext(fragment, caseSensitive_->isChecked(), focused);
  } catch (const Exception& e) {
    controller_->ShowError(e.Message());
    return;
  }
  if (hit.Row < 0 || hit.Row >= int(rowItems_.size())) return;
  QTreeWidgetItem* item = rowItems_[size_t(hit.Row)];
  for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
  text_->setCurrentItem(item, hit.Column);
  if (hit.Column == 0 || !(item->flags() & Qt::ItemIsEditable)) return;
  text_->editItem(item, hit.Column);
  // The matching fragment selected in the open editor, found without regard to case.
  if (auto* editor = text_->viewport()->findChild<QLineEdit*>()) {
    const int at = editor->text().indexOf(Q(fragment), 0, Qt::CaseInsensitive);
    if (at >= 0) editor->setSelection(at, int(Q(fragment).size()));
  }
}

bool TfmInspectorSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched != text_->viewport() || event->type() != QEvent::Drop) return QWidget::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  QTreeWidgetItem* target = text_->itemAt(drop->position().toPoint());
  const QTreeWidgetItem* source = text_->currentItem();
  // The tree never moves rows itself: the model takes the property into
  // the group and the page is filled again.
  drop->setDropAction(Qt::IgnoreAction);
  drop->accept();
  if (target && !target->parent() && source && source->parent() && (source->flags() & Qt::ItemIsDragEnabled) &&
      model_.MoveProperty(source->text(0).toStdString(), target->text(0).toStdString()))
    QMetaObject::invokeMethod(
        this, [this] { Reload(); }, Qt::QueuedConnection);
  return true;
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
  previous_->setEnabled(controller_->CanPreviousLevel());
  next_->setEnabled(controller_->CanNextLevel());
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
  rowItems_.clear();
  text_->invisibleRootItem()->setFlags(Qt::ItemIsEnabled);
  const bool mayMove = UserHasPrivilege(5);
  QTreeWidgetItem* group = nullptr;
  for (const auto& row : model_.TextRows()) {
    auto* item = row.Group ? new QTreeWidgetItem(text_) : new QTreeWidgetItem(group);
    if (row.Group) group = item;
    rowItems_.push_back(item);
    // Only property rows are dragged, and only onto group rows.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                   (row.Group ? Qt::ItemIsDropEnabled : (mayMove ? Qt::ItemIsDragEnabled : Qt::NoItemFlags)));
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
  // The groups the user opened stay open across reloads.
  for (QTreeWidgetItem* item : rowItems_)
    if (!item->parent() && expanded_.count(item->text(0).toStdString())) item->setExpanded(true);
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
  UpdateCommands();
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
  // The state shows whether or not the page may be edited.
  behaviorBox_->setEnabled(editable);
  behaviors_[band ? int(band->Behavior) : int(bbStored)]->setChecked(true);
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
