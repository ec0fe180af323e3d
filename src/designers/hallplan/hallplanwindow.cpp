#include "designers/hallplan/hallplanwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "cashscreen/bitmaps.h"
#include "cashscreen/buttonpanel.h"
#include "cashscreen/buttonpanelwidget.h"
#include "cashscreen/screenhost.h"
#include "core/text/localize.h"
#include "designers/hallplan/hallplaninspector.h"
#include "designers/hallplan/hallplanopen.h"
#include "designers/keyboard/layoutedit.h"
#include "domain/halls/halls.h"
#include "kernel/programcontext.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/mdiform.h"
#include "ui/qtext.h"

namespace vq {

namespace {

std::vector<TfmHallPlan*>& OpenHallPlans() {
  static std::vector<TfmHallPlan*> windows;
  return windows;
}

constexpr int kPaletteHeight = 56;
// The armed table's button.
constexpr std::int32_t kArmedColour = 0x00FFFF;

}  // namespace

// A palette entry: a table group or table, or (none) the way back up.
struct THallPaletteObject : TObject {
  explicit THallPaletteObject(TReferentItem* item) : Item(item) {}
  TReferentItem* Item;
};

// The palette panel's events, which take a method of an object: a table's
// button shows the table's picture from the program's image provider.
struct THallPaletteEvents : TObject {
  void AfterConnect(TObject* object, TGCustomButton* button) {
    auto* entry = dynamic_cast<THallPaletteObject*>(object);
    auto* table = entry != nullptr ? ObjectAs<Tvq7Table>(entry->Item) : nullptr;
    IPtr<tNewReusableBitmap> picture;
    if (table != nullptr) ImageProvider(0, table->GetVisualType_Image().Value(), picture);
    button->SetDisplayedPicture(picture);
  }
};

// What the window keeps in "user.ini": the view switches and the inspector's width.
class THallPlanSettings : public TComponent {
  VQ_OBJECT(THallPlanSettings, TComponent)

 public:
  explicit THallPlanSettings(TComponent* owner = nullptr) : TComponent(owner) {}
  TfmHallPlan* Editor = nullptr;
  bool GetShowGrid() const { return Editor->aShowGrid->isChecked(); }
  void SetShowGrid(bool v) { Editor->aShowGrid->setChecked(v); }
  bool GetShowFrames() const { return Editor->aShowFrames->isChecked(); }
  void SetShowFrames(bool v) { Editor->aShowFrames->setChecked(v); }
  bool GetShowTouch() const { return Editor->aShowTouch->isChecked(); }
  void SetShowTouch(bool v) { Editor->aShowTouch->setChecked(v); }
  std::int32_t GetOIWidth() const { return Editor->OIWidth(); }
  void SetOIWidth(std::int32_t v) { Editor->SetOIWidth(v); }
};

VQ_BEGIN_CLASS(THallPlanSettings)
VQ_PROP(ShowGrid, &Self::GetShowGrid, &Self::SetShowGrid);
VQ_PROP(ShowFrames, &Self::GetShowFrames, &Self::SetShowFrames);
VQ_PROP(ShowTouch, &Self::GetShowTouch, &Self::SetShowTouch);
VQ_PROP(OIWidth, &Self::GetOIWidth, &Self::SetOIWidth);
VQ_END_CLASS

TfmHallPlan::TfmHallPlan(std::unique_ptr<IHallPlanStore> store, QWidget* parent)
    : TMdiForm(parent), design_(std::make_unique<THallPlanDesign>(std::move(store))) {
  setObjectName("fmHallPlan");
  OpenHallPlans().push_back(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  toolbar_ = new QToolBar("Toolbar", this);
  toolbar_->setObjectName("Toolbar");
  layout->addWidget(toolbar_);
  splMain_ = new QSplitter(Qt::Horizontal, this);
  splMain_->setObjectName("splMain");
  auto* pnlMain = new QWidget(splMain_);
  pnlMain->setObjectName("pnlMain");
  auto* mainLayout = new QVBoxLayout(pnlMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  // The palette: one row of up to 7 buttons, paged, above the map.
  palette_ = std::make_unique<TButtonPanelWidget>(pnlMain);
  palette_->setObjectName("bpButtons");
  palette_->SetGridLimit(7, 1);
  palette_->setFixedHeight(kPaletteHeight);
  // A table's button dragged onto the map places the table where it is dropped.
  palette_->installEventFilter(this);
  mainLayout->addWidget(palette_.get());
  scroller_ = new QScrollArea(pnlMain);
  scroller_->setObjectName("scroller");
  host_ = new TScreenHostWidget(design_->TakePanel());
  host_->setAcceptDrops(true);
  host_->installEventFilter(this);
  scroller_->setWidget(host_);
  mainLayout->addWidget(scroller_, 1);
  inspector_ = std::make_unique<THallPlanInspector>(splMain_, [this] { design_->SetModified(); });
  inspector_->Widget()->setObjectName("pnlOI");
  splMain_->addWidget(pnlMain);
  splMain_->addWidget(inspector_->Widget());
  splMain_->setStretchFactor(0, 1);
  splMain_->setSizes({560, 200});
  layout->addWidget(splMain_, 1);

  const auto add = [this](const char* name, const char* caption, const char* hint, QKeySequence key, auto handler) {
    auto* action = new QAction(Tr(caption), this);
    action->setObjectName(name);
    action->setProperty(kCaptionKey, caption);
    action->setProperty(kHintKey, hint);
    if (*hint) action->setToolTip(Tr(hint));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
    return action;
  };
  aSave = add("aSave", "&Save", "Save and Upload changes", QKeySequence("Ctrl+S"), [this] { design_->SavePlan(); });
  aUndo = add("aUndo", "&Undo", "Undo changes", QKeySequence("Ctrl+Z"), [this] { design_->LoadPlan(false); });
  aDelete =
      add("aDelete", "&Delete", "", QKeySequence(), [this] { design_->DeleteItem(design_->Panel()->Selected()); });
  aClearAll = add("aClearAll", "&Clear All", "Clear All", QKeySequence(), [this] {
    if (ProgramDialogs().AskYesNo(Translate("Are you sure you want to remove all tables from the hall plan?")))
      design_->ClearAll();
  });
  aShowFrames =
      add("aShowFrames", "Show &Frames", "", QKeySequence(), [this](bool on) { design_->Panel()->SetShowFrames(on); });
  aShowTouch = add("aShowTouch", "Show &Touch Zones", "", QKeySequence(),
                   [this](bool on) { design_->Panel()->SetShowTouch(on); });
  aShowGrid = add("aShowGrid", "Show &Grid", "", QKeySequence(), [](bool) {});
  aShowGrid->setCheckable(true);
  aShowGrid->setVisible(false);
  aShowFrames->setCheckable(true);
  aShowTouch->setCheckable(true);
  // The menu: Edit (save, undo, then clear all) and View (the switches).
  auto* menu = new QMenuBar(this);
  menu->setObjectName("Menu");
  layout->setMenuBar(menu);
  QMenu* edit = menu->addMenu(Tr("&Edit"));
  edit->setObjectName("bsEdit");
  edit->menuAction()->setProperty(kCaptionKey, "&Edit");
  edit->addActions({aSave, aUndo});
  edit->addSeparator();
  edit->addAction(aClearAll);
  QMenu* view = menu->addMenu(Tr("&View"));
  view->setObjectName("bbView");
  view->menuAction()->setProperty(kCaptionKey, "&View");
  view->addActions({aShowGrid, aShowFrames, aShowTouch});
  toolbar_->addAction(aClearAll);
  toolbar_->addSeparator();
  toolbar_->addAction(aSave);
  toolbar_->addAction(aUndo);
  addAction(aDelete);

  palette_->OnGetObjects = [this] {
    std::vector<TObject*> objects;
    for (const auto& o : shown_) objects.push_back(o.get());
    return objects;
  };
  palette_->OnGetFace = [this](TObject* object, TButtonPanelFace& face) {
    auto* entry = dynamic_cast<THallPaletteObject*>(object);
    if (entry == nullptr) return false;
    if (entry->Item == nullptr) {
      face.Caption = Translate("Back");
      return true;
    }
    face.Caption = entry->Item->GetCaption(false);
    if (auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(entry->Item))
      face.TextColor = visual->GetTextColor().Value();
    // The armed table stands out, as a flat button would.
    if (armed_ != nullptr && entry->Item == armed_) face.BackColor = kArmedColour;
    return true;
  };
  paletteEvents_ = std::make_unique<THallPaletteEvents>();
  palette_->Panel()->AfterConnectObject = MethodOf<&THallPaletteEvents::AfterConnect>(paletteEvents_.get());
  palette_->OnPressed = [this](TObject* object) {
    if (auto* entry = dynamic_cast<THallPaletteObject*>(object)) PalettePressed(entry);
  };
  design_->Ask = [](const std::string& question) { return ProgramDialogs().AskYesNo(question); };
  design_->OnPaletteChanged = [this] { RefreshPalette(); };
  design_->OnStateChanged = [this] { UpdateState(); };
  design_->OnItemMoved = [this] { inspector_->Refresh(); };

  storeComponent_ = std::make_unique<TvqFormComponent>(nullptr, this);
  storeComponent_->SetName("fmHallPlan");
  storeComponent_->MdiChild = true;
  auto* settings = new THallPlanSettings(storeComponent_.get());
  settings->SetName("Settings");
  settings->Editor = this;
  store_ = new TvqPropertiesStore(storeComponent_.get());
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = "TfmHallPLan";
  store_->UseFormName = false;
  store_->Options = {soPosition};
  store_->AddEntry(settings, {"ShowGrid", "ShowFrames", "ShowTouch", "OIWidth"});
  UpdateState();
}

TfmHallPlan::~TfmHallPlan() {
  // The palette's buttons show the entries below: it goes before them.
  palette_->Panel()->AfterConnectObject = {};
  palette_.reset();
  StoreSettings();
  // The component owns the store and the settings.
  storeComponent_.reset();
  std::erase(OpenHallPlans(), this);
  inspector_->Inspect(nullptr, false);
  // The design leaves the panel's handlers before the host frees the panel.
  design_.reset();
}

TfmHallPlan* TfmHallPlan::FindOpen(const THallPlan* plan) {
  for (TfmHallPlan* window : OpenHallPlans())
    if (plan != nullptr && window->design_->Plan() == plan) return window;
  return nullptr;
}

int TfmHallPlan::OIWidth() const { return splMain_->sizes().value(1); }

void TfmHallPlan::SetOIWidth(int width) {
  QList<int> sizes = splMain_->sizes();
  if (width <= 0 || sizes.size() < 2) return;
  // The map gives and takes the difference.
  sizes[0] = std::max(0, sizes[0] + sizes[1] - width);
  sizes[1] = width;
  splMain_->setSizes(sizes);
}

void TfmHallPlan::RestoreSettings() {
  if (store_->Active()) return;
  // An MDI child is placed by its sub-window frame.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  storeComponent_->SetWindow(sub != nullptr ? static_cast<QWidget*>(sub) : this);
  store_->SetActive(true);
  design_->Panel()->SetShowFrames(aShowFrames->isChecked());
  design_->Panel()->SetShowTouch(aShowTouch->isChecked());
  host_->update();
}

void TfmHallPlan::StoreSettings() {
  if (store_->Active()) store_->Store();
}

bool TfmHallPlan::event(QEvent* event) {
  if (event->type() != kLanguageChangedEvent && int(event->type()) != kMsgAltLanguageSwitched)
    return TMdiForm::event(event);
  // Qt fonts carry no charset: the tool bar takes the new language's texts.
  for (QAction* action : findChildren<QAction*>()) {
    const QByteArray caption = action->property(kCaptionKey).toByteArray();
    const QByteArray hint = action->property(kHintKey).toByteArray();
    if (!caption.isEmpty()) action->setText(Tr(caption.constData()));
    if (!hint.isEmpty()) action->setToolTip(Tr(hint.constData()));
  }
  inspector_->Rebuild();
  RefreshPalette();
  return true;
}

void TfmHallPlan::UpdateState() {
  setWindowTitle(QString::fromStdString(design_->Caption()));
  aSave->setEnabled(design_->Modified());
  aUndo->setEnabled(design_->Modified());
  aClearAll->setEnabled(design_->Panel()->GetItemCount() > 0);
  aDelete->setEnabled(design_->Panel()->Selected() != nullptr);
  // The inspector shows the selected item, else the map.
  if (TMapItem* selected = design_->Panel()->Selected())
    inspector_->Inspect(selected, true);
  else
    inspector_->Inspect(design_->Panel(), false);
  THallPlanMapPanel* panel = design_->Panel();
  if (host_->width() != panel->Width() || host_->height() != panel->Height())
    host_->setFixedSize(std::max(1, panel->Width()), std::max(1, panel->Height()));
  host_->update();
}

void TfmHallPlan::ArmTable(Tvq7Table* table) {
  armed_ = table;
  for (const auto& o : shown_) palette_->RepaintObject(o.get());
}

void TfmHallPlan::PalettePressed(THallPaletteObject* entry) {
  if (entry->Item == nullptr) {
    if (!levels_.empty()) levels_.pop_back();
  } else if (auto* table = ObjectAs<Tvq7Table>(entry->Item)) {
    // Pressing the armed table again disarms it.
    ArmTable(table == armed_ ? nullptr : table);
    return;
  } else {
    levels_.push_back(entry->Item->GetIdent());
  }
  ShowLevel(0);
}

TReferentItem* TfmHallPlan::LevelNode() const {
  return levels_.empty() ? nullptr : FindItemByRefNo(kTableGroupsRefNo, levels_.back(), false);
}

void TfmHallPlan::ShowLevel(int pageStart) {
  // A group gone since leaves the levels below it.
  while (!levels_.empty() && LevelNode() == nullptr) levels_.pop_back();
  shown_.clear();
  if (!levels_.empty()) shown_.push_back(std::make_unique<THallPaletteObject>(nullptr));
  bool armedOffered = false;
  for (TReferentItem* item : design_->PaletteChildren(LevelNode())) {
    armedOffered = armedOffered || item == armed_;
    shown_.push_back(std::make_unique<THallPaletteObject>(item));
  }
  if (!armedOffered) armed_ = nullptr;
  palette_->Rebuild();
  // Back to the page shown before.
  if (pageStart > 0 && pageStart < int(shown_.size())) palette_->FocusObject(shown_[size_t(pageStart)].get());
}

void TfmHallPlan::RefreshPalette() {
  ShowLevel(palette_->PageStart());
  UpdateState();
}

std::vector<std::string> TfmHallPlan::PaletteCaptions() const {
  std::vector<std::string> captions;
  for (const auto& o : shown_) {
    auto* entry = static_cast<THallPaletteObject*>(o.get());
    captions.push_back(entry->Item != nullptr ? entry->Item->GetCaption(false) : Translate("Back"));
  }
  return captions;
}

bool TfmHallPlan::PressPalette(const std::string& caption) {
  const std::vector<std::string> captions = PaletteCaptions();
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (captions[i] == caption) {
      PalettePressed(static_cast<THallPaletteObject*>(shown_[i].get()));
      return true;
    }
  return false;
}

bool TfmHallPlan::PlaceArmedAt(int x, int y) {
  if (armed_ == nullptr) return false;
  Tvq7Table* table = armed_;
  armed_ = nullptr;
  return design_->PlaceTable(table, x, y) != nullptr;
}

bool TfmHallPlan::PaletteMouse(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      paletteDrag_ = {};
      if (mouse->button() != Qt::LeftButton) break;
      const QPoint at = mouse->position().toPoint();
      auto* entry = dynamic_cast<THallPaletteObject*>(palette_->ObjectAt(at.x(), at.y()));
      auto* table = entry != nullptr ? ObjectAs<Tvq7Table>(entry->Item) : nullptr;
      if (table != nullptr && design_->IsPlaceable(table)) paletteDrag_ = {table->GetIdent(), at, false};
      break;
    }
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (paletteDrag_.Table != 0 && (at - paletteDrag_.From).manhattanLength() > StartDragDistance())
        paletteDrag_.Moved = true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const TPaletteDrag drag = std::exchange(paletteDrag_, {});
      if (mouse->button() != Qt::LeftButton || drag.Table == 0 || !drag.Moved) break;
      const QPoint at = host_->mapFromGlobal(palette_->mapToGlobal(mouse->position().toPoint()));
      if (!host_->rect().contains(at)) break;
      // After the palette has ended its own press: placing rebuilds its buttons.
      QTimer::singleShot(0, this, [this, ident = drag.Table, at] {
        bool found = false;
        auto* table = ObjectAs<Tvq7Table>(TryFindItemByRefNo(kTablesRefNo, ident, found));
        if (table == nullptr || !design_->IsPlaceable(table)) return;
        if (armed_ == table) armed_ = nullptr;
        design_->PlaceTable(table, at.x(), at.y());
      });
      break;
    }
    default:
      break;
  }
  // The palette handles its own press and release as well.
  return false;
}

bool TfmHallPlan::eventFilter(QObject* watched, QEvent* event) {
  if (watched == palette_.get()) return PaletteMouse(event);
  if (watched != host_) return TMdiForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      if (mouse->button() == Qt::LeftButton && PlaceArmedAt(at.x(), at.y())) return true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton) break;
      // The pop-up: delete, clear all, then the view switches.
      QMenu menu(this);
      menu.addAction(aDelete);
      menu.addAction(aClearAll);
      menu.addSeparator();
      menu.addAction(aShowFrames);
      menu.addAction(aShowTouch);
      menu.exec(mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Only a reference editor's drag of this program carries the drag list.
      if (TRefEditDragBinder::IsOwnDrag(drag->mimeData()) && design_->AcceptsDrop(GetDragItems()))
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<TReferentItem*>& dragged = GetDragItems();
      if (!TRefEditDragBinder::IsOwnDrag(drop->mimeData()) || !design_->AcceptsDrop(dragged)) return true;
      const QPoint at = drop->position().toPoint();
      design_->PlaceTable(ObjectAs<Tvq7Table>(dragged.front()), at.x(), at.y());
      drop->acceptProposedAction();
      return true;
    }
    default:
      break;
  }
  return TMdiForm::eventFilter(watched, event);
}

void TfmHallPlan::closeEvent(QCloseEvent* event) {
  if (design_->Modified()) {
    switch (AskYesNoCancel(
        ProgramDialogs(),
        Translate("Do you want to save changes made to the current hall plan before closing the editor?"))) {
      case kAnswerYes:
        if (!design_->SavePlan()) {
          event->ignore();
          return;
        }
        break;
      case kAnswerNo:
        break;
      default:
        event->ignore();
        return;
    }
  }
  TMdiForm::closeEvent(event);
}

TfmHallPlan* EditHallPlan(THallPlan* plan) {
  if (plan == nullptr) return nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit restore([&] { QApplication::restoreOverrideCursor(); });
  if (TfmHallPlan* open = TfmHallPlan::FindOpen(plan)) {
    QWidget* frame = open->parentWidget() ? open->parentWidget() : open;
    frame->raise();
    frame->activateWindow();
    return open;
  }
  auto* form = new TfmHallPlan(NewReferenceHallPlanStore());
  ShowAsMdiChild(form);
  form->RestoreSettings();
  form->SetPlan(plan);
  return form;
}

void OpenHallPlanDesigner(THallPlan* plan) { EditHallPlan(plan); }

}  // namespace vq
