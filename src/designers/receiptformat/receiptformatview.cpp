#include "designers/receiptformat/receiptformatview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "cashscreen/qtcanvas.h"
#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "core/text/localize.h"
#include "designers/forms/formedit.h"
#include "designers/receiptformat/receiptformatopen.h"
#include "designers/receiptformat/receiptinspector.h"
#include "designers/receiptformat/receiptpreview.h"
#include "domain/halls/screenforms.h"
#include "kernel/programcontext.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "ui/dialogs.h"
#include "ui/formplacement.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/qtext.h"

namespace vq {

namespace {

QRect ToQ(const TScreenRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

constexpr int kCaptionsWidth = 100;
// The right part's width, and what the left part leaves beside it.
constexpr int kRightWidth = 260;
constexpr int kPartsGap = 4;
// The narrowest the right part may be for the window's minimum width.
constexpr int kRightMinimum = 184;

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(Tr(caption), parent);
  button->setObjectName(name);
  button->setProperty(kCaptionKey, caption);
  return button;
}
// The quotes belong to the filter text.
constexpr const char* kFileFilter = "'dfm files|*.dfm|All files|*.*'";

}  // namespace

// The left part as the window's store sees it: its width, kept in "user.ini".
class TCheckFormatLeftPanel : public TComponent {
  VQ_OBJECT(TCheckFormatLeftPanel, TComponent)

 public:
  explicit TCheckFormatLeftPanel(TComponent* owner = nullptr) : TComponent(owner) {}
  TfmCheckFormat* Editor = nullptr;
  std::int32_t GetWidth() const { return Editor->LeftWidth(); }
  void SetWidth(std::int32_t v) { Editor->SetLeftWidth(v); }
};

VQ_BEGIN_CLASS(TCheckFormatLeftPanel)
VQ_PROP(Width, &Self::GetWidth, &Self::SetWidth);
VQ_END_CLASS

// --- the design area

TReceiptDesignArea::TReceiptDesignArea(TReceiptFormatModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName("pnlDesign");
  setFocusPolicy(Qt::StrongFocus);
  Refresh();
}

void TReceiptDesignArea::Refresh() {
  picture_ = PaintScreenImage(model_.Panel());
  setFixedSize(picture_.size());
  update();
}

void TReceiptDesignArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
  const TFormDesignSurface& surface = model_.Surface();
  for (TVisualComponent* c : surface.Selection()) {
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    painter.drawRect(ToQ(surface.RootBounds(c)).adjusted(0, 0, -1, -1));
    for (int handle = 0; handle < 8; ++handle)
      painter.fillRect(ToQ(surface.HandleRect(c, handle)), surface.Selection().size() == 1 ? Qt::black : Qt::gray);
  }
}

void TReceiptDesignArea::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  model_.MouseDown(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier);
  update();
}

void TReceiptDesignArea::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (model_.Surface().Dragging()) model_.Surface().MouseMove(at.x(), at.y());
}

void TReceiptDesignArea::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    if (PopupMenu) PopupMenu->exec(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  model_.MouseUp(at.x(), at.y());
  Refresh();
}

void TReceiptDesignArea::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    if (model_.DeleteSelection()) Refresh();
    return;
  }
  // The designer takes its steps back, the last first.
  if (event->matches(QKeySequence::Undo)) {
    if (model_.Undo()) Refresh();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- the window

TfmCheckFormat::TfmCheckFormat(TUserDialogs& dialogs, std::int32_t receiptKind, TCheckView* view, QWidget* parent,
                               TReceiptFormatModel::TSampleSource samples)
    : TvqUnicodeForm(parent), model_(dialogs, receiptKind, view, std::move(samples)) {
  setObjectName("TfmCheckFormat");
  SetCaption(Translate("Receipt Format"));
  model_.ShowError = [](int number, const std::string& text) { ShowErrorBox(number, text, MsgButtons({mbOK})); };

  auto* layout = new QVBoxLayout(this);
  // The two parts fill the width: the left one is as wide as the format asks.
  layout->setContentsMargins(0, 0, 0, layout->contentsMargins().bottom());
  auto* top = new QHBoxLayout;
  top->setSpacing(kPartsGap);
  layout->addLayout(top, 1);
  pnlLeft_ = new QWidget(this);
  pnlLeft_->setObjectName("pnlLeft");
  auto* left = new QVBoxLayout(pnlLeft_);
  left->setContentsMargins(0, 0, 0, 0);
  toolbar_ = new QToolBar("tbMain", pnlLeft_);
  toolbar_->setObjectName("tbMain");
  auto* toolFrame = new QWidget(pnlLeft_);
  toolFrame->setObjectName("MainToolBarFrame");
  auto* toolLayout = new QVBoxLayout(toolFrame);
  toolLayout->setContentsMargins(0, 0, 0, 0);
  toolLayout->addWidget(toolbar_);
  left->addWidget(toolFrame);
  auto* divider = new QFrame(pnlLeft_);
  divider->setObjectName("pnlToolBarDivider");
  divider->setFrameShape(QFrame::HLine);
  left->addWidget(divider);
  auto* scroller = new QScrollArea(pnlLeft_);
  scroller->setObjectName("sbDesign");
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  captions_ = new QWidget(content);
  captions_->setObjectName("pnlCaptions");
  captions_->setFixedWidth(kCaptionsWidth);
  area_ = new TReceiptDesignArea(model_, content);
  row->addWidget(captions_, 0, Qt::AlignTop);
  row->addWidget(area_, 0, Qt::AlignTop);
  row->addStretch(1);
  scroller->setWidget(content);
  scroller->setWidgetResizable(true);
  left->addWidget(scroller, 1);
  top->addWidget(pnlLeft_, 1);

  auto* pnlRight = pnlRight_ = new QWidget(this);
  pnlRight->setObjectName("pnlRight");
  pnlRight->setFixedWidth(kRightWidth);
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 0, 0);
  auto* pnlAlign = new QWidget(pnlRight);
  pnlAlign->setObjectName("pnlAlign");
  auto* alignLayout = new QVBoxLayout(pnlAlign);
  alignLayout->setContentsMargins(0, 0, 0, 0);
  alignPalette_ = new QToolBar(pnlAlign);
  alignPalette_->setObjectName("AlignPalette");
  alignLayout->addWidget(alignPalette_);
  right->addWidget(pnlAlign);
  auto* pnlObjInsp = new QWidget(pnlRight);
  pnlObjInsp->setObjectName("pnlObjInsp");
  auto* insp = new QVBoxLayout(pnlObjInsp);
  insp->setContentsMargins(0, 0, 0, 0);
  componentList_ = new QComboBox(pnlObjInsp);
  componentList_->setObjectName("ComponentList");
  insp->addWidget(componentList_);
  inspector_ = std::make_unique<TReceiptInspector>(
      model_.Dialogs(), pnlObjInsp, [](TObject* o) { return ObjectAs<TFormatPanel>(o) != nullptr; },
      [](TObject* o) { return ObjectAs<TLineFormat>(o) != nullptr; },
      [this] {
        area_->Refresh();
        UpdateToolStates();
      });
  insp->addWidget(inspector_->Widget(), 1);
  right->addWidget(pnlObjInsp, 1);
  top->addWidget(pnlRight);

  auto* bottom = new QHBoxLayout;
  bottom->setObjectName("pnlBottom");
  chkFillDataMode_ = new QCheckBox(Tr("Data Mode"), this);
  chkFillDataMode_->setObjectName("chkFillDataMode");
  chkFillDataMode_->setProperty(kCaptionKey, "Data Mode");
  auto* btnOK = NewButton("btnOK", "OK", this);
  auto* btnCancel = NewButton("btnCancel", "Cancel", this);
  bottom->addWidget(chkFillDataMode_);
  bottom->addStretch(1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  connect(btnOK, &QPushButton::clicked, this, &TfmCheckFormat::TryAccept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(chkFillDataMode_, &QCheckBox::toggled, this, [this](bool on) {
    model_.SetDataModeChecked(on);
    inspector_->Refresh();
  });
  connect(componentList_, &QComboBox::activated, this, [this](int index) {
    if (listing_) return;
    model_.SelectElement(componentList_->itemText(index).toStdString());
  });

  BuildActions();
  model_.OnChanged = [this] { ModelChanged(); };
  model_.OnSelectionChanged = [this] { SelectionChanged(); };
  resize(720, 520);

  storeComponent_ = new TvqFormComponent(nullptr, this);
  storeComponent_->SetName("fmCheckFormat");
  auto* leftPanel = new TCheckFormatLeftPanel(storeComponent_);
  leftPanel->SetName("pnlLeft");
  leftPanel->Editor = this;
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  // Switched on when the window shows, after the format has sized it.
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = "TfmCheckFormat";
  store_->Options = {};
  store_->AddEntry(leftPanel, {"Width"});
}

TfmCheckFormat::~TfmCheckFormat() {
  // The component owns the store and the panel's entry.
  delete storeComponent_;
  model_.OnChanged = nullptr;
  model_.OnSelectionChanged = nullptr;
  inspector_->Inspect({});
}

QAction* TfmCheckFormat::Action(const std::string& name) const {
  auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : found->second;
}

void TfmCheckFormat::BuildActions() {
  const auto add = [this](const char* name, const char* caption, const char* hint, QKeySequence key, auto handler) {
    auto* action = new QAction(Tr(caption), this);
    action->setObjectName(name);
    action->setProperty(kCaptionKey, *caption ? caption : hint);
    action->setProperty(kHintKey, hint);
    if (*hint) action->setToolTip(Tr(hint));
    if (!*caption && *hint) action->setText(Tr(hint));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
    actions_[name] = action;
    return action;
  };
  const auto insert = [this](TClass cls) {
    return [this, cls] {
      model_.InsertElement(cls);
      inspector_->Refresh();
    };
  };
  add("aNewItem", "Add I&tem", "Insert item", {}, insert(TFieldFormat::StaticClass()));
  add("aNewCycle", "Add &Cycle", "Insert cycle", {}, insert(TCycleFormat::StaticClass()));
  add("aNewImage", "Add &Image", "", {}, insert(TImageFormat::StaticClass()));
  add("aNewImageList", "Add Image List", "", {}, insert(TImageListFormat::StaticClass()));
  add("aNewRefItemSketchFormat", "Add sketch of collection item", "", {}, insert(TRefItemSketchFormat::StaticClass()));
  add("aNewOperationButton", "Add operation button", "", {}, insert(TOperationButtonFormat::StaticClass()));
  add("aNewProgressBarFormat", "Add progress bar", "", {}, insert(TProgressBarFormat::StaticClass()));
  const struct {
    const char* Name;
    const char* Hint;
    TBorderType Side;
  } sides[] = {{"aLeftBorder", "Left frame line", btLeft},
               {"aRightBorder", "Right frame line", btRight},
               {"aTopBorder", "Top frame line", btTop},
               {"aBottomBorder", "Bottom frame line", btBottom}};
  for (const auto& s : sides) {
    QAction* action = add(s.Name, "", s.Hint, {}, [this, side = s.Side](bool on) {
      model_.SetSide(side, on);
      UpdateToolStates();
      inspector_->Refresh();
    });
    action->setCheckable(true);
    action->setData(int(s.Side));
    toolbar_->addAction(action);
  }
  toolbar_->addAction(add("aAllBorders", "", "All frame lines", {}, [this] {
    model_.SetAllSides(true);
    UpdateToolStates();
    inspector_->Refresh();
  }));
  toolbar_->addAction(add("aClearBorders", "", "No frames", {}, [this] {
    model_.SetAllSides(false);
    UpdateToolStates();
    inspector_->Refresh();
  }));
  toolbar_->addSeparator();
  const char* horizontal[][2] = {{"aHALeft", "Left align"}, {"aHACenter", "Center align"}, {"aHARight", "Right align"}};
  const char* vertical[][2] = {
      {"aVATop", "Top align"}, {"aVACenter", "Vertical center"}, {"aVABottom", "Bottom align"}};
  for (int i = 0; i < 3; ++i) {
    QAction* action = add(horizontal[i][0], "", horizontal[i][1], {}, [this, i] {
      model_.SetHorAlign(TextHorAlign(i));
      UpdateToolStates();
      inspector_->Refresh();
    });
    action->setCheckable(true);
    toolbar_->addAction(action);
  }
  toolbar_->addSeparator();
  for (int i = 0; i < 3; ++i) {
    QAction* action = add(vertical[i][0], "", vertical[i][1], {}, [this, i] {
      model_.SetVerAlign(TextVerAlign(i));
      UpdateToolStates();
      inspector_->Refresh();
    });
    action->setCheckable(true);
    toolbar_->addAction(action);
  }
  toolbar_->addSeparator();
  QAction* preview = add("aPreview", "Preview", "Preview format", {}, [this] { RunPreview(); });
  QAction* save = add("aSaveToFile", "Save to file", "Save receipt format to file", QKeySequence("Ctrl+S"),
                      [this] { SaveToFile(); });
  QAction* load = add("aLoadFromFile", "Load from file", "Load receipt format from file", QKeySequence("Ctrl+O"),
                      [this] { LoadFromFile(); });
  toolbar_->addAction(preview);
  toolbar_->addAction(save);
  toolbar_->addAction(load);
  QAction* remove = add("aDelete", "Delete", "", {}, [this] {
    if (model_.DeleteSelection()) area_->Refresh();
  });

  // The alignment palette lines the selection up with its first component.
  using TAlign = TReceiptFormatModel::TAlignMode;
  const struct {
    const char* Name;
    const char* Caption;
    TAlign Mode;
  } aligns[] = {{"aLeft", "Left", TAlign::Left},        {"aCenterH", "Centre", TAlign::Centre},
                {"aRight", "Right", TAlign::Right},     {"aTop", "Top", TAlign::Top},
                {"aCenterV", "Middle", TAlign::Middle}, {"aBottom", "Bottom", TAlign::Bottom}};
  for (const auto& a : aligns)
    alignPalette_->addAction(add(a.Name, a.Caption, "", {}, [this, mode = a.Mode] {
      model_.AlignSelection(mode);
      inspector_->Refresh();
    }));

  popup_ = new QMenu(this);
  popup_->setObjectName("bpmTools");
  for (const char* name : {"aNewItem", "aNewCycle", "aNewImage", "aNewImageList", "aNewRefItemSketchFormat",
                           "aNewOperationButton", "aNewProgressBarFormat"})
    popup_->addAction(actions_[name]);
  popup_->addAction(remove);
  area_->PopupMenu = popup_;
  UpdateToolStates();
}

void TfmCheckFormat::Open(const std::string& text) {
  model_.LoadFormat(text);
  {
    const QSignalBlocker quiet(chkFillDataMode_);
    chkFillDataMode_->setChecked(model_.DataModeChecked());
  }
  model_.SelectLine(1);
  ModelChanged();
  SelectionChanged();
  chkFillDataMode_->setFocus();
}

void TfmCheckFormat::ModelChanged() {
  area_->Refresh();
  UpdateCaptions();
  if (model_.FormatWidth() == sizedWidth_) return;
  sizedWidth_ = model_.FormatWidth();
  // The left part takes the format beside the captions, within the screen;
  // the right part may narrow to 184.
  const int screenWidth = screen() ? screen()->availableGeometry().width() : 1280;
  const int left = std::min(sizedWidth_ + 25, screenWidth - 300) + kCaptionsWidth;
  setMinimumWidth(left + kRightMinimum);
  SetLeftWidth(left);
}

int TfmCheckFormat::LeftWidth() const { return pnlLeft_->width(); }

void TfmCheckFormat::SetLeftWidth(int width) {
  if (width <= 0) return;
  resize(pnlRight_->width() + width + kPartsGap, height());
  if (layout() != nullptr) layout()->activate();
}

void TfmCheckFormat::showEvent(QShowEvent* event) {
  TvqUnicodeForm::showEvent(event);
  if (store_->Active()) return;
  static_cast<TvqFormComponent*>(storeComponent_)->SetWindow(this);
  store_->SetActive(true);
}

void TfmCheckFormat::done(int result) {
  if (store_->Active()) store_->Store();
  TvqUnicodeForm::done(result);
}

bool TfmCheckFormat::event(QEvent* event) {
  if (event->type() != kLanguageChangedEvent) return TvqUnicodeForm::event(event);
  // Qt fonts carry no charset: the tool bar and buttons take the new language's texts.
  for (QObject* object : findChildren<QObject*>()) {
    const QByteArray caption = object->property(kCaptionKey).toByteArray();
    const QByteArray hint = object->property(kHintKey).toByteArray();
    if (auto* action = qobject_cast<QAction*>(object)) {
      if (!caption.isEmpty()) action->setText(Tr(caption.constData()));
      if (!hint.isEmpty()) action->setToolTip(Tr(hint.constData()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(object); button && !caption.isEmpty()) {
      button->setText(Tr(caption.constData()));
    }
  }
  return true;
}

void TfmCheckFormat::UpdateCaptions() {
  const std::vector<TReceiptLineCaption>& wanted = model_.Captions();
  const QList<QLabel*> shown = captions_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  bool same = int(wanted.size()) == shown.size();
  for (size_t i = 0; same && i < wanted.size(); ++i)
    same = shown[int(i)]->objectName().toStdString() == wanted[i].Name && shown[int(i)]->y() == wanted[i].Top;
  if (same) return;
  qDeleteAll(shown);
  int bottom = 0;
  for (const TReceiptLineCaption& caption : wanted) {
    auto* label = new QLabel(QString::fromStdString(caption.Text), captions_);
    label->setObjectName(QString::fromStdString(caption.Name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(0, caption.Top, kCaptionsWidth - 4, caption.Height);
    // The first size from 8 down to 5 at which the text fits the label.
    QFont font("Arial");
    font.setBold(true);
    for (int size : {8, 7, 6, 5}) {
      font.setPointSize(size);
      if (QFontMetrics(font).height() <= caption.Height) break;
    }
    label->setFont(font);
    label->show();
    bottom = std::max(bottom, caption.Top + caption.Height);
  }
  captions_->setFixedHeight(std::max(bottom, model_.Panel()->Height()));
}

void TfmCheckFormat::SelectionChanged() {
  std::vector<TObject*> objects;
  for (TVisualComponent* c : model_.Surface().Selection()) objects.push_back(c);
  inspector_->Inspect(objects);
  listing_ = true;
  ScopeExit done([this] { listing_ = false; });
  componentList_->clear();
  if (!objects.empty()) componentList_->addItem(QString::fromStdString(static_cast<TComponent*>(objects[0])->Name()));
  UpdateToolStates();
  area_->update();
}

void TfmCheckFormat::UpdateToolStates() {
  const TReceiptToolStates states = model_.ToolStates();
  const char* sides[] = {"aLeftBorder", "aRightBorder", "aTopBorder", "aBottomBorder"};
  for (int i = 0; i < 4; ++i) {
    actions_[sides[i]]->setEnabled(states.FramesEnabled);
    actions_[sides[i]]->setChecked(states.FramesEnabled && states.Sides[size_t(i)]);
  }
  actions_["aAllBorders"]->setEnabled(states.FramesEnabled);
  actions_["aClearBorders"]->setEnabled(states.FramesEnabled);
  const char* hor[] = {"aHALeft", "aHACenter", "aHARight"};
  const char* ver[] = {"aVATop", "aVACenter", "aVABottom"};
  for (int i = 0; i < 3; ++i) {
    actions_[hor[i]]->setEnabled(states.AlignEnabled);
    actions_[hor[i]]->setChecked(states.AlignEnabled && states.HorAlign[size_t(i)]);
    actions_[ver[i]]->setEnabled(states.AlignEnabled);
    actions_[ver[i]]->setChecked(states.AlignEnabled && states.VerAlign[size_t(i)]);
  }
}

void TfmCheckFormat::SaveToFile() {
  const std::string file = model_.Dialogs().ChooseFile(
      {.Save = true, .Caption = Translate("Save to file"), .Filter = kFileFilter, .DefaultExt = ".txt", .Start = {}});
  if (!file.empty()) model_.SaveToFile(file);
}

void TfmCheckFormat::LoadFromFile() {
  const std::string file = model_.Dialogs().ChooseFile({.Save = false,
                                                        .Caption = Translate("Load from file"),
                                                        .Filter = kFileFilter,
                                                        .DefaultExt = ".txt",
                                                        .Start = {}});
  if (file.empty()) return;
  model_.LoadFromFile(file);
  const QSignalBlocker quiet(chkFillDataMode_);
  chkFillDataMode_->setChecked(model_.DataModeChecked());
}

void TfmCheckFormat::RunPreview() {
  model_.Preview([this](const std::string& text, TCheckItemList& samples) {
    std::string clicked;
    ShowReceiptPreview(text, model_.ReceiptKind(), clicked, samples);
    return clicked;
  });
  SelectionChanged();
}

void TfmCheckFormat::TryAccept() {
  if (model_.Accept())
    accept();
  else
    reject();
}

bool EditReceiptFormat(TVQ7FormDetail* detail, const std::string& caption, std::string& text, TCheckView* view,
                       TUserDialogs& dialogs) {
  std::int32_t kind = 0;
  if (view != nullptr) {
    kind = ReceiptKindOfFormType(view->FormType());
  } else if (detail != nullptr) {
    // The instance's form names the kind; its main parent is that form when the classifier knows it.
    kind = detail->GetMainParentIdent();
    if (kind == 0) kind = detail->FFormClass.Value();
  }
  if (view != nullptr) view->FormatPanel()->FormatKey = kind;
  TfmCheckFormat designer(dialogs, kind, view, QApplication::activeWindow());
  designer.SetCaption(caption);
  designer.Open(text);
  if (designer.exec() != QDialog::Accepted) return false;
  text = designer.Model().FormatText();
  return true;
}

bool EditDetailReceiptFormat(TVQ7FormDetail* detail, std::string& text, TUserDialogs& dialogs) {
  if (detail == nullptr) return false;
  std::string caption;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ScopeExit restore([] { QApplication::restoreOverrideCursor(); });
    text = detail->GetBlobString("Form");
    caption = detail->GetFormText() + ": " + detail->GetCaption(false);
  }
  return EditReceiptFormat(detail, caption, text, nullptr, dialogs);
}

bool EditCheckViewFormat(TObject* viewObject, std::string& text, TUserDialogs& dialogs) {
  auto* view = ObjectAs<TCheckView>(viewObject);
  if (view == nullptr) return false;
  // A view on a stored form belongs to the form instance it was loaded from.
  TVQ7FormDetail* detail = nullptr;
  if (auto* form = ObjectAs<TvqStoredForm>(view->Owner()); form != nullptr && form->FormIdent != 0)
    detail = ObjectAs<TVQ7FormDetail>(FindItemByRefNo(kFormDetailsRefNo, form->FormIdent, false));
  return EditReceiptFormat(detail, Translate("Receipt format"), text, view, dialogs);
}

}  // namespace vq
