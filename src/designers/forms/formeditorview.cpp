#include "designers/forms/formeditorview.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "cashscreen/bbuttons.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/qtcanvas.h"
#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "designers/forms/eventhandlersview.h"
#include "designers/forms/formerrorline.h"
#include "designers/forms/formevents.h"
#include "designers/forms/forminspector.h"
#include "designers/forms/formpalette.h"
#include "designers/forms/formtextlexer.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/schemecolors.h"
#include "domain/halls/screenforms.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "script_qt/codeeditor.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/qtext.h"

namespace vq {

namespace {

// The script a Windows character set writes.
QFontDatabase::WritingSystem CharsetWritingSystem(int charset) {
  switch (charset) {
    case 204:
      return QFontDatabase::Cyrillic;
    case 161:
      return QFontDatabase::Greek;
    case 177:
      return QFontDatabase::Hebrew;
    case 178:
      return QFontDatabase::Arabic;
    case 222:
      return QFontDatabase::Thai;
    case 163:
      return QFontDatabase::Vietnamese;
    case 128:
      return QFontDatabase::Japanese;
    case 129:
      return QFontDatabase::Korean;
    case 134:
      return QFontDatabase::SimplifiedChinese;
    case 136:
      return QFontDatabase::TraditionalChinese;
    default:
      return QFontDatabase::Latin;
  }
}

}  // namespace

VQ_ENUM(TSplitterState, ssOpened, ssClosed);

// The editor window as its store sees it: the inspector's width and the
// splitter's state as published properties.
class TFormEditorStoreComponent : public TvqFormComponent {
  VQ_OBJECT(TFormEditorStoreComponent, TvqFormComponent)

 public:
  using TvqFormComponent::TvqFormComponent;
  TfmFormEditor* Editor() const { return qobject_cast<TfmFormEditor*>(window_.data()); }
  std::int32_t GetInspectorWidth() const { return Editor() ? Editor()->InspectorWidth() : 0; }
  void SetInspectorWidth(std::int32_t v) {
    if (Editor() && v > 0) Editor()->SetInspectorWidth(v);
  }
  TSplitterState GetSplitterState() const { return Editor() && Editor()->SplitterClosed() ? ssClosed : ssOpened; }
  void SetSplitterState(TSplitterState v) {
    if (Editor()) Editor()->SetSplitterClosed(v == ssClosed);
  }
};

VQ_BEGIN_CLASS(TFormEditorStoreComponent)
VQ_PROP(InspectorWidth, &Self::GetInspectorWidth, &Self::SetInspectorWidth);
VQ_PROP(SplitterState, &Self::GetSplitterState, &Self::SetSplitterState);
VQ_END_CLASS

namespace {}  // namespace

// --- the design area

TFormDesignArea::TFormDesignArea(TFormEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName("DesignArea");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  model_.Surface().OnInvalidate = [this](const TScreenRect& r) { InvalidateForm(r); };
  Refresh();
}

QSize TFormDesignArea::sizeHint() const { return picture_.size() + QSize(8, 8); }

void TFormDesignArea::Refresh() {
  TvqStoredForm* form = model_.DesignForm();
  picture_ = PaintScreenImage(form);
  setMinimumSize(picture_.size() + QSize(8, 8));
  resize(minimumSize());
  // The scroll box's content keeps room for the form where it stands.
  if (QWidget* content = parentWidget())
    content->resize(content->size().expandedTo(QSize(geometry().right() + 1, geometry().bottom() + 1)));
  update();
}

void TFormDesignArea::InvalidateForm(const TScreenRect& r) {
  TvqStoredForm* form = model_.DesignForm();
  if (picture_.width() != form->Width() || picture_.height() != form->Height()) {
    Refresh();
    return;
  }
  const TScreenRect area = r.Intersect(TScreenRect::Bounds(0, 0, form->Width(), form->Height()));
  if (area.IsEmpty()) return;
  {
    QPainter painter(&picture_);
    painter.fillRect(ToQRect(area), Qt::white);
    TQtScreenCanvas canvas(painter);
    PaintScreenTree(form, canvas, {area});
  }
  update(ToQRect(r).adjusted(-1, -1, 1, 1));
}

void TFormDesignArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
  const TFormDesignSurface& surface = model_.Surface();
  for (TVisualComponent* c : surface.Selection()) {
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    painter.drawRect(ToQRect(surface.RootBounds(c)).adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    for (int handle = 0; handle < 8; ++handle)
      painter.fillRect(ToQRect(surface.HandleRect(c, handle)), surface.Selection().size() == 1 ? Qt::black : Qt::gray);
  }
}

void TFormDesignArea::mousePressEvent(QMouseEvent* event) {
  lastMouse_ = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  model_.Surface().MouseDown(lastMouse_.x(), lastMouse_.y(), event->modifiers() & Qt::ShiftModifier);
  update();
}

void TFormDesignArea::mouseMoveEvent(QMouseEvent* event) {
  lastMouse_ = event->position().toPoint();
  if (model_.Surface().Dragging()) model_.Surface().MouseMove(lastMouse_.x(), lastMouse_.y());
}

void TFormDesignArea::mouseReleaseEvent(QMouseEvent* event) {
  lastMouse_ = event->position().toPoint();
  if (event->button() == Qt::RightButton) emit RightButtonReleased(event->globalPosition().toPoint());
  if (event->button() != Qt::LeftButton) return;
  const QSize before = picture_.size();
  model_.Surface().MouseUp(lastMouse_.x(), lastMouse_.y());
  if (picture_.size() != before || model_.DesignForm()->Width() != picture_.width() ||
      model_.DesignForm()->Height() != picture_.height())
    Refresh();
  update();
}

void TFormDesignArea::keyPressEvent(QKeyEvent* event) {
  // The notes designer passes keys to the selected panels (caption typing while designing).
  if (!(model_.DesignOptions() & kDoForwardKeys) || model_.ReadOnly()) {
    QWidget::keyPressEvent(event);
    return;
  }
  const std::string text = event->text().toStdString();
  FormEditInPlaceDesigner().KeyText = [text](std::int32_t) { return text; };
  const bool alt = event->modifiers() & Qt::AltModifier;
  std::int32_t key = event->key() == Qt::Key_Backspace ? 8 : event->key();
  for (TVisualComponent* c : model_.Surface().Selection())
    if (auto* panel = ObjectAs<TBasePanel>(c)) {
      FormEditInPlaceDesigner().HandleKey(panel, key, alt);
      InvalidateForm(model_.Surface().RootBounds(panel));
    }
  FormEditInPlaceDesigner().KeyText = nullptr;
}

// --- the window

TfmFormEditor::TfmFormEditor(TVQ7FormDetail* detail, unsigned designOptions, QWidget* parent)
    : TvqUnicodeForm(parent), model_(detail, designOptions) {
  setObjectName(designOptions == kNotesDesignOptions ? "TfmNotesEditor" : "TfmFormEditor");
  SetCaption(Translate("Form Instance Editor"));
  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  menuBar_ = menu;
  layout->setMenuBar(menu);

  auto* top = new QHBoxLayout;
  palette_ = new QWidget(this);
  palette_->setObjectName("bpButtons");
  top->addWidget(palette_, 1);
  alignPalette_ = new QToolBar(this);
  alignPalette_->setObjectName("AlignPalette");
  top->addWidget(alignPalette_);
  layout->addLayout(top);

  // The design area in a scroll box on the mount form, the text view beside it.
  views_ = new QStackedWidget(this);
  views_->setObjectName("pnlDesign");
  scrollBox_ = new QScrollArea(views_);
  scrollBox_->setObjectName("ScrollBox");
  scrollBox_->setFrameShape(QFrame::NoFrame);
  scrollBox_->setWidgetResizable(false);
  scrollContent_ = new QWidget;
  scrollContent_->setObjectName("MountForm");
  area_ = new TFormDesignArea(model_, scrollContent_);
  area_->move(0, 0);
  scrollBox_->setWidget(scrollContent_);
  views_->addWidget(scrollBox_);
  // The text view: the stream's colouring, line numbers and the red error line.
  memo_ = new QsciScintilla(views_);
  memo_->setObjectName("SynEdit");
  memo_->setLexer(new TComponentStreamLexer(memo_));
  memo_->setMarginType(0, QsciScintilla::NumberMargin);
  memo_->setMarginLineNumbers(0, true);
  memo_->setMarginWidth(0, QStringLiteral("00000"));
  memo_->setWrapMode(QsciScintilla::WrapNone);
  SetUpErrorLine(memo_);
  AttachSynEditPopup(memo_);
  views_->addWidget(memo_);

  // The inspector's panel: the component list, the tabs and the inspector.
  pnlObjInsp_ = new QWidget(this);
  pnlObjInsp_->setObjectName("pnlObjInsp");
  auto* side = new QVBoxLayout(pnlObjInsp_);
  side->setContentsMargins(0, 0, 0, 0);
  componentList_ = new QComboBox(pnlObjInsp_);
  componentList_->setObjectName("ComponentList");
  componentList_->setMinimumWidth(60);
  componentList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  componentList_->setMinimumContentsLength(4);
  side->addWidget(componentList_);
  inspector_ = std::make_unique<TFormInspector>(pnlObjInsp_, [this] {
    for (TVisualComponent* c : model_.Surface().Selection()) model_.SizeCheck(c);
    model_.SizeCheck(model_.DesignForm());
    area_->Refresh();
    FillComponentList();
    Changed(nullptr, dcProperty);
  });
  side->addWidget(inspector_->Tabs());
  side->addWidget(inspector_->View(), 1);
  splMain_ = new QSplitter(Qt::Horizontal, this);
  splMain_->setObjectName("splMain");
  splMain_->addWidget(views_);
  splMain_->addWidget(pnlObjInsp_);
  splMain_->setStretchFactor(0, 1);
  splMain_->setStretchFactor(1, 0);
  splMain_->setCollapsible(0, false);
  layout->addWidget(splMain_, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  auto* ok = new QPushButton(Translate("OK").c_str(), this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton(Translate("Cancel").c_str(), this);
  cancel->setObjectName("btnCancel");
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  connect(ok, &QPushButton::clicked, this, &TfmFormEditor::TryAccept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The palette: one row of flat cells, paged by its service buttons; its
  // size, not its buttons, sets how many cells there are.
  palette_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* cells = new QHBoxLayout(palette_);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(0);
  auto cell = [this, cells](const QString& text, const char* name) {
    auto* a = new QAction(text, palette_);
    a->setObjectName(name);
    palette_->addAction(a);
    auto* button = new QToolButton(palette_);
    button->setDefaultAction(a);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cells->addWidget(button, 1);
    paletteButtons_[name] = button;
    return a;
  };
  pgUp_ = cell(QStringLiteral("PgUp"), "sbPgUp");
  connect(pgUp_, &QAction::triggered, this,
          [this] { ShowPalettePage(PalettePageBefore(int(prototypes_.size()), paletteColumns_, paletteFirst_)); });
  for (const std::string& cls : FormPaletteClasses()) {
    // The cell reads the class's caption; its object name stays the class name.
    const std::string caption = RegisteredClassCaption(cls);
    QAction* a = cell(Q(caption.empty() ? ReadableName(cls) : caption), cls.c_str());
    a->setCheckable(true);
    if (const QImage glyph = PaletteGlyph(cls); !glyph.isNull()) a->setIcon(QIcon(QPixmap::fromImage(glyph)));
    connect(a, &QAction::triggered, this, [this, cls](bool on) { ArmPalette(on ? cls : std::string()); });
    prototypes_.push_back(a);
  }
  pgDn_ = cell(QStringLiteral("PgDn"), "sbPgDn");
  // The cells a short last page leaves empty.
  cells->addStretch(0);
  connect(pgDn_, &QAction::triggered, this, [this] {
    ShowPalettePage(paletteFirst_ + PalettePage(int(prototypes_.size()), paletteColumns_, paletteFirst_).Count);
  });
  palette_->installEventFilter(this);
  ShowPalettePage(0);
  BuildActions();
  QMenu* file = menu->addMenu(Translate("&File").c_str());
  file->addAction(Action("aSave"));
  file->addAction(Action("aLoad"));
  file->addSeparator();
  file->addAction(Action("aChangeViewMode"));
  QMenu* act = menu->addMenu(Translate("&Action").c_str());
  act->addAction(Action("aDelete"));
  act->addAction(Action("aSelectAll"));
  act->addAction(Action("aUndo"));
  act->addSeparator();
  act->addAction(Action("aToBack"));
  act->addAction(Action("aToFront"));
  act->addSeparator();
  act->addAction(Action("aSaveStyle"));
  act->addAction(Action("aLoadStyle"));
  act->addAction(Action("aSavePlacement"));
  act->addAction(Action("aLoadPlacement"));
  if (Action("aDefault")->isVisible()) {
    act->addSeparator();
    act->addAction(Action("aDefault"));
  }
  bpmTools_ = new QMenu(this);
  bpmTools_->setObjectName("bpmTools");
  bpmTools_->addAction(Action("aDefault"));
  bpmTools_->addSeparator();
  bpmTools_->addAction(Action("aDelete"));
  bpmTools_->addAction(Action("aSelectAll"));
  bpmTools_->addSeparator();
  bpmTools_->addAction(Action("aToBack"));
  bpmTools_->addAction(Action("aToFront"));
  bpmTools_->addSeparator();
  bpmTools_->addAction(Action("aChangeViewMode"));
  connect(area_, &TFormDesignArea::RightButtonReleased, this, [this](const QPoint& at) { bpmTools_->popup(at); });
  // The colour scheme the components are drawn in, at the menu bar's right.
  auto* schemes = new QWidget(menu);
  auto* schemesLayout = new QHBoxLayout(schemes);
  schemesLayout->setContentsMargins(0, 0, 0, 0);
  schemesLayout->addWidget(new QLabel(Q(Translate("Color Scheme:")), schemes));
  colorSchemes_ = new QComboBox(schemes);
  colorSchemes_->setObjectName("bcColorSchemes");
  colorSchemes_->setFixedWidth(200);
  schemesLayout->addWidget(colorSchemes_);
  menu->setCornerWidget(schemes);
  connect(colorSchemes_, &QComboBox::activated, this, [this](int index) {
    SetCurrentColorScheme(colorSchemes_->itemData(index).toInt());
    inspector_->Refresh();
    area_->Refresh();
    FillColorSchemes();
  });
  for (const char* name : {"aLeft", "aCenterH", "aRight", "aTop", "aCenterV", "aBottom"})
    alignPalette_->addAction(Action(name));

  TFormDesignSurface& surface = model_.Surface();
  surface.OnInsertName = [this](const std::string& cls, std::string& name) {
    return model_.AskComponentName(
        cls, name,
        [](std::string& text) {
          return ProgramDialogs().AskText(Translate("Enter new component name"), Translate("Component Name:"), text);
        },
        [this](const std::string& text) { ShowError(text); });
  };
  auto inserted = surface.OnInserted;
  surface.OnInserted = [this, inserted](TVisualComponent* c) {
    inserted(c);
    ArmPalette({});
    Changed(c, dcInserted);
  };
  // An item list open beside the designer follows every change, not only the inspector's.
  surface.OnDeleting = [this](TVisualComponent* c) { Changed(c, dcDeleting); };
  auto sized = surface.OnSizeChanged;
  surface.OnSizeChanged = [this, sized](TVisualComponent* c) {
    if (sized) sized(c);
    Changed(c, dcMoved);
  };
  inspector_->Scripts = [this]() -> TStringList* {
    TCashFormEventStorage* storage = FindEventStorage(model_.DesignForm());
    return storage ? storage->EventHandlers() : nullptr;
  };
  inspector_->Predefined = [this](TComponent* c, const TPropInfo* p) {
    return !model_.Events().FindName(c, p).empty();
  };
  inspector_->OpenEvent = [this](TComponent* c, const TPropInfo* p) { return OpenEventScript(c, p); };
  surface.OnSelectionChanged = [this] { SelectionChanged(); };
  connect(componentList_, &QComboBox::activated, this, [this](int index) {
    TComponent* named = model_.DesignForm()->FindComponent(componentList_->itemText(index).toStdString());
    auto* c = ObjectAs<TVisualComponent>(named);
    if (!c) c = model_.Surface().GlyphOf(named);
    if (c) model_.Surface().Select(c);
  });
  connect(memo_, &QsciScintilla::textChanged, this, [this] {
    if (model_.ErrorPosition() < 0) return;
    model_.ClearError();
    ClearErrorLine(memo_);
  });
  // The edit popup ends with the view switch.
  if (QMenu* popup = SynEditPopupOf(memo_)) {
    popup->addSeparator();
    popup->addAction(Action("aChangeViewMode"));
  }

  if (designOptions & kDoHidePalette) palette_->hide();
  if (designOptions & kDoHideMenu) menu->hide();
  resize(760, 540);

  storeComponent_ = new TFormEditorStoreComponent(nullptr, this);
  storeComponent_->SetName("fmFormEditor");
  auto* inspectorPanel = new TvqWidgetComponent(storeComponent_, pnlObjInsp_);
  inspectorPanel->SetName("pnlObjInsp");
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  // Switched on when the window shows (restoring what was kept).
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = objectName().toStdString();
  store_->Options = {};
  store_->AddEntry(inspectorPanel, {"Width"});
  store_->AddEntry(storeComponent_, {"InspectorWidth", "SplitterState"});
}

TfmFormEditor::~TfmFormEditor() {
  // Item lists give the change handler back to this window: they go while it is whole.
  for (TfmItemListBase* list : findChildren<TfmItemListBase*>(Qt::FindDirectChildrenOnly)) delete list;
  // The component owns the store and the panel's entry.
  delete storeComponent_;
}

QAction* TfmFormEditor::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TfmFormEditor::BuildActions() {
  auto add = [this](const char* name, const std::string& caption, auto run) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    // Saving, selecting and keeping templates change nothing in the form.
    static const std::set<std::string> kQuiet{"aSave", "aSelectAll", "aSaveStyle", "aSavePlacement"};
    const bool quiet = kQuiet.count(name) != 0;
    connect(a, &QAction::triggered, this, [this, run, quiet] {
      try {
        run();
      } catch (const std::exception& e) {
        ShowError(e.what());
      }
      area_->Refresh();
      SelectionChanged();
      if (!quiet) Changed(nullptr, dcForm);
    });
    actions_[name] = a;
    return a;
  };
  add("aSave", Translate("&Save To..."), [this] {
    const std::string file = ProgramDialogs().ChooseFile({.Save = true,
                                                          .Caption = Translate("Save Form Module to File"),
                                                          .Filter = "Form Module|*.dfm|Any File|*.*",
                                                          .DefaultExt = "dfm"});
    if (!file.empty()) model_.SaveToFile(file);
  });
  add("aLoad", Translate("&Load From..."), [this] {
    const std::string file = ProgramDialogs().ChooseFile({.Caption = Translate("Load Form Module from File"),
                                                          .Filter = "Form Module|*.dfm|Any File|*.*",
                                                          .DefaultExt = "dfm"});
    if (!file.empty()) model_.LoadDFMFromFile(file);
  });
  add("aChangeViewMode", Translate("View As Text"), [this] { ChangeViewMode(); });
  add("aDelete", Translate("&Delete"), [this] {
    model_.Surface().DeleteSelection();
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  add("aSelectAll", Translate("Select &All"), [this] {
    model_.Surface().SelectAll();
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  add("aUndo", Translate("&Undo"), [this] {
    model_.Surface().Undo();
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  add("aToBack", Translate("Send To &Back"), [this] { model_.Surface().SendToBack(); });
  add("aToFront", Translate("Bring To &Front"), [this] { model_.Surface().BringToFront(); });
  QAction* def = add("aDefault", Translate("Default Action"), [this] {
    if (!model_.ReadOnly() && (model_.DesignOptions() & kDoForwardKeys)) AddStickyNote(*this);
  });
  // The notes designer's default action places a sticky note.
  const bool notes = model_.DesignOptions() == kNotesDesignOptions;
  if (notes) {
    const TNotesCommandState state = NotesDefaultCommandState();
    def->setText(Q(state.Caption));
    def->setToolTip(Q(state.Hint));
  }
  def->setVisible(notes);
  // Style and size templates, shared with the other designers.
  templates_["aSaveStyle"] = std::make_unique<TactnVisualComponentSaveStyle>();
  templates_["aLoadStyle"] = std::make_unique<TactnVisualComponentLoadStyle>();
  templates_["aSavePlacement"] = std::make_unique<TactnVisualComponentSavePlace>();
  templates_["aLoadPlacement"] = std::make_unique<TactnVisualComponentLoadPlace>();
  for (auto& [name, command] : templates_) {
    TActnCommon* run = command.get();
    const bool loads = name.starts_with("aLoad");
    add(name.c_str(), "", [this, run, loads] {
      if (loads && model_.ReadOnly()) return;
      const auto& sel = model_.Surface().Selection();
      run->Execute(std::vector<TComponent*>(sel.begin(), sel.end()));
    });
  }
  // The alignment palette lines the selection up with its first component.
  struct Align {
    const char* name;
    const char* caption;
    int mode;
  };
  for (const Align& al : {Align{"aLeft", "Left", 0}, Align{"aCenterH", "Centre", 1}, Align{"aRight", "Right", 2},
                          Align{"aTop", "Top", 3}, Align{"aCenterV", "Middle", 4}, Align{"aBottom", "Bottom", 5}}) {
    const int mode = al.mode;
    add(al.name, Translate(al.caption), [this, mode] {
      const auto& sel = model_.Surface().Selection();
      if (sel.size() < 2 || model_.ReadOnly()) return;
      const TVisualComponent* first = sel.front();
      for (TVisualComponent* c : sel) {
        if (c == first || !model_.Surface().Allowed(c, daMove)) continue;
        std::int32_t l = c->Left(), t = c->Top();
        switch (mode) {
          case 0:
            l = first->Left();
            break;
          case 1:
            l = first->Left() + (first->Width() - c->Width()) / 2;
            break;
          case 2:
            l = first->Left() + first->Width() - c->Width();
            break;
          case 3:
            t = first->Top();
            break;
          case 4:
            t = first->Top() + (first->Height() - c->Height()) / 2;
            break;
          default:
            t = first->Top() + first->Height() - c->Height();
            break;
        }
        c->SetBounds(l, t, c->Width(), c->Height());
      }
    });
  }
  UpdateActions();
}

void TfmFormEditor::UpdateActions() {
  const bool ro = model_.ReadOnly(), text = model_.TextView();
  const bool selected = !model_.Surface().Selection().empty();
  Action("aSave")->setEnabled(!ro);
  Action("aLoad")->setEnabled(!ro);
  Action("aChangeViewMode")->setText(Q(Translate(text ? "View As Form" : "View As Text")));
  Action("aDelete")->setEnabled(!ro && selected && !text);
  Action("aSelectAll")->setEnabled(!text);
  Action("aUndo")->setEnabled(!ro && !text && model_.Surface().CanUndo());
  Action("aToBack")->setEnabled(!ro && selected && !text);
  Action("aToFront")->setEnabled(!ro && selected && !text);
  Action("aDefault")->setEnabled(!ro && !text);
  for (QAction* a : prototypes_) a->setEnabled(!ro && !text);
  const auto& sel = model_.Surface().Selection();
  const std::vector<TComponent*> selection(sel.begin(), sel.end());
  for (auto& [name, command] : templates_) {
    TCommonActionState state;
    UpdateCommonAction(*command, selection, state);
    Action(name)->setText(Q(state.Caption));
    Action(name)->setEnabled(state.Enabled && !text && (!ro || !name.starts_with("aLoad")));
  }
}

void TfmFormEditor::FillComponentList() {
  componentList_->clear();
  TvqStoredForm* form = model_.DesignForm();
  componentList_->addItem(Q(form->Name()));
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (ObjectAs<TVisualComponent>(form->Components(i)) || model_.Surface().GlyphOf(form->Components(i)))
      componentList_->addItem(Q(form->Components(i)->Name()));
  const std::vector<TComponent*> sel = model_.Surface().SelectedComponents();
  componentList_->setCurrentIndex(sel.empty() ? -1 : componentList_->findText(Q(sel.front()->Name())));
}

void TfmFormEditor::SelectionChanged() {
  FillComponentList();
  inspector_->Inspect(model_.Surface().SelectedComponents());
  UpdateActions();
  // Keys go to the design form again (after a pick in the component list or the inspector).
  if (!model_.TextView()) area_->setFocus(Qt::OtherFocusReason);
}

void TfmFormEditor::FillColorSchemes() {
  const QSignalBlocker quiet(colorSchemes_);
  colorSchemes_->clear();
  // Without a reference manager (a form checked alone) there are no schemes.
  if (!AllReferences()) return;
  TReferentCollection* schemes = CollectionByRefNo(kColorSchemesRefNo);
  std::vector<std::pair<std::string, std::int32_t>> items;
  if (schemes)
    for (std::int32_t i = 0; i < schemes->GetCount(); ++i)
      if (TReferentItem* item = schemes->Item(i)) items.emplace_back(item->GetCaption(false), item->GetIdent());
  std::sort(items.begin(), items.end());
  for (const auto& [caption, ident] : items) colorSchemes_->addItem(Q(caption), ident);
  const TVQ7ColorScheme* current = CurrentColorScheme();
  colorSchemes_->setCurrentIndex(current ? colorSchemes_->findData(current->GetIdent()) : -1);
}

bool TfmFormEditor::EditEvent(const std::string& eventName) {
  if (!inspector_->EventsTabShown()) return false;
  inspector_->SetTab(1);
  return inspector_->PressButton(eventName);
}

bool TfmFormEditor::OpenEventScript(TComponent* component, const TPropInfo* event) {
  TCashFormEventStorage* storage = FindEventStorage(model_.DesignForm());
  if (!storage || model_.ReadOnly()) return false;
  std::vector<std::string> lines;
  for (int i = 0; i < storage->EventHandlers()->Count(); ++i) lines.push_back(storage->EventHandlers()->Strings(i));
  const int type = EventTypeIndex(event->PropType ? event->PropType->Name : std::string());
  TReferentCollection* details = CollectionByRefNo(kFormDetailsRefNo);
  const bool lockOnEdit = details && details->GetLockOnEdit();
  const std::function<void(const std::vector<std::string>&)> saveNow = [this](const std::vector<std::string>& text) {
    SaveFormDataFromScriptEditor(text);
  };
  if (!ProgramDialogs().RunModal(&EditFormEventHandler, lines, EventHandlerName(component, event), type, saveNow,
                                 lockOnEdit, static_cast<QWidget*>(this)))
    return false;
  TStringList text;
  for (const std::string& line : lines) text.Add(line);
  storage->SetEventHandlers(&text);
  return true;
}

void TfmFormEditor::SaveFormDataFromScriptEditor(const std::vector<std::string>& lines) {
  TCashFormEventStorage* storage = FindEventStorage(model_.DesignForm());
  if (!storage) throw Exception("TfmFormEditor.SaveFormDataFromScriptEditor: events storage not found");
  TStringList text;
  for (const std::string& line : lines) text.Add(line);
  storage->SetEventHandlers(&text);
  std::int32_t result = kFormResultOk;
  model_.ApplyChanges(result);
  if (TVQ7FormDetail* detail = model_.Detail()) detail->SetBlobString("Form", model_.FormText());
}

void TfmFormEditor::Open(const std::string& text, bool readOnly) {
  model_.LoadForm(text);
  model_.SetReadOnly(readOnly);
  TVQ7FormDetail* detail = model_.Detail();
  if (detail) {
    model_.DesignForm()->FormIdent = detail->GetIdent();
    SetCaption(Format(Translate("Form Instance '%s'"), {TVarRec(detail->GetCaption(false))}));
  }
  inspector_->SetForm(model_.DesignForm(), detail && detail->GetFormFlag(ffAutoTranslate));
  inspector_->SetEventsTab(model_.EventsTab());
  inspector_->SetReadOnly(readOnly);
  colorSchemes_->setEnabled(!readOnly);
  FillColorSchemes();
  area_->Refresh();
  // The design form starts selected, so the inspector shows it.
  model_.Surface().Select(model_.DesignForm());
  SelectionChanged();
}

void TfmFormEditor::ArmPalette(const std::string& className) {
  model_.Surface().SetPendingClass(model_.ReadOnly() ? std::string() : className);
  for (QAction* a : prototypes_) a->setChecked(a->objectName().toStdString() == model_.Surface().PendingClass());
}

void TfmFormEditor::ShowPalettePage(int first) {
  const int count = int(prototypes_.size());
  const TPalettePage page = PalettePage(count, paletteColumns_, first);
  paletteFirst_ = page.First;
  auto show = [this](QAction* a, bool on) {
    a->setVisible(on);
    paletteButtons_[a->objectName().toStdString()]->setVisible(on);
  };
  show(pgUp_, page.PgUp);
  show(pgDn_, page.PgDn);
  for (int i = 0; i < count; ++i) show(prototypes_[size_t(i)], i >= page.First && i < page.First + page.Count);
  // Equal cells across the palette's width: the empty ones stretch as the rest.
  auto* cells = static_cast<QBoxLayout*>(palette_->layout());
  const int shown = page.Count + (page.PgUp ? 1 : 0) + (page.PgDn ? 1 : 0);
  cells->setStretch(cells->count() - 1, std::max(paletteColumns_ - shown, 0));
  cells->activate();
}

bool TfmFormEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == palette_ && event->type() == QEvent::Resize) {
    const int columns = vq::PaletteColumns(palette_->width(), palette_->height(), paletteColumns_);
    // The prototype shown first stays on the page.
    const int first = columns == paletteColumns_ ? paletteFirst_
                                                 : PalettePageHolding(int(prototypes_.size()), columns, paletteFirst_);
    paletteColumns_ = columns;
    ShowPalettePage(first);
  }
  return TvqUnicodeForm::eventFilter(watched, event);
}

bool TfmFormEditor::event(QEvent* event) {
  if (event->type() == kLanguageChangedEvent) UpdateToolbarCharset();
  if (event->type() == TSelectObjectsEvent::kType) {
    // An item list's pick; an empty pick gives the components back.
    const std::vector<TObject*>& objects = static_cast<TSelectObjectsEvent*>(event)->Objects;
    if (objects.empty())
      SelectionChanged();
    else
      inspector_->InspectObjects(objects);
    return true;
  }
  return TvqUnicodeForm::event(event);
}

void TfmFormEditor::UpdateToolbarCharset() {
  TDictList& dictionaries = DictList();
  const int active = dictionaries.GetActiveDictIndex();
  if (active < 0 || active >= dictionaries.GetDictCount()) return;
  toolbarCharset_ = dictionaries.GetDictCharset(active);
  // Qt fonts carry no character set: the bar takes a face that writes the
  // charset's script when its own does not.
  const QFontDatabase::WritingSystem script = CharsetWritingSystem(toolbarCharset_);
  QFont font = menuBar_->font();
  if (!QFontDatabase::writingSystems(font.family()).contains(script)) {
    const QStringList families = QFontDatabase::families(script);
    if (!families.isEmpty()) font.setFamily(families.front());
  }
  menuBar_->setFont(font);
  for (QAction* a : menuBar_->actions())
    if (QMenu* m = a->menu()) m->setFont(font);
}

void TfmFormEditor::Changed(TObject* object, int change) {
  if (OnChange) OnChange(object, change);
}

void TfmFormEditor::ShowError(const std::string& text) { ProgramDialogs().ShowMessage(TMessageKind::Error, text); }

void TfmFormEditor::HighlightError() {
  const int line = model_.ErrorLine();
  if (line < 0) return;
  MarkErrorLine(memo_, line);
  memo_->setCursorPosition(line, 0);
  memo_->setFocus();
}

int TfmFormEditor::MarkedErrorLine() const { return vq::MarkedErrorLine(memo_); }

void TfmFormEditor::LoadTextFromDFM() {
  model_.LoadTextFromDFM();
  const QSignalBlocker quiet(memo_);
  memo_->setText(Q(model_.ViewText));
}

void TfmFormEditor::LoadDFMFromText() {
  model_.ViewText = memo_->text().toStdString();
  ScopeFail highlight([this] { HighlightError(); });
  model_.LoadDFMFromText();
}

void TfmFormEditor::ChangeViewMode() {
  if (!model_.TextView()) {
    model_.SetTextView(true);
    const QSignalBlocker quiet(memo_);
    memo_->setText(Q(model_.ViewText));
    views_->setCurrentWidget(memo_);
    pnlObjInsp_->hide();
    UpdateActions();
    return;
  }
  model_.ViewText = memo_->text().toStdString();
  {
    ScopeFail highlight([this] { HighlightError(); });
    model_.SetTextView(false);
  }
  views_->setCurrentIndex(0);
  pnlObjInsp_->show();
  area_->Refresh();
  SelectionChanged();
}

void TfmFormEditor::TryAccept() {
  std::int32_t result = kFormResultOk;
  try {
    if (model_.TextView()) model_.ViewText = memo_->text().toStdString();
    if (model_.ApplyChanges(result)) {
      accept();
      return;
    }
  } catch (const std::exception& e) {
    if (model_.TextView()) HighlightError();
    ShowError(e.what());
    return;
  }
  // Read-only or unchanged: nothing to hand back.
  reject();
}

void TfmFormEditor::done(int result) {
  if (store_->Active()) store_->Store();
  // The alignment palette goes back hidden at its own size.
  alignPalette_->setParent(nullptr);
  alignPalette_->hide();
  alignPalette_->resize(160, 85);
  alignPalette_->setParent(this);
  alignPalette_->hide();
  TvqUnicodeForm::done(result);
}

bool TfmFormEditor::SplitterClosed() const {
  const QList<int> sizes = splMain_->sizes();
  return sizes.size() > 1 && sizes[1] == 0;
}

int TfmFormEditor::InspectorWidth() const { return SplitterClosed() ? inspectorWidth_ : splMain_->sizes().value(1); }

void TfmFormEditor::SetInspectorWidth(int width) {
  inspectorWidth_ = width;
  if (!SplitterClosed()) splMain_->setSizes({std::max(0, splMain_->width() - width), width});
}

void TfmFormEditor::SetSplitterClosed(bool closed) {
  if (closed == SplitterClosed()) return;
  if (closed) {
    inspectorWidth_ = splMain_->sizes().value(1);
    splMain_->setSizes({splMain_->sizes().value(0), 0});
    resize(width() - inspectorWidth_, height());
  } else {
    resize(width() + inspectorWidth_, height());
    if (layout()) layout()->activate();
    splMain_->setSizes({std::max(0, splMain_->width() - inspectorWidth_), inspectorWidth_});
  }
  if (layout()) layout()->activate();
}

void TfmFormEditor::showEvent(QShowEvent* event) {
  TvqUnicodeForm::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The window's texts are in the active language by now.
  UpdateToolbarCharset();
  ApplyShowOptions();
}

void TfmFormEditor::ApplyShowOptions() {
  const unsigned options = model_.DesignOptions();
  if (layout()) layout()->activate();
  SetInspectorWidth(100);
  // Bit 3: the inspector starts closed; the design area keeps its width.
  SetSplitterClosed(options & kDoSplitterClosed);
  // What the user had last time.
  storeComponent_->SetWindow(this);
  store_->SetActive(true);
  TvqStoredForm* form = model_.DesignForm();
  // Bit 6: the window grows or shrinks until the design panel fits the form.
  if (options & kDoFitWindow) {
    resize(width() + form->Width() - views_->width() + 25, height() + form->Height() - views_->height() + 25);
    if (layout()) layout()->activate();
  }
  // Bit 4: the form is centred in the design panel, halves to the even neighbour.
  QPoint at(0, 0);
  if (options & kDoCentreForm)
    at = QPoint(std::max(0, CentredOffset(views_->width(), form->Width())),
                std::max(0, CentredOffset(views_->height(), form->Height())));
  area_->move(at);
  scrollContent_->resize(area_->geometry().bottomRight().x() + 1, area_->geometry().bottomRight().y() + 1);
}

void TfmFormEditor::CursorClientPoint(int& x, int& y) {
  const QPoint p = area_->mapFromGlobal(QCursor::pos());
  x = p.x();
  y = p.y();
}

void TfmFormEditor::RegisterNewComponent(const TStickyNote& note) {
  TvqStoredForm* form = model_.DesignForm();
  auto* button = new TGButton(form);
  button->SetName(ProposeComponentName(form, "TGButton"));
  button->SetParent(form);
  button->SetBounds(TFormDesignSurface::Snap(note.Left), TFormDesignSurface::Snap(note.Top), note.Width, note.Height);
  button->SetColor(static_cast<std::int32_t>(note.Color));
  button->SetBorderColor(screen::TColor(note.BorderColor));
  button->SetBorderWidth(note.BorderWidth);
  button->SetText(note.Text);
  button->IncludeState(csDesigning);
  model_.SizeCheck(form);
  area_->Refresh();
  model_.Surface().Select(button);
}

bool EditFormInstance(TVQ7FormDetail* detail, std::string& text, bool readOnly, unsigned designOptions) {
  // Buttons being designed take typed captions.
  InstallFormEditInPlaceDesigner();
  TfmFormEditor editor(detail, designOptions, QApplication::activeWindow());
  editor.Open(detail ? detail->GetBlobString("Form") : std::string(), readOnly);
  if (editor.exec() != QDialog::Accepted || readOnly) return false;
  text = editor.Model().FormText();
  return true;
}

}  // namespace vq
