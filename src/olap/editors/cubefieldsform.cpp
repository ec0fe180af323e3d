// The cube fields editor's window: the zones on top and at the left, the
// source structure and field list in the middle, the inspector and the
// outside zone on the right. Everything it shows comes from
// TCubeFieldsEditor; the widgets are rebuilt after each change.
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <map>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "inspector/editors/scalareditors.h"
#include "kernel/programcontext.h"
#include "olap/editors/cubefieldseditor.h"
#include "olap/editors/reportfieldedits.h"
#include "olap/editors/reportfields.h"
#include "refedit/window/aliascache.h"
#include "rtl/stringlist.h"
#include "ui/languageevent.h"
#include "ui/qtext.h"

namespace vq {

namespace {

QString T(const char* text) { return Q(Translate(text)); }

QColor ColorOf(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

constexpr const char* kCubeFieldMime = "application/x-vq-cube-field";

// One zone: a row of field buttons that takes drops of other buttons.
class TZoneList final : public QListWidget {
 public:
  using TDrop = std::function<void(Tvq7OlapCubeField* source, Tvq7OlapCubeField* target)>;
  using TCanDrop = std::function<bool(Tvq7OlapCubeField* source, Tvq7OlapCubeField* target)>;

  TZoneList(tdDimAxis axis, const QString& hint, QWidget* parent) : QListWidget(parent), Axis(axis) {
    setToolTip(hint);
    setFlow(axis == daVertDim ? QListView::TopToBottom : QListView::LeftToRight);
    setWrapping(axis != daVertDim);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setMinimumHeight(23);
    setSpacing(2);
    ApplyFont();
  }
  // The bars show their buttons in the bold program font.
  void ApplyFont() {
    QFont bold = QApplication::font();
    bold.setBold(true);
    setFont(bold);
  }
  static Tvq7OlapCubeField* FieldOf(QListWidgetItem* item) {
    return item ? static_cast<Tvq7OlapCubeField*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
  }

  tdDimAxis Axis;
  TDrop OnDrop;
  TCanDrop OnCanDrop;
  // False cancels a drag as it starts (a field check failed).
  std::function<bool()> OnStartDrag;
  static inline Tvq7OlapCubeField* dragged = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    press_ = e->position().toPoint();
    pressed_ = true;
    QListWidget::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    pressed_ = false;
    QListWidget::mouseReleaseEvent(e);
  }
  // A drag begins once the pointer left the press point by more than the threshold.
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    if (pressed_ && (e->buttons() & Qt::LeftButton) && StartsDrag(press_.x(), press_.y(), at.x(), at.y())) {
      pressed_ = false;
      startDrag(Qt::MoveAction);
      return;
    }
    QListWidget::mouseMoveEvent(e);
  }
  void startDrag(Qt::DropActions) override {
    if (OnStartDrag && !OnStartDrag()) return;
    dragged = FieldOf(currentItem());
    if (dragged == nullptr) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kCubeFieldMime, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    dragged = nullptr;
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasFormat(kCubeFieldMime)) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    Tvq7OlapCubeField* target = FieldOf(itemAt(e->position().toPoint()));
    if (dragged && OnCanDrop && OnCanDrop(dragged, target))
      e->acceptProposedAction();
    else
      e->ignore();
  }
  void dropEvent(QDropEvent* e) override {
    Tvq7OlapCubeField* target = FieldOf(itemAt(e->position().toPoint()));
    if (dragged && OnDrop) OnDrop(dragged, target);
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
  }

 private:
  QPoint press_;
  bool pressed_ = false;
};

class TCubeFieldsDialog final : public QDialog {
 public:
  explicit TCubeFieldsDialog(TCubeFieldsEditor& editor) : editor_(editor), inspector_(ProgramDialogs()) {
    setWindowTitle(Q(editor.Caption()));
    setMinimumSize(500, 390);
    resize(900, 600);
    LoadAliasesOfClass(Tvq7OlapCubeField::StaticClass(), inspector_.Aliases());
    // The class info's hidden and read-only properties of cube fields.
    if (TClassInfoItem* info = FindClassInfo(Tvq7OlapCubeField::StaticClass())) {
      for (int list : {int(ciplHidden), int(ciplUnpublished)})
        for (int i = 0; i < info->GetPropList(list).Count(); ++i)
          inspector_.HiddenProps.push_back(info->GetPropList(list)[i]);
      for (int i = 0; i < info->GetPropList(ciplReadOnly).Count(); ++i)
        inspector_.ReadOnlyProps.push_back(info->GetPropList(ciplReadOnly)[i]);
    }
    inspector_.OnShowProperty = [this](const std::string& name, TObject*, bool& allow) {
      allow = editor_.ShowProperty(name);
    };
    inspector_.OnEditProperty = [this](const std::string& name, TObject*, bool& allow) {
      allow = editor_.EditableProperty(name);
    };
    // The keyboard follows the language the value is typed in.
    inspector_.OnPrepareEdit = [](TvqPropertyEditor* row) {
      if (row == nullptr) return;
      ActivateLanguageKeyboard(CubeFieldEditLanguage(
          row->Name(), EditorInheritsFrom(row->EditorClass(), TUserEnumProperty::StaticEditorClass())));
    };
    editor_.OnFocusProperty = [this](const std::string& property) {
      if (inspector_.FocusProperty(property) && inspectorView_) inspectorView_->setFocus();
    };
    inspector_.OnPropertyChanging = [this](TvqPropertyEditor* row, TvqModifiedMode&, bool) {
      changing_ = row ? row->Name() : std::string();
    };
    inspector_.OnPropertyChanged = [this](TvqModifiedMode) {
      const bool rebuild = editor_.PropertyChanged(changing_);
      if (rebuild) inspector_.PostRefresh(true);
      Schedule();
    };

    auto* menu = new QMenuBar(this);
    QMenu* fieldsMenu = menu->addMenu(T("&Fields"));
    fieldsMenu->addAction(T("&Create User Fact"), QKeySequence("Ctrl+F"), this, [this] {
      editor_.CreateUserFact();
      Inspect();
    });
    deleteAction_ = fieldsMenu->addAction(T("&Delete Field"), QKeySequence("Ctrl+Del"), this, [this] {
      editor_.DeleteField();
      Inspect();
    });
    fieldsMenu->addAction(T("&Load From..."), QKeySequence("Ctrl+O"), this, [this] { LoadFrom(); });
    fieldsMenu->addAction(T("&Save To..."), QKeySequence("Ctrl+S"), this, [this] { SaveTo(); });
    QMenu* modeMenu = menu->addMenu(T("&Mode"));
    auto* modes = new QActionGroup(this);
    QAction* standard = modeMenu->addAction(T("&Standard"), this, [this] { editor_.SetStandardMode(true); });
    QAction* extended = modeMenu->addAction(T("&Extended"), this, [this] { editor_.SetStandardMode(false); });
    for (QAction* a : {standard, extended}) {
      a->setCheckable(true);
      modes->addAction(a);
    }
    (GetStandardMode() ? standard : extended)->setChecked(true);
    modeMenu->addSeparator();
    QAction* sysNames = modeMenu->addAction(T("&System Names"));
    sysNames->setCheckable(true);
    connect(sysNames, &QAction::toggled, this, [this](bool on) { editor_.SetSystemNames(on); });

    for (auto [axis, hint] : {std::pair{daFact, "Facts"}, std::pair{daHorDim, "Horizontal dimension fields"},
                              std::pair{daVertDim, "Vertical dimension fields"}, std::pair{daOutDim, "Outside zone"}}) {
      auto* zone = new TZoneList(axis, T(hint), this);
      zone->OnCanDrop = [this, axis](Tvq7OlapCubeField* source, Tvq7OlapCubeField* target) {
        return !editor_.FieldCheckFailed() && editor_.CanDrop(source, axis, target);
      };
      zone->OnStartDrag = [this] { return !editor_.FieldCheckFailed(); };
      zone->OnDrop = [this, axis](Tvq7OlapCubeField* source, Tvq7OlapCubeField* target) {
        editor_.Drop(source, axis, target);
        inspector_.PostRefresh(false);
        Schedule();
      };
      connect(zone, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        editor_.ClickButton(TZoneList::FieldOf(item));
        Inspect();
        Schedule();
      });
      zones_[axis] = zone;
    }
    zones_[daVertDim]->setMaximumWidth(160);

    masters_ = new QTreeWidget(this);
    masters_->setObjectName("tvMaster");
    masters_->setHeaderLabel(Q(editor_.Struct().CaptionMaster));
    details_ = new QTreeWidget(this);
    details_->setObjectName("tvDetail");
    details_->setHeaderLabel(Q(editor_.Struct().CaptionDetail));
    connect(masters_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
      if (rebuilding_) return;
      editor_.Struct().ExpandMaster(NodeOf(item));
      Schedule();
    });
    connect(masters_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
      if (!rebuilding_) editor_.Struct().CollapseMaster(NodeOf(item));
    });
    connect(masters_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (rebuilding_) return;
      if (editor_.SelectionMayChange()) editor_.Struct().SelectMaster(NodeOf(item));
      Inspect();
      Schedule();
    });
    connect(details_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (rebuilding_) return;
      if (editor_.SelectionMayChange()) editor_.Struct().SelectDetail(NodeOf(item));
      Inspect();
      Schedule();
    });
    connect(details_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
      if (rebuilding_) return;
      editor_.Struct().SelectDetail(NodeOf(item));
      editor_.Struct().ToggleDetail(NodeOf(item));
      if (editor_.HasPosted())
        QTimer::singleShot(0, this, [this] {
          editor_.ProcessPosted();
          Inspect();
        });
      Inspect();
      Schedule();
    });
    editor_.Struct().OnChanged = [this] { Schedule(); };

    auto* structure = new QSplitter(this);
    structure->addWidget(masters_);
    structure->addWidget(details_);
    status_ = new QLabel(this);
    auto* middle = new QWidget(this);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(structure, 1);
    middleLayout->addWidget(status_);

    auto* inspectorView = new tvqObjectInspector(inspector_, this);
    inspectorView_ = inspectorView;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (editor_.CloseQuery(true)) accept();
      Schedule();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(inspectorView, 2);
    rightLayout->addWidget(zones_[daOutDim], 1);
    rightLayout->addWidget(buttons);

    auto* lower = new QSplitter(this);
    lower->addWidget(zones_[daVertDim]);
    lower->addWidget(middle);
    lower->addWidget(right);
    lower->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(zones_[daFact]);
    layout->addWidget(zones_[daHorDim]);
    layout->addWidget(lower, 1);
    for (tdDimAxis axis : {daFact, daHorDim}) zones_[axis]->setMaximumHeight(60);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor_.FillStructure();
    QApplication::restoreOverrideCursor();
    Rebuild();
  }
  // After a language switch the fonts are taken again: the program font may
  // have changed with the language.
  bool event(QEvent* e) override {
    if (e->type() != kLanguageChangedEvent) return QDialog::event(e);
    for (QWidget* w :
         {static_cast<QWidget*>(masters_), static_cast<QWidget*>(details_), static_cast<QWidget*>(status_)})
      w->setFont(QApplication::font());
    for (auto& [axis, zone] : zones_) zone->ApplyFont();
    Rebuild();
    return true;
  }
  ~TCubeFieldsDialog() override {
    editor_.Struct().OnChanged = nullptr;
    editor_.OnFocusProperty = nullptr;
  }

 private:
  TMDNode* NodeOf(QTreeWidgetItem* item) const {
    auto it = nodes_.find(item);
    return it == nodes_.end() ? nullptr : it->second;
  }
  void Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      Rebuild();
    });
  }
  void Inspect() {
    editor_.DetailsChanged();
    inspector_.SetInspectedObject(editor_.Inspected());
  }
  QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, TMDNode* node, bool detail) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, Q(node->Text));
    nodes_[item] = node;
    if (detail && node->Count() == 0 && node->StateIndex >= msDetailEmpty) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, node->StateIndex == msDetailChecked ? Qt::Checked : Qt::Unchecked);
    } else if (node->StateIndex >= msMasterEmpty && node->StateIndex <= msGroupChecked) {
      // A master's and a group's state image, which the user does not toggle:
      // a master holding fields of the cube is checked, a group with a
      // checked detail partly.
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      item->setCheckState(0, node->StateIndex == msMasterChecked  ? Qt::Checked
                             : node->StateIndex == msGroupChecked ? Qt::PartiallyChecked
                                                                  : Qt::Unchecked);
    }
    QFont font = item->font(0);
    if (!detail && node->StateIndex == msMasterChecked) font.setBold(true);
    if (detail && node->Level() == 0 && editor_.Struct().GetUseGroups()) font.setBold(true);
    // Facts underlined, identifiers and the name token in italics; check tables bold.
    if (const TFieldRec* rec = detail ? editor_.RecordOf(node) : nullptr) {
      font.setUnderline(rec->Axis == daFact);
      font.setItalic(rec->IsIdentifier || rec->Name == kDataNameToken);
    } else if (detail && node->Data) {
      font.setUnderline(true);
    }
    if (const TCompRec* comp = detail ? nullptr : TCubeFieldsEditor::Component(node))
      if (comp->Kind == ckRootTable || comp->Kind == ckCheckTable) font.setBold(true);
    item->setFont(0, font);
    for (int i = 0; i < node->Count(); ++i) AddNode(tree, item, node->Child(i), detail);
    item->setExpanded(detail ? node->Count() > 0 : node->Expanded);
    if (node == (detail ? editor_.Struct().SelectedDetail() : editor_.Struct().SelectedMaster()))
      tree->setCurrentItem(item);
    return item;
  }
  void Rebuild() {
    rebuilding_ = true;
    nodes_.clear();
    TvqMasterDetail& s = editor_.Struct();
    masters_->clear();
    for (int i = 0; i < s.MasterRootCount(); ++i) AddNode(masters_, nullptr, s.MasterRoot(i), false);
    details_->clear();
    details_->setHeaderLabel(Q(s.CaptionDetail));
    for (int i = 0; i < s.DetailRootCount(); ++i) AddNode(details_, nullptr, s.DetailRoot(i), true);
    for (auto& [axis, zone] : zones_) {
      zone->clear();
      for (Tvq7OlapCubeField* field : editor_.Zone(axis)) {
        auto* item = new QListWidgetItem(Q(field->GetUserName()), zone);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(field)));
        item->setBackground(ColorOf(TCubeFieldsEditor::ButtonColor(field)));
        QFont font = zone->font();
        font.setItalic(field->FFilterType != ffmNone);
        font.setUnderline(field->FIsParam);
        font.setBold(!(field->FAxis == daFact && !field->GetFactFlagView(ffVisible)));
        item->setFont(font);
        if (editor_.ButtonSelected(field)) zone->setCurrentItem(item);
      }
    }
    status_->setText(Q(editor_.StatusText()));
    deleteAction_->setEnabled(editor_.DeleteFieldEnabled());
    rebuilding_ = false;
  }
  // The structure files' dialog, starting in the program's folder.
  static TFileChoice CubeFileChoice(bool save) {
    TFileChoice choice;
    choice.Save = save;
    choice.Filter = Translate("Cube struct files") + "|*.cub|" + Translate("All files") + "|*";
    choice.Start = QCoreApplication::applicationDirPath().toStdString();
    return choice;
  }
  void SaveTo() {
    const std::string name = ProgramDialogs().ChooseFile(CubeFileChoice(true));
    if (name.empty()) return;
    try {
      editor_.SaveTo(name);
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  }
  void LoadFrom() {
    const std::string name = ProgramDialogs().ChooseFile(CubeFileChoice(false));
    if (name.empty()) return;
    try {
      inspector_.SetInspectedObject(nullptr);
      editor_.LoadFrom(name);
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
    Rebuild();
  }

  TCubeFieldsEditor& editor_;
  TvqInspectorModel inspector_;
  tvqObjectInspector* inspectorView_ = nullptr;
  std::string changing_;
  QTreeWidget* masters_ = nullptr;
  QTreeWidget* details_ = nullptr;
  QLabel* status_ = nullptr;
  QAction* deleteAction_ = nullptr;
  std::map<tdDimAxis, TZoneList*> zones_;
  std::map<QTreeWidgetItem*, TMDNode*> nodes_;
  bool rebuilding_ = false;
  bool scheduled_ = false;
};

}  // namespace

bool ShowCubeFields(Tvq7OlapCube* cube) {
  TCubeFieldsEditor editor(cube, ProgramDialogs());
  TCubeFieldsDialog dialog(editor);
  if (dialog.exec() != QDialog::Accepted) return false;
  editor.Accept();
  return true;
}

}  // namespace vq
