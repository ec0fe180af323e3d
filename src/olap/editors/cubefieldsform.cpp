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
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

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
#include "olap/editors/vqmaster.h"
#include "refedit/window/aliascache.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/qtext.h"

namespace vq {

namespace {

QString T(const char* text) { return Q(Translate(text)); }

QColor ColorOf(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

constexpr const char* kCubeFieldMime = "application/x-vq-cube-field";

// A pane of a splitter as the window's store sees it: its extent along the
// splitter is its Width (or Height); setting it takes the difference from
// the giver pane, the splitter keeping every pane above its minimum.
class TvqSplitPane : public TComponent {
  VQ_OBJECT(TvqSplitPane, TComponent)

 public:
  explicit TvqSplitPane(TComponent* owner = nullptr, QSplitter* splitter = nullptr, int index = 0, int giver = 0)
      : TComponent(owner), splitter_(splitter), index_(index), giver_(giver) {}
  int32_t GetWidth() const { return Extent(Qt::Horizontal); }
  void SetWidth(int32_t v) { SetExtent(Qt::Horizontal, v); }
  int32_t GetHeight() const { return Extent(Qt::Vertical); }
  void SetHeight(int32_t v) { SetExtent(Qt::Vertical, v); }

 private:
  int32_t Extent(Qt::Orientation o) const {
    if (!splitter_ || splitter_->orientation() != o) return 0;
    const QList<int> sizes = splitter_->sizes();
    return index_ < sizes.size() ? sizes[index_] : 0;
  }
  void SetExtent(Qt::Orientation o, int32_t v) {
    if (!splitter_ || splitter_->orientation() != o || v <= 0) return;
    QList<int> sizes = splitter_->sizes();
    if (index_ >= sizes.size() || giver_ >= sizes.size() || index_ == giver_) return;
    sizes[giver_] = std::max(1, sizes[giver_] + sizes[index_] - v);
    sizes[index_] = v;
    splitter_->setSizes(sizes);
  }

  QPointer<QSplitter> splitter_;
  int index_ = 0;
  int giver_ = 0;
};

VQ_BEGIN_CLASS(TvqSplitPane)
VQ_PROP(Width, &Self::GetWidth, &Self::SetWidth);
VQ_PROP(Height, &Self::GetHeight, &Self::SetHeight);
VQ_END_CLASS

// The source structure's split between its master and detail trees, as the
// share of the width the master tree takes.
class TvqStructSplit : public TComponent {
  VQ_OBJECT(TvqStructSplit, TComponent)

 public:
  explicit TvqStructSplit(TComponent* owner = nullptr, QSplitter* splitter = nullptr)
      : TComponent(owner), splitter_(splitter) {}
  double GetMasterRatio() const {
    if (!splitter_) return 0;
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    return total > 0 ? double(sizes[0]) / total : 0;
  }
  void SetMasterRatio(double value) {
    if (!splitter_ || !(value > 0 && value < 1)) return;
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2) return;
    const int total = sizes[0] + sizes[1];
    const int master = int(std::lround(total * value));
    splitter_->setSizes({master, total - master});
  }

 private:
  QPointer<QSplitter> splitter_;
};

VQ_BEGIN_CLASS(TvqStructSplit)
VQ_PROP(MasterRatio, &Self::GetMasterRatio, &Self::SetMasterRatio);
VQ_END_CLASS

// The inspector's caption column as the window's store sees it.
class TvqPropsColumns : public TPersistent {
  VQ_OBJECT(TvqPropsColumns, TPersistent)

 public:
  explicit TvqPropsColumns(tvqObjectInspector* view = nullptr) : view_(view) {}
  int32_t GetRowHeaderWidth() const { return view_ ? view_->header()->sectionSize(0) : 0; }
  void SetRowHeaderWidth(int32_t v) {
    if (!view_ || v <= 0) return;
    view_->Model().HeaderWidth = v;
    view_->header()->resizeSection(0, v);
  }

 private:
  QPointer<tvqObjectInspector> view_;
};

VQ_BEGIN_CLASS(TvqPropsColumns)
VQ_PROP(RowHeaderWidth, &Self::GetRowHeaderWidth, &Self::SetRowHeaderWidth);
VQ_END_CLASS

class TvqPropsComponent : public TComponent {
  VQ_OBJECT(TvqPropsComponent, TComponent)

 public:
  explicit TvqPropsComponent(TComponent* owner = nullptr, tvqObjectInspector* view = nullptr)
      : TComponent(owner), columns_(std::make_unique<TvqPropsColumns>(view)) {}
  TvqPropsColumns* GetOptionsView() const { return columns_.get(); }

 private:
  std::unique_ptr<TvqPropsColumns> columns_;
};

VQ_BEGIN_CLASS(TvqPropsComponent)
VQ_PROP(OptionsView, &Self::GetOptionsView, nullptr);
VQ_END_CLASS

// The least sizes of the window's parts.
constexpr int kUpFieldsMinHeight = 70, kVerDimsMinWidth = 70, kMainMinWidth = 210, kMainMinHeight = 260,
              kRightMinWidth = 200, kPropsMinHeight = 160, kBottomMinHeight = 100;
// The inspector's caption column until the user widens it.
constexpr int kPropsRowHeaderWidth = 99;
// The master tree's share of the structure's width until the user moves the split.
constexpr double kDefaultMasterRatio = 0.5092592592592593;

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

// The detail tree: its check marks are the control's state images, which
// only the control's press, double click and Space toggle (Qt's own check
// box would tick a detail on the click that merely selects it).
class TDetailTree final : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  std::function<void(QTreeWidgetItem* item, TMDHit hit, bool left)> OnPress;
  std::function<void()> OnDoubleClick;
  std::function<void()> OnSpace;
  // Whether Qt's own handling of the last press may move the current item.
  bool PressMovesCurrent = true;

  // The part of the item's row at that point: its check mark, its text, or
  // neither (the indentation, the space after the text).
  TMDHit HitAt(QTreeWidgetItem* item, QPoint at) {
    if (item == nullptr) return TMDHit::Nowhere;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    option.rect = visualRect(index);
    option.index = index;
    option.text = item->text(0);
    option.font = item->font(0);
    option.fontMetrics = QFontMetrics(option.font);
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (item->data(0, Qt::CheckStateRole).isValid()) {
      option.features |= QStyleOptionViewItem::HasCheckIndicator;
      option.checkState = item->checkState(0);
      if (style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).contains(at))
        return TMDHit::StateIcon;
    }
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    text.setWidth(std::min(text.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
    return text.contains(at) ? TMDHit::Label : TMDHit::Nowhere;
  }

  // While a press is handled: the current item moves to what the control selected.
  bool Pressing() const { return pressing_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressing_ = true;
    ScopeExit done([this] { pressing_ = false; });
    PressMovesCurrent = true;
    if (!doubleClicking_ && OnPress) {
      const QPoint at = e->position().toPoint();
      QTreeWidgetItem* item = itemAt(at);
      OnPress(item, HitAt(item, at), e->button() == Qt::LeftButton);
    }
    if (PressMovesCurrent) QTreeWidget::mousePressEvent(e);
  }
  // The second click's press came before (Qt sends both); the tree's own
  // handling may press again, which is not the user's.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick();
    doubleClicking_ = true;
    ScopeExit done([this] { doubleClicking_ = false; });
    QTreeWidget::mouseDoubleClickEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && OnSpace) {
      OnSpace();
      e->accept();
      return;
    }
    QTreeWidget::keyPressEvent(e);
  }

 private:
  bool pressing_ = false;
  bool doubleClicking_ = false;
};

class TCubeFieldsDialog final : public QDialog {
 public:
  explicit TCubeFieldsDialog(TCubeFieldsEditor& editor) : editor_(editor), inspector_(editor.Dialogs()) {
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
      zone->OnCanDrop = [this, axis = axis](Tvq7OlapCubeField* source, Tvq7OlapCubeField* target) {
        return !editor_.FieldCheckFailed() && editor_.CanDrop(source, axis, target);
      };
      zone->OnStartDrag = [this] { return !editor_.FieldCheckFailed(); };
      zone->OnDrop = [this, axis = axis](Tvq7OlapCubeField* source, Tvq7OlapCubeField* target) {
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

    masters_ = new QTreeWidget(this);
    masters_->setObjectName("tvMaster");
    masters_->setHeaderLabel(Q(editor_.Struct().CaptionMaster));
    details_ = new TDetailTree(this);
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
      if (rebuilding_ || details_->Pressing()) return;
      if (editor_.SelectionMayChange()) editor_.Struct().SelectDetail(NodeOf(item));
      Inspect();
      Schedule();
    });
    // A press that would leave a detail whose field check fails stays on it.
    details_->OnPress = [this](QTreeWidgetItem* item, TMDHit hit, bool left) {
      TMDNode* node = NodeOf(item);
      if (node && node != editor_.Struct().SelectedDetail() && !editor_.SelectionMayChange()) {
        details_->PressMovesCurrent = false;
        Inspect();
        Schedule();
        return;
      }
      DetailInput([&] { editor_.Struct().DetailMouseDown(node, hit, left); });
    };
    details_->OnDoubleClick = [this] { DetailInput([this] { editor_.Struct().DetailDoubleClick(); }); };
    details_->OnSpace = [this] { DetailInput([this] { editor_.Struct().DetailSpace(); }); };
    editor_.Struct().OnChanged = [this] { Schedule(); };

    // The facts and the horizontal dimensions on top; below, from left to
    // right, the vertical dimensions, the structure and the inspector over
    // the outside zone. Every splitter keeps both neighbours above their
    // least size, and the store keeps where the user left them.
    auto* structure = new QSplitter(this);
    structure->setObjectName("Struct");
    structure->setChildrenCollapsible(false);
    structure->addWidget(masters_);
    structure->addWidget(details_);
    status_ = new QLabel(this);
    auto* middle = new QWidget(this);
    middle->setObjectName("pnlMain");
    middle->setMinimumSize(kMainMinWidth, kMainMinHeight);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(structure, 1);
    middleLayout->addWidget(status_);

    auto* inspectorView = new tvqObjectInspector(inspector_, this);
    inspectorView->setObjectName("Props");
    inspectorView_ = inspectorView;
    inspector_.HeaderWidth = kPropsRowHeaderWidth;
    inspectorView->header()->resizeSection(0, kPropsRowHeaderWidth);
    inspectorView->setMinimumHeight(kPropsMinHeight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (editor_.CloseQuery(true)) accept();
      Schedule();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QWidget(this);
    bottom->setObjectName("pnlBottom");
    bottom->setMinimumHeight(kBottomMinHeight);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(zones_[daOutDim], 1);
    bottomLayout->addWidget(buttons);
    auto* right = new QSplitter(Qt::Vertical, this);
    right->setObjectName("pnlRight");
    right->setChildrenCollapsible(false);
    right->setMinimumWidth(kRightMinWidth);
    right->addWidget(inspectorView);
    right->addWidget(bottom);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 0);

    zones_[daVertDim]->setObjectName("sbVerDims");
    zones_[daVertDim]->setMinimumWidth(kVerDimsMinWidth);
    auto* lower = new QSplitter(this);
    lower->setObjectName("splMain");
    lower->setChildrenCollapsible(false);
    lower->addWidget(zones_[daVertDim]);
    lower->addWidget(middle);
    lower->addWidget(right);
    lower->setStretchFactor(0, 0);
    lower->setStretchFactor(1, 1);
    lower->setStretchFactor(2, 0);

    auto* upFields = new QWidget(this);
    upFields->setObjectName("sbUpFields");
    upFields->setMinimumHeight(kUpFieldsMinHeight);
    auto* upLayout = new QVBoxLayout(upFields);
    upLayout->setContentsMargins(0, 0, 0, 0);
    upLayout->setSpacing(0);
    upLayout->addWidget(zones_[daFact]);
    upLayout->addWidget(zones_[daHorDim]);
    auto* top = new QSplitter(Qt::Vertical, this);
    top->setObjectName("splTop");
    top->setChildrenCollapsible(false);
    top->addWidget(upFields);
    top->addWidget(lower);
    top->setStretchFactor(0, 0);
    top->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(top, 1);
    top->setSizes({kUpFieldsMinHeight + 50, 600});
    lower->setSizes({120, 500, 280});
    right->setSizes({400, 160});
    CreateStore(top, lower, right, structure, inspectorView);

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

 protected:
  // The kept sizes are read once the window has its own.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (store_ == nullptr || store_->Active()) return;
    masterRatio_->SetMasterRatio(kDefaultMasterRatio);
    store_->SetActive(true);
  }
  void done(int result) override {
    if (store_ != nullptr && store_->Active()) store_->Store();
    QDialog::done(result);
  }

 private:
  void CreateStore(QSplitter* top, QSplitter* lower, QSplitter* right, QSplitter* structure,
                   tvqObjectInspector* props) {
    form_ = std::make_unique<TvqFormComponent>(nullptr, this);
    form_->SetName("fmCubeFields");
    // The middle pane gives and takes what the kept panes change.
    auto* upFields = new TvqSplitPane(form_.get(), top, 0, 1);
    upFields->SetName("sbUpFields");
    auto* verDims = new TvqSplitPane(form_.get(), lower, 0, 1);
    verDims->SetName("sbVerDims");
    auto* pnlRight = new TvqSplitPane(form_.get(), lower, 2, 1);
    pnlRight->SetName("pnlRight");
    auto* pnlBottom = new TvqSplitPane(form_.get(), right, 1, 0);
    pnlBottom->SetName("pnlBottom");
    auto* split = new TvqStructSplit(form_.get(), structure);
    split->SetName("Struct");
    auto* columns = new TvqPropsComponent(form_.get(), props);
    columns->SetName("Props");
    store_ = new TvqPropertiesStore(form_.get());
    store_->SetName("Store");
    store_->SetActive(false);
    store_->SetStorageName(".\\user.ini");
    store_->NamePrefix = "TfmCubeFields";
    store_->AddEntry(pnlBottom, {"Height"});
    store_->AddEntry(pnlRight, {"Width"});
    store_->AddEntry(upFields, {"Height"});
    store_->AddEntry(verDims, {"Width"});
    store_->AddEntry(columns, {"OptionsView.RowHeaderWidth"});
    store_->AddEntry(split, {"MasterRatio"});
    masterRatio_ = split;
  }
  TMDNode* NodeOf(QTreeWidgetItem* item) const {
    auto it = nodes_.find(item);
    return it == nodes_.end() ? nullptr : it->second;
  }
  // Input the control handles itself.
  void DetailInput(const std::function<void()>& act) {
    act();
    if (editor_.HasPosted())
      QTimer::singleShot(0, this, [this] {
        editor_.ProcessPosted();
        Inspect();
      });
    Inspect();
    Schedule();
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
    // The state images as check marks, which Qt does not toggle: a detail's
    // follows the control's input; a master holding fields of the cube is
    // checked, a group with a checked detail partly.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    if (detail && node->Count() == 0 && node->StateIndex >= msDetailEmpty) {
      item->setCheckState(0, node->StateIndex == msDetailChecked ? Qt::Checked : Qt::Unchecked);
    } else if (node->StateIndex >= msMasterEmpty && node->StateIndex <= msGroupChecked) {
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
    const std::string name = editor_.Dialogs().ChooseFile(CubeFileChoice(true));
    if (name.empty()) return;
    try {
      editor_.SaveTo(name);
    } catch (const Exception& e) {
      editor_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  }
  void LoadFrom() {
    const std::string name = editor_.Dialogs().ChooseFile(CubeFileChoice(false));
    if (name.empty()) return;
    try {
      inspector_.SetInspectedObject(nullptr);
      editor_.LoadFrom(name);
    } catch (const Exception& e) {
      editor_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
    Rebuild();
  }

  TCubeFieldsEditor& editor_;
  TvqInspectorModel inspector_;
  tvqObjectInspector* inspectorView_ = nullptr;
  std::string changing_;
  QTreeWidget* masters_ = nullptr;
  TDetailTree* details_ = nullptr;
  QLabel* status_ = nullptr;
  QAction* deleteAction_ = nullptr;
  std::map<tdDimAxis, TZoneList*> zones_;
  std::map<QTreeWidgetItem*, TMDNode*> nodes_;
  bool rebuilding_ = false;
  bool scheduled_ = false;
  std::unique_ptr<TvqFormComponent> form_;
  TvqPropertiesStore* store_ = nullptr;
  TvqStructSplit* masterRatio_ = nullptr;
};

}  // namespace

bool ShowCubeFields(Tvq7OlapCube* cube, TUserDialogs& dialogs) {
  TCubeFieldsEditor editor(cube, dialogs);
  TCubeFieldsDialog dialog(editor);
  if (dialog.exec() != QDialog::Accepted) return false;
  editor.Accept();
  return true;
}

}  // namespace vq
