#include "designers/keyboard/layoutform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <vector>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "designers/keyboard/kbdpaint.h"
#include "designers/keyboard/kbdpanelview.h"
#include "designers/keyboard/kbdspecial.h"
#include "designers/keyboard/layouteditlang.h"
#include "designers/keyboard/layoutopen.h"
#include "domain/halls/keyboards.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/stations/workmodules.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "kernel/programcontext.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refedit/transfer/drops.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/dialogs.h"
#include "ui/editorhooks.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/mdiform.h"
#include "ui/propstore.h"
#include "ui/qtext.h"

namespace vq {

namespace {

std::vector<TfmLayout*>& OpenWindows() {
  static std::vector<TfmLayout*> windows;
  return windows;
}

const char* const kDataFilter = "Data files (*.dat)|*.dat|All files (*.*)|*.*";
const char* const kBitmapFilter = "Bitmap files (*.bmp)|*.bmp|All files (*.*)|*.*";
// The program's window messages the window answers.
constexpr int kMsgCaptionsChanged = 1434, kMsgLanguageChanged = 9779;
// The resolution of "Save As Bitmap": the screen's.
constexpr int32_t kBitmapPpi = 96;
// The editor cursors of a key dragged over a key and of an item dragged over one.
constexpr int kMoveKeyCursor = -3006, kAssignKeyCursor = -3007;

// A splitter pane as the window's store sees it: its extent along the
// splitter is its Width (or Height), and setting it moves the splitter, the
// other pane taking up the difference.
class TvqSplitterPane : public TComponent {
  VQ_OBJECT(TvqSplitterPane, TComponent)

 public:
  explicit TvqSplitterPane(TComponent* owner = nullptr, QSplitter* splitter = nullptr, int index = 0)
      : TComponent(owner), splitter_(splitter), index_(index) {}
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
    if (index_ >= sizes.size() || sizes.size() != 2) return;
    const int total = sizes[0] + sizes[1];
    const int other = std::max(1, total - v);
    sizes[index_] = v;
    sizes[1 - index_] = other;
    splitter_->setSizes(sizes);
  }

  QPointer<QSplitter> splitter_;
  int index_ = 0;
};

VQ_BEGIN_CLASS(TvqSplitterPane)
VQ_PROP(Width, &Self::GetWidth, &Self::SetWidth);
VQ_PROP(Height, &Self::GetHeight, &Self::SetHeight);
VQ_END_CLASS

// The inspector's column widths as the window's store sees them.
class TvqInspectorColumns : public TPersistent {
  VQ_OBJECT(TvqInspectorColumns, TPersistent)

 public:
  explicit TvqInspectorColumns(tvqObjectInspector* view = nullptr) : view_(view) {}
  int32_t GetRowHeaderWidth() const { return view_ ? view_->header()->sectionSize(0) : 0; }
  void SetRowHeaderWidth(int32_t v) {
    if (!view_ || v <= 0) return;
    view_->Model().HeaderWidth = v;
    view_->header()->resizeSection(0, v);
  }
  int32_t GetValueWidth() const { return view_ ? view_->header()->sectionSize(1) : 0; }
  // The value column takes what the caption column leaves; kept for the record.
  void SetValueWidth(int32_t v) {
    if (view_ && v > 0) view_->Model().ValueWidth = v;
  }

 private:
  QPointer<tvqObjectInspector> view_;
};

VQ_BEGIN_CLASS(TvqInspectorColumns)
VQ_PROP(RowHeaderWidth, &Self::GetRowHeaderWidth, &Self::SetRowHeaderWidth);
VQ_PROP(ValueWidth, &Self::GetValueWidth, &Self::SetValueWidth);
VQ_END_CLASS

class TvqInspectorComponent : public TComponent {
  VQ_OBJECT(TvqInspectorComponent, TComponent)

 public:
  explicit TvqInspectorComponent(TComponent* owner = nullptr, tvqObjectInspector* view = nullptr)
      : TComponent(owner), columns_(std::make_unique<TvqInspectorColumns>(view)) {}
  TvqInspectorColumns* GetOptionsView() const { return columns_.get(); }

 private:
  std::unique_ptr<TvqInspectorColumns> columns_;
};

VQ_BEGIN_CLASS(TvqInspectorComponent)
VQ_PROP(OptionsView, &Self::GetOptionsView, nullptr);
VQ_END_CLASS

// The window as its store sees it: besides its place, where its tool bar
// sits (left, top, width and height in the window's bar area). The bar
// docks at any edge of the window; a place read back docks it at the edge
// the place lies along (a bar taller than wide at the left or right).
class TvqLayoutFormComponent : public TvqFormComponent {
  VQ_OBJECT(TvqLayoutFormComponent, TvqFormComponent)

 public:
  explicit TvqLayoutFormComponent(TComponent* owner = nullptr, QWidget* window = nullptr, QMainWindow* bars = nullptr,
                                  QToolBar* bar = nullptr)
      : TvqFormComponent(owner, window), bars_(bars), bar_(bar) {}
  int32_t GetToolbarLeft() const { return Place().x(); }
  void SetToolbarLeft(int32_t v) { Dock(QRect(v, Place().y(), Place().width(), Place().height())); }
  int32_t GetToolbarTop() const { return Place().y(); }
  void SetToolbarTop(int32_t v) { Dock(QRect(Place().x(), v, Place().width(), Place().height())); }
  int32_t GetToolbarWidth() const { return Place().width(); }
  void SetToolbarWidth(int32_t v) { Dock(QRect(Place().x(), Place().y(), v, Place().height())); }
  int32_t GetToolbarHeight() const { return Place().height(); }
  void SetToolbarHeight(int32_t v) { Dock(QRect(Place().x(), Place().y(), Place().width(), v)); }
  // The bar's own place from now on, not the one read at opening.
  void ForgetReadPlace() { placed_ = QRect(); }

 private:
  QRect Place() const { return placed_.isValid() ? placed_ : bar_ ? bar_->geometry() : QRect(); }
  void Dock(const QRect& place) {
    placed_ = place;
    if (!bars_ || !bar_ || place.width() <= 0 || place.height() <= 0) return;
    const QPoint centre = place.center();
    const Qt::ToolBarArea area = place.height() > place.width()
                                     ? (centre.x() < bars_->width() / 2 ? Qt::LeftToolBarArea : Qt::RightToolBarArea)
                                     : (centre.y() < bars_->height() / 2 ? Qt::TopToolBarArea : Qt::BottomToolBarArea);
    if (bars_->toolBarArea(bar_) != area) bars_->addToolBar(area, bar_);
  }

  QPointer<QMainWindow> bars_;
  QPointer<QToolBar> bar_;
  // What the store read, until the bar is laid out there.
  QRect placed_;
};

VQ_BEGIN_CLASS(TvqLayoutFormComponent)
VQ_PROP(ToolbarLeft, &Self::GetToolbarLeft, &Self::SetToolbarLeft);
VQ_PROP(ToolbarTop, &Self::GetToolbarTop, &Self::SetToolbarTop);
VQ_PROP(ToolbarWidth, &Self::GetToolbarWidth, &Self::SetToolbarWidth);
VQ_PROP(ToolbarHeight, &Self::GetToolbarHeight, &Self::SetToolbarHeight);
VQ_END_CLASS

}  // namespace

TfmLayout::TfmLayout(const std::string& startFolder, QWidget* parent)
    : TMdiForm(parent),
      editor_(std::make_unique<TKbdLayoutEditor>(startFolder, GetWorkModDescList(false), ProgramDialogs())),
      inspector_(std::make_unique<TvqInspectorModel>(ProgramDialogs())) {
  setObjectName("fmLayout");
  OpenWindows().push_back(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The bar area: the tool bar docks at any of its edges, the rest fills it.
  bars_ = new QMainWindow(this);
  // A main window is made a window of its own; this one lives inside the form.
  bars_->setWindowFlags(Qt::Widget);
  bars_->setObjectName("bmTools");
  bars_->setAnimated(false);
  layout->addWidget(bars_, 1);
  toolbar_ = new QToolBar("Toolbar", bars_);
  toolbar_->setObjectName("Toolbar");
  toolbar_->setMovable(true);
  toolbar_->setFloatable(false);
  bars_->addToolBar(Qt::TopToolBarArea, toolbar_);
  auto* splitter = new QSplitter(Qt::Horizontal, bars_);
  splitter->setObjectName("splRight");
  view_ = std::make_unique<TvqKbdPanelView>(editor_->Panel(), splitter);
  view_->setObjectName("kbdPanel");
  auto* pnlInsp = new QWidget(splitter);
  pnlInsp->setObjectName("pnlInsp");
  auto* inspLayout = new QVBoxLayout(pnlInsp);
  inspLayout->setContentsMargins(0, 0, 0, 0);
  auto* splInsp = new QSplitter(Qt::Vertical, pnlInsp);
  splInsp->setObjectName("splInsp");
  oiInsp_ = std::make_unique<tvqObjectInspector>(*inspector_, splInsp);
  oiInsp_->setObjectName("oiInsp");
  lblInspHelp_ = new QLabel(splInsp);
  lblInspHelp_->setObjectName("lblInspHelp");
  lblInspHelp_->setWordWrap(true);
  lblInspHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInspHelp_->setAutoFillBackground(true);
  lblInspHelp_->setBackgroundRole(QPalette::ToolTipBase);
  splInsp->addWidget(oiInsp_.get());
  splInsp->addWidget(lblInspHelp_);
  splInsp->setStretchFactor(0, 1);
  splInsp->setStretchFactor(1, 0);
  inspLayout->addWidget(splInsp);
  splitter->addWidget(view_.get());
  splitter->addWidget(pnlInsp);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  bars_->setCentralWidget(splitter);
  CreateStore(splitter, splInsp);
  connect(oiInsp_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowHelp(); });

  AddAction("aPrint", "&Print", "Send layout on print", QKeySequence("Ctrl+P"), [this] { Print(); });
  QAction* saveToBMP = AddAction("aSaveToBMP", "Save As Bitmap", "Save As Bitmap", {}, [this] { SaveToBitmap(); });
  if (const QImage image = ToolImageHook(ToolImageIndexHook("SAVE_IMAGE")); !image.isNull())
    saveToBMP->setIcon(QIcon(QPixmap::fromImage(image)));
  AddAction("aRefresh", "&Refresh", "Refresh", QKeySequence("Ctrl+R"), [this] {
    editor_->RefreshAllKeys();
    view_->viewport()->update();
  });
  toolbar_->addSeparator();
  AddAction("aSave", "&Save", "Save keyboard layout changes", QKeySequence("Ctrl+S"),
            [this] { editor_->SaveUndo(false); });
  // Captioned as the other designers caption their Undo: a user reads no action name.
  AddAction("aUndo", "&Undo", "Undo changes", {}, [this] { editor_->SaveUndo(true); });
  toolbar_->addSeparator();
  AddAction("aSaveToFile", "Save to file", "Save to file", QKeySequence("Ctrl+F"), [this] { SaveToFile(); });
  AddAction("aLoadFromFile", "Load from file", "Load from file", QKeySequence("Ctrl+L"), [this] { LoadFromFile(); });
  toolbar_->addSeparator();
  AddAction("aClear", "&Clear", "Clear keyboard layout buttons", {}, [this] { editor_->ClearKeyboard(); });
  AddAction("aAssignObject", "&Assign Object", "Assign Trade Object to current button", QKeySequence(Qt::Key_Insert),
            [this] { editor_->AssignChosenObject(false); });
  AddAction("aCreateEmpty", "Create &Empty", "Create empty button info", QKeySequence("Ctrl+N"),
            [this] { editor_->CreateEmpty(); });
  AddAction("aRemove", "&Clear Assignment", "Remove current button assignment", QKeySequence("Ctrl+Del"),
            [this] { editor_->RemoveAssignment(); });
  toolbar_->addSeparator();
  AddAction("aZoomIn", "Zoom &In", "Zoom In", QKeySequence("Ctrl+U"), [this] { editor_->ZoomIn(); });
  AddAction("aZoomOut", "Zoom &Out", "Zoom Out", QKeySequence("Ctrl+I"), [this] { editor_->ZoomOut(); });
  QAction* alt =
      AddAction("aAssignAltObject", "Assign Alt. Object", "Assign Alternative Trade Object to current button",
                QKeySequence("Alt+Ins"), [this] { editor_->AssignChosenObject(true); });
  toolbar_->removeAction(alt);

  auto* special = new QMenu(Tr("&Special"), this);
  special->setObjectName("bsSpecial");
  auto specialAction = [this, special](const std::string& name, const char* caption, int tag) {
    QAction* a = AddAction(name.c_str(), caption, "", {},
                           [this, tag] { editor_->Special(tag, QApplication::keyboardModifiers() & Qt::AltModifier); });
    a->setToolTip(QString());
    toolbar_->removeAction(a);
    special->addAction(a);
  };
  specialAction("aAlt", "ALT", kKbdSpecialAltTag);
  for (int digit = 0; digit < 10; ++digit) {
    const std::string name = "a" + std::to_string(digit);
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    specialAction(name, kDigits[digit], digit);
  }
  auto* layoutMenu = new QMenu(Tr("Layout"), this);
  layoutMenu->setObjectName("bsLayout");
  layoutMenu->addAction(Action("aSaveToFile"));
  layoutMenu->addAction(Action("aLoadFromFile"));
  toolbar_->addAction(special->menuAction());

  pmKbdItem_ = new QMenu(this);
  pmKbdItem_->setObjectName("pmKbdItem");
  pmKbdItem_->addAction(Action("aAssignObject"));
  pmKbdItem_->addAction(Action("aAssignAltObject"));
  pmKbdItem_->addAction(Action("aCreateEmpty"));
  pmKbdItem_->addMenu(special);
  pmKbdItem_->addMenu(layoutMenu);
  pmKbdItem_->addSeparator();
  pmKbdItem_->addAction(Action("aRemove"));
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_.get(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    UpdateActions();
    pmKbdItem_->popup(view_->mapToGlobal(point));
  });

  // The cursor over a key that takes the drag: a key moves, an item is assigned.
  const auto dragCursor = [this](bool accepted, int cursor) {
    if (accepted)
      view_->viewport()->setCursor(EditorCursor(cursor));
    else
      view_->viewport()->unsetCursor();
    return accepted;
  };
  view_->OnDragOver = [this, dragCursor](int32_t source, TvqKbdItem* target) {
    return dragCursor(editor_->CanDrop(source, target), kMoveKeyCursor);
  };
  view_->OnDragDrop = [this](int32_t source, TvqKbdItem* target, bool alternative) {
    Run([&] { editor_->Drop(source, target, alternative); });
  };
  // An item dragged from an editor window: the program's drag list holds it alone.
  auto draggedItem = [](const QMimeData* data) -> TReferentItem* {
    if (!TRefEditDragBinder::IsOwnDrag(data) || GetDragItems().size() != 1) return nullptr;
    return GetTradeObjOf(GetDragItems().front()) != toNone ? GetDragItems().front() : nullptr;
  };
  view_->OnDataDragOver = [this, draggedItem, dragCursor](const QMimeData* data, TvqKbdItem* target) {
    if (target == nullptr) return draggedItem(data) != nullptr;
    return dragCursor(draggedItem(data) != nullptr && editor_->CanDropItem(target), kAssignKeyCursor);
  };
  view_->OnDataDrop = [this, draggedItem](const QMimeData* data, TvqKbdItem* target, bool alternative) {
    Run([&] { editor_->DropItem(draggedItem(data), target, alternative); });
  };
  editor_->OnInspect = [this] { ShowInspected(); };
  editor_->OnCaption = [this] { SetCaption(editor_->Caption()); };
  editor_->OnBringToFront = [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
      if (sub->mdiArea() != nullptr) sub->mdiArea()->setActiveSubWindow(sub);
    } else {
      raise();
      activateWindow();
    }
  };
  inspector_->OnPropertyChanging = [this](TvqPropertyEditor*, TvqModifiedMode&, bool) { editor_->SetModified(); };
  inspector_->OnPropertyChanged = [this](TvqModifiedMode) {
    editor_->PropertyChanged();
    UpdateActions();
  };
  // A value is typed with the keyboard of the language it is kept in.
  inspector_->OnPrepareEdit = [](TvqPropertyEditor* editor) {
    if (editor != nullptr) ActivateLanguageKeyboard(KbdPropEditLanguage(*editor));
  };
  inspector_->OnShowProperty = [this](const std::string& name, TObject* object, bool& allow) {
    allow = allow && editor_->PropertyShown(name, object);
  };
  inspector_->OnEditProperty = [this](const std::string& name, TObject* object, bool& allow) {
    allow = allow && editor_->PropertyEditable(name, object);
  };
  SetCaption(editor_->Caption());
  resize(900, 520);
  UpdateActions();
}

void TfmLayout::CreateStore(QSplitter* splRight, QSplitter* splInsp) {
  storeComponent_ = new TvqLayoutFormComponent(nullptr, this, bars_, toolbar_);
  storeComponent_->SetName("fmLayout");
  storeComponent_->MdiChild = true;
  auto* pnlInsp = new TvqSplitterPane(storeComponent_, splRight, 1);
  pnlInsp->SetName("pnlInsp");
  auto* helpLabel = new TvqSplitterPane(storeComponent_, splInsp, 1);
  helpLabel->SetName("lblInspHelp");
  auto* inspector = new TvqInspectorComponent(storeComponent_, oiInsp_.get());
  inspector->SetName("oiInsp");
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  // Switched on once the window has its place (RestoreWindowLayout).
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = "TfmLayout";
  store_->Options = {soPosition};
  store_->AddEntry(storeComponent_, {"ToolbarLeft", "ToolbarTop", "ToolbarWidth", "ToolbarHeight"});
  store_->AddEntry(pnlInsp, {"Width"});
  store_->AddEntry(helpLabel, {"Height"});
  store_->AddEntry(inspector, {"OptionsView.RowHeaderWidth", "OptionsView.ValueWidth"});
}

void TfmLayout::RestoreWindowLayout() {
  if (store_ == nullptr || store_->Active()) return;
  // The kept sizes apply to the laid-out panes.
  layout()->activate();
  bars_->layout()->activate();
  // An MDI child is placed by its sub-window frame.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  storeComponent_->SetWindow(sub != nullptr ? static_cast<QWidget*>(sub) : this);
  store_->SetActive(true);
}

void TfmLayout::StoreWindowLayout() {
  if (store_ == nullptr || !store_->Active()) return;
  static_cast<TvqLayoutFormComponent*>(storeComponent_)->ForgetReadPlace();
  store_->Store();
}

TfmLayout::~TfmLayout() {
  StoreWindowLayout();
  // The component owns the store and the panes; the store writes the file as it goes.
  if (storeComponent_ != nullptr) storeComponent_->Free();
  storeComponent_ = nullptr;
  store_ = nullptr;
  auto& windows = OpenWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  inspector_->SetInspectedObjects({});
  editor_->OnInspect = nullptr;
}

QAction* TfmLayout::AddAction(const char* name, const char* caption, const char* hint, const QKeySequence& shortcut,
                              std::function<void()> execute) {
  auto* action = new QAction(Tr(caption), this);
  action->setObjectName(name);
  if (*hint != 0) action->setToolTip(Tr(hint));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  connect(action, &QAction::triggered, this, [this, execute = std::move(execute)] { Run(execute); });
  addAction(action);
  toolbar_->addAction(action);
  actions_[name] = action;
  return action;
}

QAction* TfmLayout::Action(const std::string& name) const {
  auto it = actions_.find(name);
  return it != actions_.end() ? it->second : nullptr;
}

void TfmLayout::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
  UpdateActions();
}

void TfmLayout::UpdateActions() {
  const bool assign = editor_->CanAssign();
  for (const char* name : {"aAssignObject", "aAssignAltObject", "aCreateEmpty", "aAlt"})
    Action(name)->setEnabled(assign);
  for (int digit = 0; digit < 10; ++digit) Action("a" + std::to_string(digit))->setEnabled(assign);
  Action("aRemove")->setEnabled(editor_->CanRemove());
  Action("aSave")->setEnabled(editor_->Modified());
  Action("aUndo")->setEnabled(editor_->Modified());
  Action("aZoomIn")->setEnabled(editor_->CanZoomIn());
  Action("aZoomOut")->setEnabled(editor_->CanZoomOut());
}

void TfmLayout::ShowHelp() { lblInspHelp_->setText(QString::fromStdString(inspector_->HelpText())); }

void TfmLayout::ShowInspected() {
  TObject* object = editor_->Inspected();
  inspector_->ReadOnly = editor_->InspectedReadOnly();
  if (object == nullptr) {
    inspector_->SetInspectedObjects({});
    ShowHelp();
    UpdateActions();
    return;
  }
  // The captions of the reference editor; without them the window cannot work.
  if (!LoadObjectsAliases({object}, inspector_->Aliases(), true)) {
    inspector_->SetInspectedObjects({});
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
    return;
  }
  inspector_->HiddenProps = HiddenPropertiesHook(object, false);
  inspector_->SetInspectedObject(object);
  inspector_->RefreshRows(true);
  ShowHelp();
  UpdateActions();
}

void TfmLayout::SetLayout(TKbdLayout* layout) {
  editor_->SetLayout(layout);
  ShowInspected();
}

TfmLayout* TfmLayout::FindOpen(const TKbdLayout* layout) {
  for (TfmLayout* window : OpenWindows())
    if (layout != nullptr && window->editor_->Layout() == layout) return window;
  return nullptr;
}

bool TfmLayout::event(QEvent* event) {
  const int message = int(event->type());
  if (message != kMsgCaptionsChanged && message != kMsgLanguageChanged && message != kMsgAltLanguageSwitched)
    return TMdiForm::event(event);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit restore([&] { QApplication::restoreOverrideCursor(); });
  if (message == kMsgAltLanguageSwitched)
    editor_->RefreshAllKeys();
  else
    ShowInspected();
  return true;
}

void TfmLayout::closeEvent(QCloseEvent* event) {
  if (!editor_->CloseQuery()) {
    event->ignore();
    return;
  }
  inspector_->SetInspectedObjects({});
  // A closed window is freed later; it is no longer the layout's editor.
  auto& windows = OpenWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  StoreWindowLayout();
  event->accept();
}

void TfmLayout::reject() { close(); }

void TfmLayout::SaveToFile() {
  TFileChoice choice{.Save = true, .Caption = Translate("Save File..."), .Filter = kDataFilter, .DefaultExt = "txt"};
  const std::string file = ProgramDialogs().ChooseFile(choice);
  if (!file.empty()) editor_->SaveKeysToFile(file);
}

void TfmLayout::LoadFromFile() {
  TFileChoice choice{.Save = false, .Caption = Translate("Open File..."), .Filter = kDataFilter, .DefaultExt = "txt"};
  const std::string file = ProgramDialogs().ChooseFile(choice);
  if (!file.empty()) editor_->LoadKeysFromFile(file);
}

void TfmLayout::PrintTo(QPrinter& printer) {
  printer.setDocName(QString::fromStdString(Caption()));
  QPainter painter(&printer);
  if (!painter.isActive()) throw Exception(Translate("The printer could not be started."));
  QFont font("Microsoft Sans Serif", 10);
  painter.setFont(font);
  const QString header =
      QString::fromStdString(Caption()) + " " + QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
  const int textHeight = painter.fontMetrics().height();
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  TQtKbdCanvas canvas(painter, TScreenRect::Bounds(0, 0, page.width(), page.height()), printer.resolution(),
                      printer.resolution());
  editor_->Panel().PaintTo(canvas, 0, 2 * textHeight, TvqKbdPanel::kPaintPrint);
  painter.setPen(Qt::black);
  painter.setFont(font);
  painter.drawText(0, painter.fontMetrics().ascent(), header);
}

void TfmLayout::Print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit restore([&] { QApplication::restoreOverrideCursor(); });
  PrintTo(printer);
}

void TfmLayout::SaveToBitmap() {
  TFileChoice choice{
      .Save = true, .Caption = Translate("Save As Bitmap"), .Filter = kBitmapFilter, .DefaultExt = "bmp"};
  const std::string file = ProgramDialogs().ChooseFile(choice);
  if (file.empty()) return;
  if (!editor_->Bitmap(kBitmapPpi).save(QString::fromStdString(file), "BMP"))
    throw Exception(Format(Translate("The picture could not be saved to '%s'."), {TVarRec(file)}));
}

int KbdLayoutKeyCount(TfmLayout& form) { return form.Editor().Panel().Count(); }

bool AssignKbdLayoutKey(TfmLayout& form, int32_t code, TReferentItem* object, int digit) {
  TKbdLayoutEditor& editor = form.Editor();
  TvqKbdItem* key = editor.Panel().FindItem(code);
  if (key == nullptr) return false;
  editor.Panel().SelectItem(key);
  if (object != nullptr) {
    // As a dish dropped on the key from an editor's list.
    if (!editor.CanDropItem(key)) return false;
    editor.DropItem(object, key, false);
    return true;
  }
  editor.Special(digit, false);
  return true;
}

bool SaveKbdLayout(TfmLayout& form) { return form.Editor().SaveUndo(false); }

std::string KbdLayoutKeyCaption(TfmLayout& form, int32_t code) {
  const TvqKbdItem* key = form.Editor().Panel().FindItem(code);
  return key != nullptr ? key->Caption() : "?";
}

TfmLayout* OpenKbdLayoutEditor(TKbdLayout* layout) {
  if (TfmLayout* open = TfmLayout::FindOpen(layout)) {
    if (open->Editor().OnBringToFront) open->Editor().OnBringToFront();
    return open;
  }
  auto* form = new TfmLayout(KbdLayoutStartFolder());
  ShowAsMdiChild(form);
  form->RestoreWindowLayout();
  form->SetLayout(layout);
  return form;
}

}  // namespace vq
