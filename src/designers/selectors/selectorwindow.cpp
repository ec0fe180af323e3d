#include "designers/selectors/selectorwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "cashscreen/bitmaps.h"
#include "cashscreen/buttonpanelwidget.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/savingpanel.h"
#include "core/text/localize.h"
#include "designers/forms/actncommon.h"
#include "designers/forms/formdesign.h"
#include "designers/keyboard/layoutedit.h"
#include "designers/selectors/selectorinspector.h"
#include "designers/selectors/selectoropen.h"
#include "domain/halls/selectors.h"
#include "inspector/settings/inspsettingsview.h"
#include "kernel/programcontext.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "rtl/classes.h"
#include "rtl/clock.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/mdiform.h"
#include "ui/propstore.h"
#include "ui/qtext.h"

namespace vq {

namespace {

std::vector<TfmSelEditor*>& OpenEditors() {
  static std::vector<TfmSelEditor*> editors;
  return editors;
}

class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

void BringForward(QWidget* form) {
  QWidget* frame = form->parentWidget() ? form->parentWidget() : form;
  frame->raise();
  frame->activateWindow();
}

}  // namespace

// The editor's settings as published properties, so the window's store keeps them.
class TSelEditorSettings : public TComponent {
  VQ_OBJECT(TSelEditorSettings, TComponent)

 public:
  explicit TSelEditorSettings(TComponent* owner = nullptr) : TComponent(owner) {}
  TfmSelEditor* Editor = nullptr;
  std::int32_t GetGridStepValue() const { return Editor->Design().GridStepValue(); }
  void SetGridStepValue(std::int32_t v) { Editor->Design().SetGridStepValue(v); }
  std::string GetGridStepsText() const { return Editor->Design().GridStepsText(); }
  void SetGridStepsText(std::string v) { Editor->Design().SetGridStepsText(v); }
  bool GetSnapToGrid() const { return Editor->Action("aSnapToGrid")->isChecked(); }
  void SetSnapToGrid(bool v) { Editor->Action("aSnapToGrid")->setChecked(v); }
  bool GetSnapToObjects() const { return Editor->Action("aSnapToObjects")->isChecked(); }
  void SetSnapToObjects(bool v) { Editor->Action("aSnapToObjects")->setChecked(v); }
  bool GetShowItemsOnce() const { return Editor->Action("aShowOnce")->isChecked(); }
  void SetShowItemsOnce(bool v) { Editor->Action("aShowOnce")->setChecked(v); }
};

VQ_BEGIN_CLASS(TSelEditorSettings)
VQ_PROP(GridStepValue, &Self::GetGridStepValue, &Self::SetGridStepValue);
VQ_PROP(GridStepsText, &Self::GetGridStepsText, &Self::SetGridStepsText);
VQ_PROP(SnapToGrid, &Self::GetSnapToGrid, &Self::SetSnapToGrid);
VQ_PROP(SnapToObjects, &Self::GetSnapToObjects, &Self::SetSnapToObjects);
VQ_PROP(ShowItemsOnce, &Self::GetShowItemsOnce, &Self::SetShowItemsOnce);
VQ_END_CLASS

// A palette entry as an object the button panel can list.
struct TPaletteObject : TObject {
  explicit TPaletteObject(TPaletteEntry entry, bool back = false) : Entry(std::move(entry)), Back(back) {}
  TPaletteEntry Entry;
  bool Back = false;
};

// The palette panel's events, which take a method of an object.
struct TPaletteEvents : TObject {
  TfmSelEditor* Editor = nullptr;
  void AfterConnect(TObject* object, TGCustomButton* button) {
    auto* entry = dynamic_cast<TPaletteObject*>(object);
    const bool group = entry != nullptr && !entry->Back && entry->Entry.Kind == TPaletteKind::TradeGroup;
    button->SetDisplayedPicture(group ? Editor->GroupPicture(entry->Entry) : IPtr<tNewReusableBitmap>());
  }
};

// --- the design area

TSelectorDesignArea::TSelectorDesignArea(TSelectorDesign& design, QWidget* parent) : QWidget(parent), design_(design) {
  setObjectName("pnlDesign");
  setAcceptDrops(true);
  design_.Surface().OnInvalidate = [this](const TScreenRect&) { Refresh(); };
  Refresh();
}

void TSelectorDesignArea::Refresh() {
  picture_ = PaintScreenImage(design_.Panel());
  setFixedSize(std::max(1, picture_.width()), std::max(1, picture_.height()));
  update();
}

void TSelectorDesignArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
  const TFormDesignSurface& surface = design_.Surface();
  for (TVisualComponent* c : surface.Selection()) {
    if (c == design_.Panel()) continue;
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    painter.drawRect(ToQRect(surface.RootBounds(c)).adjusted(0, 0, -1, -1));
    for (int handle = 0; handle < 8; ++handle)
      painter.fillRect(ToQRect(surface.HandleRect(c, handle)), surface.Selection().size() == 1 ? Qt::black : Qt::gray);
  }
}

void TSelectorDesignArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  design_.Surface().MouseDown(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier);
  Refresh();
}

void TSelectorDesignArea::mouseMoveEvent(QMouseEvent* event) {
  design_.MouseMoved();
  if (!design_.Surface().Dragging()) return;
  const QPoint at = event->position().toPoint();
  design_.Surface().MouseMove(at.x(), at.y());
}

void TSelectorDesignArea::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // The snap waits for the release: the size check after it rounds down.
    design_.MouseReleased();
    design_.Surface().MouseUp(at.x(), at.y());
    Refresh();
  }
  // The right button's pop-up comes through the widget's context-menu request.
}

void TSelectorDesignArea::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TSelectorDesignArea::dragMoveEvent(QDragMoveEvent* event) {
  // Only a reference editor's drag of this program carries the drag list.
  if (TRefEditDragBinder::IsOwnDrag(event->mimeData()) && design_.AcceptsDrop(GetDragItems()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TSelectorDesignArea::dropEvent(QDropEvent* event) {
  std::vector<TReferentItem*>& dragged = GetDragItems();
  if (!TRefEditDragBinder::IsOwnDrag(event->mimeData()) || !design_.AcceptsDrop(dragged)) return;
  const QPoint at = event->position().toPoint();
  design_.Drop(dragged.front(), at.x(), at.y());
  event->acceptProposedAction();
  Refresh();
}

// --- the window

TfmSelEditor::TfmSelEditor(std::unique_ptr<ISelectorStore> store, QWidget* parent)
    : TMdiForm(parent), design_(std::make_unique<TSelectorDesign>(std::move(store))) {
  setObjectName("TfmSelEditor");
  setMinimumSize(540, 400);
  OpenEditors().push_back(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* menu = new QMenuBar(this);
  layout->setMenuBar(menu);
  toolbar_ = new QToolBar("Toolbar", this);
  toolbar_->setObjectName("Toolbar");
  layout->addWidget(toolbar_);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("splMain");
  auto* pnlDesign = new QWidget(split);
  auto* designLayout = new QVBoxLayout(pnlDesign);
  designLayout->setContentsMargins(0, 0, 0, 0);
  auto* pnlTop = new QWidget(pnlDesign);
  pnlTop->setObjectName("pnlTop");
  auto* topLayout = new QHBoxLayout(pnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  palette_ = new TButtonPanelWidget(pnlTop);
  palette_->setObjectName("bpButtons");
  palette_->SetGridLimit(10, 2);
  palette_->setFixedHeight(110);
  topLayout->addWidget(palette_, 1);
  // The alignment palette stands at the palette's right.
  alignPalette_ = new QWidget(pnlTop);
  alignPalette_->setObjectName("AlignPalette");
  new QGridLayout(alignPalette_);
  topLayout->addWidget(alignPalette_, 0, Qt::AlignTop);
  designLayout->addWidget(pnlTop);
  tabs_ = new QTabBar(pnlDesign);
  tabs_->setObjectName("tcPages");
  tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  designLayout->addWidget(tabs_);
  auto* scroller = new QScrollArea(pnlDesign);
  scroller->setObjectName("FDesignForm");
  area_ = new TSelectorDesignArea(*design_, scroller);
  area_->setContextMenuPolicy(Qt::CustomContextMenu);
  scroller->setWidget(area_);
  designLayout->addWidget(scroller, 1);
  split->addWidget(pnlDesign);
  TSelectorInspectorRules rules;
  rules.Shows = [this](TObject* object, const std::string& name) { return design_->InspectorShows(object, name); };
  rules.Editable = &TSelectorDesign::InspectorEditable;
  rules.Changed = [this](const std::string& name, const std::vector<TObject*>& objects) {
    design_->InspectedPropertyChanged(name, objects);
    area_->Refresh();
  };
  rules.Page = [this]() -> TObject* { return design_->Panel(); };
  rules.PageName = [this](bool alternative) { return design_->PageName(alternative); };
  rules.SetPageName = [this](bool alternative, const std::string& name) { design_->SetPageName(alternative, name); };
  inspector_ = std::make_unique<TSelectorInspector>(split, std::move(rules));
  auto* pnlProps = inspector_->Widget();
  pnlProps->setMinimumWidth(180);
  split->addWidget(pnlProps);
  split->setStretchFactor(0, 1);
  layout->addWidget(split, 1);

  QAction* aClearAll = Add("aClearAll", "&Clear All", &TfmSelEditor::ClearAll);
  QAction* aPlaceAll = Add("aPlaceAll", "&Place All", &TfmSelEditor::PlaceAll);
  QAction* aShowOnce = Add("aShowOnce", "Show &Objects Once", nullptr);
  aShowOnce->setCheckable(true);
  connect(aShowOnce, &QAction::toggled, this, [this](bool on) { design_->SetShowItemsOnce(on); });
  QAction* aSave = Add("aSave", "&Save", &TfmSelEditor::Save);
  aSave->setShortcut(QKeySequence("Ctrl+S"));
  QAction* aUndo = Add("aUndo", "&Undo", &TfmSelEditor::Undo);
  aUndo->setShortcut(QKeySequence("Ctrl+Z"));
  QAction* aNewPage = Add("aNewPage", "New &Page", &TfmSelEditor::NewPage);
  QAction* aDelPage = Add("aDelPage", "&Delete Page", &TfmSelEditor::DeletePage);
  QAction* aDefButtons = Add("aDefButtons", "&Add Default Buttons", &TfmSelEditor::DefaultButtons);
  QAction* aDelete = Add("aDelete", "&Delete", &TfmSelEditor::DeleteSelected);
  QAction* aBringToFront = Add("aBringToFront", "Bring To &Front", &TfmSelEditor::BringToFront);
  QAction* aSendToBack = Add("aSendToBack", "Send To &Back", &TfmSelEditor::SendToBack);
  QAction* aSnapToGrid = Add("aSnapToGrid", "&Snap to grid", nullptr);
  aSnapToGrid->setCheckable(true);
  aSnapToGrid->setChecked(design_->SnapToGrid());
  connect(aSnapToGrid, &QAction::toggled, this, [this](bool on) { design_->SetSnapToGrid(on); });
  QAction* aSnapToObjects = Add("aSnapToObjects", "Snap to o&bjects", nullptr);
  aSnapToObjects->setCheckable(true);
  aSnapToObjects->setEnabled(false);
  static constexpr std::pair<const char*, const char*> kTemplates[] = {{"aSaveStyle", "Save Style"},
                                                                       {"aLoadStyle", "Load Style"},
                                                                       {"aSavePlacement", "Save Placement"},
                                                                       {"aLoadPlacement", "Load Placement"}};
  QAction* templates[4];
  for (int i = 0; i < 4; ++i) {
    templates[i] = Add(kTemplates[i].first, kTemplates[i].second, nullptr);
    connect(templates[i], &QAction::triggered, this, [this, i] {
      design_->RunTemplateCommand(static_cast<TSelectorDesign::TTemplateCommand>(i));
      area_->Refresh();
    });
  }
  static constexpr struct {
    const char* Name;
    const char* Caption;
    TDesignAlign Mode;
  } kAligns[] = {{"aLeft", "Left", TDesignAlign::Left},        {"aCenterH", "Centre", TDesignAlign::Centre},
                 {"aRight", "Right", TDesignAlign::Right},     {"aTop", "Top", TDesignAlign::Top},
                 {"aCenterV", "Middle", TDesignAlign::Middle}, {"aBottom", "Bottom", TDesignAlign::Bottom}};
  for (const auto& align : kAligns) {
    QAction* action = Add(align.Name, align.Caption, nullptr);
    connect(action, &QAction::triggered, this, [this, mode = align.Mode] {
      if (!design_->AlignSelection(mode)) return;
      area_->Refresh();
      inspector_->Refresh();
    });
    // Two rows of three: the horizontal edges, then the vertical ones.
    auto* button = new QToolButton(alignPalette_);
    button->setDefaultAction(action);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int index = int(&align - kAligns);
    static_cast<QGridLayout*>(alignPalette_->layout())->addWidget(button, index / 3, index % 3);
  }
  QAction* aGridStepInsert = Add("aGridStepInsert", "&Add new value...", &TfmSelEditor::AddGridStep);
  QAction* aGridStepRemove = Add("aGridStepRemove", "&Remove current value", &TfmSelEditor::RemoveGridStep);

  QMenu* edit = menu->addMenu(Tr("&Edit"));
  edit->menuAction()->setProperty(kCaptionKey, "&Edit");
  edit->addActions({aSave, aUndo});
  edit->addSeparator();
  edit->addActions({aClearAll, aPlaceAll, aDefButtons, aDelete, aBringToFront, aSendToBack});
  edit->addSeparator();
  edit->addActions({aNewPage, aDelPage});
  QMenu* view = menu->addMenu(Tr("&View"));
  view->menuAction()->setProperty(kCaptionKey, "&View");
  view->addActions({aShowOnce, aSnapToGrid, aSnapToObjects});
  gridMenu_ = view->addMenu(Tr("&Gird step"));
  gridMenu_->menuAction()->setProperty(kCaptionKey, "&Gird step");
  gridMenu_->setObjectName("bsiGridStep");
  view->addActions({aGridStepInsert, aGridStepRemove});
  toolbar_->addAction(aClearAll);
  toolbar_->addSeparator();
  toolbar_->addActions({aNewPage, aDelPage});
  toolbar_->addSeparator();
  toolbar_->addActions({aSave, aUndo});
  toolbar_->addSeparator();
  toolbar_->addActions({aPlaceAll, aShowOnce});

  connect(area_, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
    QMenu popup(this);
    popup.setObjectName("bpmTools");
    popup.addActions({aDefButtons, aDelete});
    popup.addSeparator();
    popup.addActions({aBringToFront, aSendToBack});
    popup.addSeparator();
    popup.addActions({templates[0], templates[1]});
    popup.addSeparator();
    popup.addActions({templates[2], templates[3]});
    popup.exec(area_->mapToGlobal(at));
  });
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs_, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
    if (design_->SingleSelector()) return;
    QMenu popup(this);
    popup.setObjectName("bpmTabs");
    popup.addActions({aNewPage, aDelPage});
    popup.exec(tabs_->mapToGlobal(at));
  });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (updatingTabs_ || index < 0) return;
    // The tab changes only when the page shown was saved.
    if (!design_->ChangePage(index)) UpdatePages();
  });
  palette_->OnGetObjects = [this] {
    std::vector<TObject*> objects;
    for (const auto& o : shown_) objects.push_back(o.get());
    return objects;
  };
  palette_->OnGetFace = [this](TObject* object, TButtonPanelFace& face) {
    auto* entry = dynamic_cast<TPaletteObject*>(object);
    if (entry == nullptr) return false;
    face.Caption = entry->Entry.Caption;
    face.BackColor = entry->Entry.Color;
    // The armed entry stands out.
    if (design_->Armed() != nullptr && *design_->Armed() == entry->Entry) face.BackColor = 0x00FFFF;
    return true;
  };
  palette_->OnPressed = [this](TObject* object) { PalettePressed(object); };
  // A group of items shows the picture of its first item's class.
  paletteEvents_ = std::make_unique<TPaletteEvents>();
  paletteEvents_->Editor = this;
  palette_->Panel()->AfterConnectObject = MethodOf<&TPaletteEvents::AfterConnect>(paletteEvents_.get());

  design_->Ask = [](const std::string& question) { return ProgramDialogs().AskYesNo(question); };
  design_->AskYesNoCancel = [](const std::string& question) { return vq::AskYesNoCancel(ProgramDialogs(), question); };
  design_->ShowError = [](const std::string& text) { ProgramDialogs().ShowMessage(TMessageKind::Error, text); };
  design_->OnPagesChanged = [this] { UpdatePages(); };
  design_->OnPaletteChanged = [this] { UpdatePalette(); };
  design_->OnStateChanged = [this] { UpdateState(); };
  design_->OnLayoutLoaded = [this] {
    // The whole page fits across the window.
    setMinimumWidth(design_->Panel()->Width());
    // The objects the inspector showed are gone.
    inspector_->Inspect(design_->InspectedSelection());
    area_->Refresh();
  };
  design_->Surface().OnSelectionChanged = [this] { SelectionChanged(); };

  CreateStore(pnlProps);
  tabDragTimer_ = new QTimer(this);
  tabDragTimer_->setObjectName("tmrTabDrag");
  tabDragTimer_->setSingleShot(true);
  tabDragTimer_->setInterval(500);
  connect(tabDragTimer_, &QTimer::timeout, this, [this] { TabDragTimer(); });
  tabs_->setAcceptDrops(true);
  tabs_->installEventFilter(this);
  timer_ = new QTimer(this);
  timer_->setObjectName("Timer");
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
  timer_->start();
  UpdateGridSteps();
  UpdateState();
}

TfmSelEditor::~TfmSelEditor() {
  // The palette's buttons show the entries below: it goes before them.
  palette_->Panel()->AfterConnectObject = {};
  delete palette_;
  palette_ = nullptr;
  StoreSettings();
  // The component owns the store and the settings.
  delete storeComponent_;
  std::erase(OpenEditors(), this);
  inspector_->Inspect({});
  design_->Surface().OnInvalidate = {};
  design_->Surface().OnSelectionChanged = {};
  design_->OnPagesChanged = {};
  design_->OnPaletteChanged = {};
  design_->OnStateChanged = {};
  design_->OnLayoutLoaded = {};
}

void TfmSelEditor::CreateStore(QWidget* pnlProps) {
  storeComponent_ = new TvqFormComponent(nullptr, this);
  storeComponent_->SetName("fmSelEditor");
  storeComponent_->MdiChild = true;
  auto* settings = new TSelEditorSettings(storeComponent_);
  settings->SetName("Settings");
  settings->Editor = this;
  auto* props = new TvqWidgetComponent(storeComponent_, pnlProps);
  props->SetName("pnlProps");
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = "TfmSelEditor";
  store_->Options = {soPosition};
  store_->AddEntry(settings, {"GridStepValue", "GridStepsText", "SnapToGrid", "SnapToObjects", "ShowItemsOnce"});
  store_->AddEntry(props, {"Width"});
}

void TfmSelEditor::RestoreSettings() {
  if (store_ == nullptr || store_->Active()) return;
  // An MDI child is placed by its sub-window frame.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  storeComponent_->SetWindow(sub != nullptr ? static_cast<QWidget*>(sub) : this);
  store_->SetActive(true);
  UpdateGridSteps();
}

void TfmSelEditor::StoreSettings() {
  if (store_ != nullptr && store_->Active()) store_->Store();
}

QAction* TfmSelEditor::Add(const char* name, const char* caption, void (TfmSelEditor::*handler)()) {
  auto* action = new QAction(Tr(caption), this);
  action->setObjectName(name);
  action->setProperty(kCaptionKey, caption);
  if (handler != nullptr) connect(action, &QAction::triggered, this, handler);
  addAction(action);
  actions_[name] = action;
  return action;
}

QAction* TfmSelEditor::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it != actions_.end() ? it->second : nullptr;
}

TfmSelEditor* TfmSelEditor::FindOpen(const TSelectorGroup* group, std::int32_t operation, std::int32_t parameter) {
  for (TfmSelEditor* e : OpenEditors())
    if (!e->design_->SingleSelector() && e->design_->Group() == group && e->design_->Operation() == operation &&
        e->design_->Parameter() == parameter)
      return e;
  return nullptr;
}

TfmSelEditor* TfmSelEditor::FindOpenOn(const TSelectorGroup* group, const TSelector* selector) {
  for (TfmSelEditor* e : OpenEditors())
    if (e->design_->Group() == group && e->design_->CurrentSelector() == selector) return e;
  return nullptr;
}

bool TfmSelEditor::event(QEvent* event) {
  if (event->type() != kLanguageChangedEvent && int(event->type()) != kMsgAltLanguageSwitched)
    return TMdiForm::event(event);
  // Qt fonts carry no charset: the tool bar and menus take the new language's texts.
  for (QAction* action : findChildren<QAction*>()) {
    const QByteArray caption = action->property(kCaptionKey).toByteArray();
    if (!caption.isEmpty()) action->setText(Tr(caption.constData()));
  }
  UpdatePalette();
  inspector_->Rebuild();
  UpdateState();
  return true;
}

void TfmSelEditor::SelectionChanged() {
  inspector_->Inspect(design_->InspectedSelection());
  UpdateState();
}

void TfmSelEditor::SetReadOnly(bool value) {
  design_->SetReadOnly(value);
  inspector_->SetReadOnly(value);
  UpdateState();
}

void TfmSelEditor::TimerTick() {
  design_->Tick(CurrentClock().NowMs());
  area_->Refresh();
}

void TfmSelEditor::UpdateState() {
  setWindowTitle(QString::fromStdString(design_->Caption()));
  const bool ro = design_->ReadOnly();
  const auto& selection = design_->Surface().Selection();
  const bool selected = !selection.empty();
  const bool panelSelected = std::find(selection.begin(), selection.end(),
                                       static_cast<TVisualComponent*>(design_->Panel())) != selection.end();
  Action("aSave")->setEnabled(design_->Modified());
  Action("aUndo")->setEnabled(design_->Modified());
  // Greyed while read-only rather than doing nothing when chosen.
  for (const char* name : {"aClearAll", "aPlaceAll", "aDefButtons"}) Action(name)->setEnabled(!ro);
  Action("aDelete")->setEnabled(!ro && selected && !panelSelected);
  Action("aBringToFront")->setEnabled(!ro && selected);
  Action("aSendToBack")->setEnabled(!ro && selected);
  for (const char* align : {"aLeft", "aCenterH", "aRight", "aTop", "aCenterV", "aBottom"})
    Action(align)->setEnabled(!ro && selection.size() > 1 && selection.front() != design_->Panel());
  Action("aNewPage")->setVisible(!design_->SingleSelector());
  Action("aDelPage")->setVisible(!design_->SingleSelector());
  Action("aDelPage")->setEnabled(design_->CanDeletePage());
  static constexpr const char* kTemplateActions[] = {"aSaveStyle", "aLoadStyle", "aSavePlacement", "aLoadPlacement"};
  for (int i = 0; i < 4; ++i) {
    TCommonActionState state;
    design_->TemplateCommandState(static_cast<TSelectorDesign::TTemplateCommand>(i), state);
    Action(kTemplateActions[i])->setEnabled(state.Enabled);
  }
  for (std::int32_t step : design_->GridSteps())
    if (QAction* a = Action(TSelectorDesign::GridStepActionName(step))) a->setChecked(step == design_->GridStepValue());
  area_->update();
}

void TfmSelEditor::UpdatePages() {
  updatingTabs_ = true;
  while (tabs_->count() > int(design_->Pages().size())) tabs_->removeTab(tabs_->count() - 1);
  for (std::size_t i = 0; i < design_->Pages().size(); ++i) {
    const QString caption = QString::fromStdString(design_->Pages()[i].Selector->GetCaption(false));
    if (int(i) < tabs_->count())
      tabs_->setTabText(int(i), caption);
    else
      tabs_->addTab(caption);
  }
  if (design_->CurrentIndex() >= 0) tabs_->setCurrentIndex(design_->CurrentIndex());
  // The page area would take the bar's height otherwise.
  if (tabs_->count() > 0) tabs_->setMinimumHeight(tabs_->sizeHint().height());
  updatingTabs_ = false;
  area_->Refresh();
  UpdateState();
}

void TfmSelEditor::UpdatePalette() {
  shown_.clear();
  std::vector<TPaletteEntry> entries;
  if (openGroup_ != nullptr) {
    entries = design_->PaletteChildren(*openGroup_);
    shown_.push_back(std::make_unique<TPaletteObject>(ServiceEntry(2), true));
  } else {
    entries = design_->PaletteRoot();
  }
  for (TPaletteEntry& entry : entries) shown_.push_back(std::make_unique<TPaletteObject>(std::move(entry)));
  palette_->Rebuild();
}

IPtr<tNewReusableBitmap> TfmSelEditor::GroupPicture(const TPaletteEntry& group) {
  if (auto kept = groupPictures_.find(group.TradeKind); kept != groupPictures_.end()) return kept->second;
  const std::vector<TPaletteEntry> items = design_->PaletteChildren(group);
  if (items.empty() || items.front().Item == nullptr) return {};
  const QImage image = ObjectTypeImageHook(items.front().Item->ClassName());
  // Without an image the next request tries again.
  if (image.isNull()) return {};
  IPtr<TReusableBitmap> picture(new TReusableBitmap);
  picture->GetBitmap()->SetImage(image);
  IPtr<tNewReusableBitmap> shown(static_cast<tNewReusableBitmap*>(picture.Get()));
  groupPictures_[group.TradeKind] = shown;
  return shown;
}

void TfmSelEditor::PalettePressed(TObject* object) {
  auto* pressed = dynamic_cast<TPaletteObject*>(object);
  if (pressed == nullptr) return;
  const TPaletteEntry entry = pressed->Entry;
  if (pressed->Back) {
    openGroup_.reset();
  } else if (entry.Kind == TPaletteKind::TradeGroup || entry.Kind == TPaletteKind::ServiceGroup ||
             entry.Kind == TPaletteKind::ComponentsGroup) {
    openGroup_ = std::make_unique<TPaletteEntry>(entry);
  } else {
    design_->Arm(entry);
    palette_->RepaintObject(object);
    return;
  }
  UpdatePalette();
}

bool TfmSelEditor::PressPalette(const std::string& caption) {
  for (std::size_t i = 0; i < shown_.size(); ++i)
    if (static_cast<TPaletteObject*>(shown_[i].get())->Entry.Caption == caption) {
      PalettePressed(shown_[i].get());
      return true;
    }
  return false;
}

void TfmSelEditor::UpdateGridSteps() {
  gridMenu_->clear();
  bool first = true;
  for (std::int32_t step : design_->GridSteps()) {
    const std::string name = TSelectorDesign::GridStepActionName(step);
    QAction* action = Action(name);
    if (action == nullptr) {
      action = new QAction(step == 0 ? Tr("&No grid") : QString("&%1").arg(step), this);
      action->setObjectName(QString::fromStdString(name));
      action->setCheckable(true);
      connect(action, &QAction::triggered, this, [this, step] { design_->SetGridStepValue(step); });
      addAction(action);
      actions_[name] = action;
    }
    gridMenu_->addAction(action);
    if (first) gridMenu_->addSeparator();
    first = false;
  }
  UpdateState();
}

void TfmSelEditor::ClearAll() {
  if (design_->ClearAll()) area_->Refresh();
}

void TfmSelEditor::PlaceAll() {
  if (design_->PlaceAll()) area_->Refresh();
}

void TfmSelEditor::Save() { design_->SaveCurrentPage(); }

void TfmSelEditor::Undo() {
  design_->RevertCurrentPage();
  area_->Refresh();
}

void TfmSelEditor::NewPage() {
  try {
    design_->NewPage();
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TfmSelEditor::DeletePage() {
  try {
    design_->DeleteCurrentPage();
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TfmSelEditor::DefaultButtons() {
  if (design_->AddDefaultButtons() > 0) area_->Refresh();
}

void TfmSelEditor::DeleteSelected() {
  if (design_->DeleteSelection()) area_->Refresh();
}

void TfmSelEditor::BringToFront() {
  if (design_->Surface().BringToFront()) design_->SetModified();
  area_->Refresh();
}

void TfmSelEditor::SendToBack() {
  if (design_->Surface().SendToBack()) design_->SetModified();
  area_->Refresh();
}

void TfmSelEditor::AddGridStep() {
  std::string text;
  if (!ProgramDialogs().AskText(Translate("Grid Step"), Translate("Input"), text)) return;
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size() || value < 0) return;
    design_->AddGridStep(value);
  } catch (const std::exception&) {
    return;
  }
  UpdateGridSteps();
}

void TfmSelEditor::RemoveGridStep() {
  design_->RemoveCurrentGridStep();
  UpdateGridSteps();
}

void TfmSelEditor::DragOverTab(int index) {
  if (index < 0 || index >= tabs_->count() || !tabs_->isTabVisible(index) || index == design_->CurrentIndex()) {
    dragTab_ = -1;
    tabDragTimer_->stop();
    return;
  }
  if (index == dragTab_ && tabDragTimer_->isActive()) return;
  dragTab_ = index;
  tabDragTimer_->start();
}

void TfmSelEditor::TabDragTimer() {
  const int index = dragTab_;
  dragTab_ = -1;
  tabDragTimer_->stop();
  if (index >= 0 && index != design_->CurrentIndex() && !design_->ChangePage(index)) UpdatePages();
}

bool TfmSelEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabs_) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!TRefEditDragBinder::IsOwnDrag(drag->mimeData()) || GetDragItems().empty()) break;
        DragOverTab(tabs_->tabAt(drag->position().toPoint()));
        // Tabs take no drop: the page shown takes it.
        drag->accept();
        return true;
      }
      case QEvent::DragLeave:
      case QEvent::Drop:
        DragOverTab(-1);
        break;
      default:
        break;
    }
  }
  return TMdiForm::eventFilter(watched, event);
}

void TfmSelEditor::changeEvent(QEvent* event) {
  TMdiForm::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  // Captions, the palette and the inspector follow the new language.
  UpdatePalette();
  inspector_->Refresh();
  UpdateState();
}

void TfmSelEditor::closeEvent(QCloseEvent* event) {
  // A viewer closes at once; an editor only once its page is stored.
  if (!design_->ReadOnly() && !design_->SaveCurrentPage()) {
    event->ignore();
    return;
  }
  TMdiForm::closeEvent(event);
}

// --- opening

namespace {

TfmSelEditor* NewEditor() {
  auto* form = new TfmSelEditor(NewReferenceSelectorStore());
  ShowAsMdiChild(form);
  form->RestoreSettings();
  return form;
}

}  // namespace

TfmSelEditor* EditSelectorPages(TSelectorGroup* group, std::int32_t operation, std::int32_t parameter, bool readOnly) {
  if (group == nullptr) return nullptr;
  TSelectorDesign::CheckModelSize(group);
  if (TSelectorDesign::ParameterCollection(operation) == 0) return nullptr;
  TWaitCursor wait;
  TfmSelEditor* form = TfmSelEditor::FindOpen(group, operation, parameter);
  if (form != nullptr) {
    BringForward(form);
  } else {
    form = NewEditor();
    if (!form->Design().OpenOperation(group, operation, parameter)) {
      // Cancelled before the first page: the window goes at once.
      QTimer::singleShot(0, form, [form] { form->close(); });
      return nullptr;
    }
  }
  form->SetReadOnly(readOnly);
  return form;
}

TfmSelEditor* EditSelector(TSelectorGroup* group, TSelector* selector, bool readOnly) {
  if (selector == nullptr) return nullptr;
  if (group == nullptr) group = selector->GetGroup();
  if (group == nullptr) return nullptr;
  TfmSelEditor* form = EditSelectorPages(group, selector->FGoToOperation, selector->FParameter, readOnly);
  if (form == nullptr) {
    TSelectorDesign::CheckModelSize(group);
    form = TfmSelEditor::FindOpenOn(group, selector);
    if (form != nullptr) {
      BringForward(form);
    } else {
      form = NewEditor();
      form->Design().OpenSelector(group, selector);
    }
  }
  if (const int index = form->Design().PageIndexOf(selector); index >= 0) form->Design().ChangePage(index);
  form->SetReadOnly(readOnly);
  return form;
}

void OpenSelectorDesigner(TSelectorGroup* group, TSelector* selector, bool readOnly) {
  EditSelector(group, selector, readOnly);
}

void OpenSelectorDesignerForGroup(TSelectorGroup* group, std::int32_t operation, bool readOnly,
                                  std::int32_t parameter) {
  EditSelectorPages(group, operation, parameter, readOnly);
}

}  // namespace vq
