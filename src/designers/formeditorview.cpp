#include "designers/formeditorview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "cashscreen/bbuttons.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/qtcanvas.h"
#include "core/localize.h"
#include "designers/eventhandlersview.h"
#include "designers/formevents.h"
#include "domain/screenforms.h"
#include "kernel/programcontext.h"
#include "refs/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QRect ToQRect(const TScreenRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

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
  layout->setMenuBar(menu);

  auto* top = new QHBoxLayout;
  palette_ = new QToolBar(this);
  palette_->setObjectName("bpButtons");
  top->addWidget(palette_, 1);
  alignPalette_ = new QToolBar(this);
  alignPalette_->setObjectName("AlignPalette");
  top->addWidget(alignPalette_);
  layout->addLayout(top);

  auto* middle = new QHBoxLayout;
  views_ = new QStackedWidget(this);
  auto* scroll = new QScrollArea(views_);
  area_ = new TFormDesignArea(model_, scroll);
  scroll->setWidget(area_);
  scroll->setWidgetResizable(false);
  views_->addWidget(scroll);
  memo_ = new QPlainTextEdit(views_);
  memo_->setObjectName("SynEdit");
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setFont(QFont("Monospace"));
  views_->addWidget(memo_);
  middle->addWidget(views_, 1);
  componentList_ = new QComboBox(this);
  componentList_->setObjectName("ComponentList");
  componentList_->setMinimumWidth(160);
  auto* side = new QVBoxLayout;
  side->addWidget(componentList_);
  eventList_ = new QTreeWidget(this);
  eventList_->setObjectName("EventsTab");
  eventList_->setColumnCount(2);
  eventList_->setHeaderLabels({Q(Translate("Event")), Q(Translate("Handler"))});
  eventList_->setRootIsDecorated(false);
  side->addWidget(eventList_, 1);
  middle->addLayout(side);
  layout->addLayout(middle, 1);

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

  for (const std::string& cls : FormPaletteClasses()) {
    QAction* a = palette_->addAction(Q(cls));
    a->setObjectName(Q(cls));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, cls](bool on) { ArmPalette(on ? cls : std::string()); });
  }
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
  };
  connect(eventList_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    try {
      EditEvent(item->data(0, Qt::UserRole).toString().toStdString());
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
  });
  surface.OnSelectionChanged = [this] {
    FillComponentList();
    FillEventList();
    UpdateActions();
  };
  connect(componentList_, &QComboBox::activated, this, [this](int index) {
    auto* c =
        ObjectAs<TVisualComponent>(model_.DesignForm()->FindComponent(componentList_->itemText(index).toStdString()));
    if (c) model_.Surface().Select(c);
  });
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
    if (model_.ErrorPosition() < 0) return;
    model_.ClearError();
    memo_->setExtraSelections({});
  });

  if (designOptions & kDoHidePalette) palette_->hide();
  if (designOptions & kDoHideMenu) menu->hide();
  resize(760, 540);
}

TfmFormEditor::~TfmFormEditor() = default;

QAction* TfmFormEditor::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TfmFormEditor::BuildActions() {
  auto add = [this](const char* name, const std::string& caption, auto run) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, run] {
      try {
        run();
      } catch (const std::exception& e) {
        ShowError(e.what());
      }
      area_->Refresh();
      FillComponentList();
      UpdateActions();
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
  for (QAction* a : palette_->actions()) a->setEnabled(!ro && !text);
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
    if (ObjectAs<TVisualComponent>(form->Components(i))) componentList_->addItem(Q(form->Components(i)->Name()));
  const auto& sel = model_.Surface().Selection();
  componentList_->setCurrentIndex(sel.empty() ? -1 : componentList_->findText(Q(sel.front()->Name())));
}

void TfmFormEditor::FillEventList() {
  eventList_->clear();
  eventList_->setVisible(model_.EventsTab());
  const auto& sel = model_.Surface().Selection();
  TCashFormEventStorage* storage = FindEventStorage(model_.DesignForm());
  if (sel.size() != 1 || !storage) return;
  TVisualComponent* c = sel.front();
  std::vector<const TPropInfo*> events;
  for (const TPropInfo* p : c->ClassType()->Properties())
    if (p->Kind == tkMethod) events.push_back(p);
  std::sort(events.begin(), events.end(), [](const TPropInfo* a, const TPropInfo* b) { return a->Name < b->Name; });
  std::vector<std::string> lines;
  for (int i = 0; i < storage->EventHandlers()->Count(); ++i) lines.push_back(storage->EventHandlers()->Strings(i));
  for (const TPropInfo* p : events) {
    const int type = EventTypeIndex(p->PropType ? p->PropType->Name : std::string());
    std::string value;
    if (!model_.Events().FindName(c, p).empty())
      value = Translate("[Predefined handler]");
    else if (const std::string name = EventHandlerName(c, p); EventHeadingLine(lines, name, type) >= 0)
      value = name;
    auto* item = new QTreeWidgetItem(eventList_, {Q(EventRowName(p->Name)), Q(value)});
    item->setData(0, Qt::UserRole, Q(p->Name));
    if (EventRowDisabled(c, p)) item->setDisabled(true);
  }
}

void TfmFormEditor::EditEvent(const std::string& eventName) {
  const auto& sel = model_.Surface().Selection();
  TCashFormEventStorage* storage = FindEventStorage(model_.DesignForm());
  if (sel.size() != 1 || !storage || model_.ReadOnly()) return;
  TVisualComponent* c = sel.front();
  const TPropInfo* p = c->ClassType()->FindProperty(eventName);
  if (!p || p->Kind != tkMethod || EventRowDisabled(c, p) || !model_.Events().FindName(c, p).empty()) return;
  std::vector<std::string> lines;
  for (int i = 0; i < storage->EventHandlers()->Count(); ++i) lines.push_back(storage->EventHandlers()->Strings(i));
  const int type = EventTypeIndex(p->PropType->Name);
  TReferentCollection* details = CollectionByRefNo(kFormDetailsRefNo);
  const bool lockOnEdit = details && details->GetLockOnEdit();
  auto save = [this](const std::vector<std::string>& text) { SaveFormDataFromScriptEditor(text); };
  const std::string handler = EventHandlerName(c, p);
  const std::function<void(const std::vector<std::string>&)> saveNow = save;
  if (!ProgramDialogs().RunModal(&EditFormEventHandler, lines, handler, type, saveNow, lockOnEdit,
                                 static_cast<QWidget*>(this)))
    return;
  TStringList text;
  for (const std::string& line : lines) text.Add(line);
  storage->SetEventHandlers(&text);
  FillEventList();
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
  FillEventList();
}

void TfmFormEditor::Open(const std::string& text, bool readOnly) {
  model_.LoadForm(text);
  model_.SetReadOnly(readOnly);
  if (TVQ7FormDetail* detail = model_.Detail()) {
    model_.DesignForm()->FormIdent = detail->GetIdent();
    SetCaption(Format(Translate("Form Instance '%s'"), {TVarRec(detail->GetCaption(false))}));
  }
  area_->Refresh();
  FillComponentList();
  FillEventList();
  UpdateActions();
}

void TfmFormEditor::ArmPalette(const std::string& className) {
  model_.Surface().SetPendingClass(model_.ReadOnly() ? std::string() : className);
  for (QAction* a : palette_->actions())
    a->setChecked(a->objectName().toStdString() == model_.Surface().PendingClass());
}

void TfmFormEditor::ShowError(const std::string& text) { ProgramDialogs().ShowMessage(TMessageKind::Error, text); }

void TfmFormEditor::HighlightError() {
  const int line = model_.ErrorLine();
  if (line < 0) return;
  QTextEdit::ExtraSelection mark;
  mark.format.setBackground(Qt::red);
  mark.format.setForeground(Qt::white);
  mark.format.setProperty(QTextFormat::FullWidthSelection, true);
  mark.cursor = QTextCursor(memo_->document()->findBlockByNumber(line));
  const QSignalBlocker quiet(memo_);
  memo_->setExtraSelections({mark});
  memo_->setTextCursor(mark.cursor);
  memo_->setFocus();
}

void TfmFormEditor::ChangeViewMode() {
  if (!model_.TextView()) {
    model_.SetTextView(true);
    const QSignalBlocker quiet(memo_);
    memo_->setPlainText(Q(model_.ViewText));
    views_->setCurrentWidget(memo_);
    componentList_->hide();
    UpdateActions();
    return;
  }
  model_.ViewText = memo_->toPlainText().toStdString();
  {
    ScopeFail highlight([this] { HighlightError(); });
    model_.SetTextView(false);
  }
  views_->setCurrentIndex(0);
  componentList_->show();
  area_->Refresh();
  UpdateActions();
}

void TfmFormEditor::TryAccept() {
  std::int32_t result = kFormResultOk;
  try {
    if (model_.TextView()) model_.ViewText = memo_->toPlainText().toStdString();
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
  // The alignment palette goes back hidden at its own size.
  alignPalette_->setParent(nullptr);
  alignPalette_->hide();
  alignPalette_->resize(160, 85);
  alignPalette_->setParent(this);
  alignPalette_->hide();
  TvqUnicodeForm::done(result);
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
