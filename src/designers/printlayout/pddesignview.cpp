// The print-layout designer's window and its entry from the layout row.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <string>

#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "core/values/varrecut.h"
#include "designers/printlayout/pddesign.h"
#include "designers/printlayout/pdinsp.h"
#include "designers/printlayout/pdpropeditors.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/objinspector.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "print/qt/pdlist.h"
#include "print/qt/pdpreview.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/qtext.h"

namespace vq {

namespace {

constexpr int kScales[] = {25, 50, 75, 100, 125, 150, 200, 300};

// The page view's scroll box: the view is brought into sight after every
// resize, its left and top edges first. The view takes focus only by a
// click, which never scrolls the box.
class TPDListScrollBox : public QScrollArea {
 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    if (QWidget* view = widget()) {
      const QRect rect = view->geometry();
      BringInView(*horizontalScrollBar(), rect.left(), rect.right() + 1, viewport()->width());
      BringInView(*verticalScrollBar(), rect.top(), rect.bottom() + 1, viewport()->height());
    }
  }

 private:
  // first and last are the view's edges in the box's client coordinates.
  static void BringInView(QScrollBar& bar, int first, int last, int client) {
    if (first < 0)
      bar.setValue(bar.value() + first);
    else if (last > client)
      bar.setValue(bar.value() + std::min(last, first + client) - client);
  }
};

// The designer as the property editors see it.
class TDesignerRebuilds : public TPDInspectorRebuilds {
 public:
  explicit TDesignerRebuilds(TObjInsp& inspector) : inspector_(inspector) {}
  void RebuildRows() override {
    TObject* object = inspector_.Model().Inspected();
    inspector_.Grid().SetInspectedObjects({});
    inspector_.Grid().SetInspectedObject(object);
  }
  void RebuildAssistant() override {
    inspector_.Model().RebuildAssistant();
    inspector_.Refresh(false);
  }

 private:
  TObjInsp& inspector_;
};

// A creation cursor: a cross whose centre is the hot spot, with the mark
// of what it creates at its lower right.
QCursor CreationCursor(bool band) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
    p.setPen(QPen(colour, width));
    p.drawLine(7, 0, 7, 14);
    p.drawLine(0, 7, 14, 7);
  }
  const QRect mark(14, 14, 16, 12);
  p.fillRect(mark, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(mark);
  if (band) {
    p.fillRect(QRect(15, 15, 15, 3), QColor(0x7B, 0xB9, 0xB3));
    p.fillRect(QRect(15, 22, 15, 3), QColor(0x96, 0x96, 0xD1));
  } else {
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("A"));
  }
  p.end();
  return QCursor(QPixmap::fromImage(image), 7, 7);
}

}  // namespace

QCursor DesignerCursor(int slot) {
  // The screen's slots, filled once from the cursor resources.
  static const std::map<std::string, QCursor> resources = {{"CRMEMO", CreationCursor(false)},
                                                           {"CRBAND", CreationCursor(true)}};
  if (slot == 5) return resources.at("CRMEMO");
  if (slot == 6) return resources.at("CRBAND");
  return QCursor(Qt::ArrowCursor);
}

std::string PageViewFontName() {
  const std::string name = PreviewFontFaceHook();
  return name.empty() ? std::string("Courier New") : name;
}

TfmMaket::TfmMaket(TMaketSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setWindowTitle(Tr("Maket designer"));
  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter;
  auto* scroll = new TPDListScrollBox;
  scroll->setAlignment(Qt::AlignCenter);
  pageView_ = new TPDList;
  pageView_->setObjectName(QStringLiteral("PageView"));
  pageView_->SetFontFamily(QString::fromStdString(PageViewFontName()));
  scroll->setWidget(pageView_);
  scrollBox_ = scroll->viewport();
  scrollBox_->setMouseTracking(true);
  scrollBox_->installEventFilter(this);
  splitter->addWidget(scroll);
  inspector_ = new TObjInsp(session_.Dialogs());
  splitter->addWidget(inspector_);
  splitter->setStretchFactor(0, 1);
  column->addWidget(splitter, 1);
  tabs_ = new QTabBar;
  column->addWidget(tabs_);
  pnlModal_ = new QWidget;
  auto* modal = new QHBoxLayout(pnlModal_);
  chkSystemNames_ = new QCheckBox(Tr("System names"));
  auto* btnOK = new QPushButton(Tr("OK"));
  auto* btnCancel = new QPushButton(Tr("Cancel"));
  modal->addWidget(chkSystemNames_);
  modal->addStretch();
  modal->addWidget(btnOK);
  modal->addWidget(btnCancel);
  column->addWidget(pnlModal_);
  pnlModal_->hide();
  setCentralWidget(central);
  statusModified_ = new QLabel;
  statusCell_ = new QLabel;
  statusHint_ = new QLabel;
  statusBar()->addWidget(statusModified_);
  statusBar()->addWidget(statusCell_);
  statusBar()->addWidget(statusHint_, 1);

  design_ = std::make_unique<TMaketDesign>(session_, pageView_->Model(), inspector_->Model(), session_.Dialogs());
  ActivePDInspector() = new TDesignerRebuilds(*inspector_);
  pageView_->Model().OnMouseMove = [this](int32_t column, int32_t row) {
    statusCell_->setText(QString("%1x%2").arg(column).arg(row));
  };
  BuildActions();
  pageView_->installEventFilter(this);
  // A pick in the assistant arms creation: the mode buttons follow.
  auto armed = inspector_->Model().OnCreationModeChanged;
  inspector_->Model().OnCreationModeChanged = [this, armed] {
    if (armed) armed();
    Refresh();
  };

  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index != design_->ActiveTab()) {
      design_->SelectTab(index);
      Refresh();
    }
  });
  connect(chkSystemNames_, &QCheckBox::toggled, this, [this](bool on) {
    design_->SetSystemNames(on);
    Refresh();
  });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (!design_->ReadOnly()) {
      try {
        design_->TrialRun();
      } catch (const Exception& e) {
        session_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
        return;
      }
    }
    accepted_ = true;
    close();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
  Refresh();
}

TfmMaket::~TfmMaket() {
  delete ActivePDInspector();
  ActivePDInspector() = nullptr;
  design_.reset();
}

void TfmMaket::BuildActions() {
  const auto action = [this](const char* name, const char* caption, const char* hint, QKeySequence key, auto&& run) {
    auto* a = new QAction(Tr(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    if (hint) {
      a->setToolTip(Tr(hint));
      a->setStatusTip(Tr(hint));
    }
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, run] {
      try {
        run();
      } catch (const Exception& e) {
        session_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
      }
      Refresh();
    });
    addAction(a);
    return a;
  };
  const TFileChoice files{.Filter = "Maket files|*.mak|All files|*.*", .DefaultExt = "mak"};
  QAction* aImport = action("aImport", "Import", nullptr, QKeySequence("Ctrl+O"), [this, files] {
    if (design_->ReadOnly()) return;
    TFileChoice choice = files;
    if (const std::string name = session_.Dialogs().ChooseFile(choice); !name.empty()) design_->ImportFrom(name);
  });
  QAction* aExport = action("aExport", "Export", nullptr, QKeySequence("Ctrl+S"), [this, files] {
    TFileChoice choice = files;
    choice.Save = true;
    if (const std::string name = session_.Dialogs().ChooseFile(choice); !name.empty()) design_->ExportTo(name);
  });
  aPreview_ = action("aPreview", "Preview", "Preview report", QKeySequence("F12"), [this] {
    if (design_->CanPreview()) design_->Preview();
  });
  QAction* aArrow =
      action("aOArrow", "Edit mode", nullptr, {}, [this] { design_->SetCreateMode(TMaketDesign::cmEdit); });
  aOMemo_ = action("aOMemo", "Create memo", "Add new memo into current page", {}, [this] {
    if (design_->CanCreateMemo()) design_->SetCreateMode(TMaketDesign::cmMemo);
  });
  aOBand_ = action("aOBand", "Create band", "Add new band into current page", {}, [this] {
    if (design_->CanCreateBand()) design_->SetCreateMode(TMaketDesign::cmBand);
  });
  QAction* aLeft = action("aPLeft", "Align left", nullptr, {}, [this] { design_->SetAlignment(taLeftJustify); });
  QAction* aCenter = action("aPCenter", "Center text", nullptr, {}, [this] { design_->SetAlignment(taCenter); });
  QAction* aRight = action("aPRight", "Align right", nullptr, {}, [this] { design_->SetAlignment(taRightJustify); });
  aNewPage_ =
      action("aNewPage", "Insert", "Add new page", QKeySequence("Ctrl+Shift+N"), [this] { design_->InsertPage(); });
  aDelPage_ = action("aDelPage", "Delete", "Delete page", QKeySequence("Ctrl+Del"), [this] { design_->DeletePage(); });
  aECopy_ = action("aECopy", "Copy", nullptr, QKeySequence("Ctrl+C"), [this] { CopyToClipboard(); });
  aECut_ = action("aECut", "Cut", nullptr, QKeySequence("Ctrl+X"), [this] {
    if (design_->ReadOnly()) return;
    CopyToClipboard();
    design_->DeleteObject(design_->Selected());
  });
  aEPaste_ = action("aEPaste", "Paste", nullptr, QKeySequence("Ctrl+V"), [this] { PasteFromClipboard(); });
  aDelete_ = action("aDelete", "Delete", nullptr, QKeySequence("Del"), [this] {
    if (design_->CanDelete()) design_->DeleteObject(design_->Selected());
  });
  modeActions_ = {aArrow, aOMemo_, aOBand_};
  alignActions_ = {aLeft, aCenter, aRight};
  for (QAction* a : modeActions_) a->setCheckable(true);
  for (QAction* a : alignActions_) a->setCheckable(true);

  // The four tool bars and the commands that show and hide them.
  static const struct {
    const char *Panel, *Caption, *Action, *Command, *Hint;
  } kPanels[] = {{"FilePanel", "File", "aFilePanel", "Panel \"File\"", "Show/Hide panel \"File\""},
                 {"ObjectPanel", "Objects", "aObjectPanel", "Panel \"Objects\"", "Show/Hide panel \"Objects\""},
                 {"EditPanel", "Edit", "aEditPanel", "Panel \"Edit\"", "Show/Hide panel \"Edit\""},
                 {"ViewPanel", "View", "aViewPanel", "Panel \"View\"", "Show/Hide panel \"View\""}};
  for (int i = 0; i < 4; ++i) {
    const auto panel = static_cast<TMaketDesign::TPanel>(i);
    panels_[i] = addToolBar(Tr(kPanels[i].Caption));
    panels_[i]->setObjectName(QString::fromLatin1(kPanels[i].Panel));
    // The bar's own close keeps the design's state in step.
    panels_[i]->toggleViewAction()->setVisible(false);
    panelActions_[i] = action(kPanels[i].Action, kPanels[i].Command, kPanels[i].Hint, {},
                              [this, panel] { design_->TogglePanel(panel); });
    panelActions_[i]->setCheckable(true);
  }
  aStatusBar_ = action("aStatusBar", "Status Bar", "Show/Hide status bar", {}, [this] { design_->ToggleStatusBar(); });
  aStatusBar_->setCheckable(true);
  panels_[TMaketDesign::pnFile]->addActions({aImport, aExport, aPreview_});
  panels_[TMaketDesign::pnObjects]->addActions({aArrow, aOMemo_, aOBand_});
  panels_[TMaketDesign::pnEdit]->addActions({aLeft, aCenter, aRight});
  panels_[TMaketDesign::pnView]->addAction(aStatusBar_);
  scaleBox_ = new QComboBox;
  scaleBox_->setObjectName(QStringLiteral("cxComboBox1"));
  for (int scale : kScales) scaleBox_->addItem(QString::number(scale));
  scaleBox_->setCurrentIndex(3);
  panels_[TMaketDesign::pnView]->addWidget(scaleBox_);
  connect(scaleBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    design_->ChooseScale(index);
    pageView_->SetScale(design_->Scale());
  });

  // The property shortcuts: each opens its property's editor on the selection.
  static const char* const kShortcutActions[] = {"aDataSetName", "aCategory",    "aFilter",      "aSortKeys",
                                                 "aScript",      "aContent",     "aGroupFields", "aFormat",
                                                 "aVariables",   "aUnionTables", "aRepParams",   "aCalcFields"};
  for (int i = 0; i <= int(TPDShortcut::CalcFields); ++i) {
    const auto shortcut = static_cast<TPDShortcut>(i);
    QAction* a = action(kShortcutActions[i], TMaketDesign::ShortcutCaption(shortcut), nullptr, {}, [this, shortcut] {
      if (design_->ShortcutState(shortcut).Visible)
        inspector_->EditPropertyByName(TMaketDesign::ShortcutProperty(shortcut));
    });
    a->setCheckable(true);
    shortcutActions_.push_back(a);
  }

  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& point) {
    QMenu menu;
    menu.setObjectName(QStringLiteral("pmTabSet"));
    Refresh();
    menu.addActions({aNewPage_, aDelPage_});
    menu.exec(tabs_->mapToGlobal(point));
  });

  pageView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pageView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    const auto& model = pageView_->Model();
    const int32_t cellX = model.CellWidth() ? point.x() / model.CellWidth() : 0;
    const int32_t cellY = model.RowHeight() ? point.y() / model.RowHeight() : 0;
    popupCell_ = TPDRect{cellX, cellY, cellX + 1, cellY};
    PagePopup()->exec(pageView_->mapToGlobal(point));
  });
}

QMenu* TfmMaket::PagePopup() {
  if (pagePopup_ == nullptr) {
    pagePopup_ = new QMenu(this);
    pagePopup_->setObjectName(QStringLiteral("PopupMenu5"));
    pagePopup_->addActions({aECopy_, aECut_, aEPaste_, aDelete_});
    pagePopup_->addSeparator();
    // Create first switches the mode, then places at the cell the menu opened on.
    QAction* band = pagePopup_->addAction(Tr("Create band"));
    band->setObjectName(QStringLiteral("mmiAddBand"));
    band->setToolTip(Tr("Add new band into current page"));
    connect(band, &QAction::triggered, this, [this] {
      if (!design_->CanCreateBand()) return;
      design_->SetCreateMode(TMaketDesign::cmBand);
      Place(popupCell_);
    });
    QAction* memo = pagePopup_->addAction(Tr("Create memo"));
    memo->setObjectName(QStringLiteral("mmiAddMemo"));
    memo->setToolTip(Tr("Add new memo into current page"));
    connect(memo, &QAction::triggered, this, [this] {
      if (!design_->CanCreateMemo()) return;
      design_->SetCreateMode(TMaketDesign::cmMemo);
      Place(popupCell_);
    });
    pagePopup_->addAction(modeActions_[TMaketDesign::cmEdit]);
    pagePopup_->setDefaultAction(modeActions_[TMaketDesign::cmEdit]);
    pagePopup_->addSeparator();
    pagePopup_->addActions({shortcutActions_.begin(), shortcutActions_.end()});
  }
  Refresh();
  const bool hasBlock =
      QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasFormat(kPDObjectFormat);
  aEPaste_->setEnabled(design_->CanPaste(hasBlock));
  for (size_t i = 0; i < shortcutActions_.size(); ++i) {
    const TPDShortcutState state = design_->ShortcutState(static_cast<TPDShortcut>(i));
    shortcutActions_[i]->setVisible(state.Visible);
    shortcutActions_[i]->setChecked(state.Visible && state.Checked);
  }
  return pagePopup_;
}

QMenu* TfmMaket::createPopupMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PopupMenu6"));
  Refresh();
  for (TMaketDesign::TPanel panel :
       {TMaketDesign::pnFile, TMaketDesign::pnEdit, TMaketDesign::pnObjects, TMaketDesign::pnView})
    menu->addAction(panelActions_[panel]);
  return menu;
}

QAction* TfmMaket::Action(const std::string& name) const {
  return findChild<QAction*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

void TfmMaket::ShowCursor() {
  // The view's model names the slot; the widget shows that slot's cursor.
  TPDListModel& model = pageView_->Model();
  const int slot = model.UserCursor;
  if (slot == cursorSlot_) return;
  cursorSlot_ = slot;
  const QCursor cursor = DesignerCursor(slot);
  pageView_->SetUserCursor(slot != 0 ? &cursor : nullptr);
  model.UserCursor = slot;
  pageView_->setCursor(cursor);
}

void TfmMaket::Place(TPDRect rect) {
  try {
    design_->PlaceNewObject(rect);
  } catch (const Exception& e) {
    session_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
  Refresh();
}

void TfmMaket::CopyToClipboard() {
  const std::string block = design_->Copy();
  if (block.empty()) return;
  auto* data = new QMimeData;
  data->setData(kPDObjectFormat, QByteArray(block.data(), qsizetype(block.size())));
  QApplication::clipboard()->setMimeData(data);
}

void TfmMaket::PasteFromClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(kPDObjectFormat) || !design_->CanPaste(true)) return;
  const QByteArray bytes = data->data(kPDObjectFormat);
  design_->Paste(std::string(bytes.constData(), size_t(bytes.size())));
}

void TfmMaket::Refresh() {
  {
    const QSignalBlocker block(tabs_);
    const std::vector<std::string> captions = design_->PageTabs();
    while (tabs_->count() > int(captions.size())) tabs_->removeTab(tabs_->count() - 1);
    for (size_t i = 0; i < captions.size(); ++i) {
      if (int(i) < tabs_->count())
        tabs_->setTabText(int(i), QString::fromStdString(captions[i]));
      else
        tabs_->addTab(QString::fromStdString(captions[i]));
    }
    tabs_->setCurrentIndex(design_->ActiveTab());
  }
  if (pageView_->Model().Container() != design_->CurrentPage()) pageView_->SetContainer(design_->CurrentPage());
  if (pageView_->Scale() != design_->Scale()) pageView_->SetScale(design_->Scale());
  if (scaleBox_->currentIndex() != design_->ScaleIndex()) {
    const QSignalBlocker block(scaleBox_);
    scaleBox_->setCurrentIndex(design_->ScaleIndex());
  }
  pageView_->Model().SetSelectedObject(design_->Selected());
  pageView_->UpdateMetrics();
  pageView_->setVisible(design_->CurrentPage() != nullptr);
  pageView_->update();
  inspector_->Refresh(false);
  statusModified_->setText(design_->Modified() ? Tr("Modified") : QString());
  statusHint_->setText(QString::fromStdString(pageView_->Model().Hint()));
  const int mode = design_->CreateMode();
  for (size_t i = 0; i < modeActions_.size(); ++i) modeActions_[i]->setChecked(int(i) == mode);
  ShowCursor();
  if (aOBand_) aOBand_->setEnabled(design_->CanCreateBand());
  if (aOMemo_) aOMemo_->setEnabled(design_->CanCreateMemo());
  if (aPreview_) aPreview_->setEnabled(design_->CanPreview());
  if (aECopy_) {
    aECopy_->setEnabled(design_->CanCopy());
    aECut_->setEnabled(design_->CanCopy() && !design_->ReadOnly());
    aDelete_->setEnabled(design_->CanDelete());
  }
  for (int i = 0; i < 4; ++i) {
    if (!panels_[i]) continue;
    const auto panel = static_cast<TMaketDesign::TPanel>(i);
    panels_[i]->setVisible(design_->PanelVisible(panel));
    panelActions_[i]->setChecked(design_->PanelChecked(panel));
  }
  if (aStatusBar_) {
    // The page tabs stay below the page view whether the bar shows or not.
    statusBar()->setVisible(design_->StatusBarVisible());
    tabs_->setVisible(true);
    aStatusBar_->setChecked(design_->StatusBarVisible());
  }
  static const TAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
  for (size_t i = 0; i < alignActions_.size(); ++i) {
    alignActions_[i]->setEnabled(design_->CanAlign());
    alignActions_[i]->setChecked(design_->AlignmentDown(alignments[i]));
  }
  if (aNewPage_) aNewPage_->setEnabled(design_->CanInsertPage());
  if (aDelPage_) aDelPage_->setEnabled(design_->CanDeletePage());
}

bool TfmMaket::event(QEvent* event) {
  // Hints go to panel 3, beside the mark and the cell, not over them.
  if (event->type() == QEvent::StatusTip) {
    statusHint_->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool TfmMaket::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pageView_ && event->type() == QEvent::MouseButtonDblClick) {
    // After the view's own handling, the selection's default property opens.
    QTimer::singleShot(0, this, [this] {
      if (const std::string prop = design_->DefaultProperty(); !prop.empty()) inspector_->EditPropertyByName(prop);
      Refresh();
    });
  }
  if (watched == pageView_ && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
    QTimer::singleShot(0, this, [this] { Refresh(); });
  if (watched == scrollBox_ && event->type() == QEvent::MouseMove) statusCell_->setText(Tr("No page"));
  return QMainWindow::eventFilter(watched, event);
}

bool TfmMaket::RunModal() {
  pnlModal_->show();
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  setAttribute(Qt::WA_DeleteOnClose, false);
  QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  showMaximized();
  while (isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
  pnlModal_->hide();
  return accepted_;
}

bool ShowMaketDesigner(TfmMaket* form) { return form->RunModal(); }

bool EditMaket(TMaket* maket, bool readOnly, TUserDialogs& dialogs) {
  if (maket == nullptr) return false;
  RegisterPDPropEditors();
  std::unique_ptr<TMaketSession> session;
  {
    const bool cursor = qApp != nullptr;
    if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    ScopeExit restore([cursor] {
      if (cursor) QApplication::restoreOverrideCursor();
    });
    session = std::make_unique<TMaketSession>(MaketOpeningOf(*maket), dialogs);
  }
  TfmMaket form(*session);
  form.setWindowTitle(QString::fromStdString(Format(Translate("Maket designer: \"%s\""), {maket->GetName()})));
  form.Design().SetReadOnly(readOnly);
  const bool ok = dialogs.RunModal(&ShowMaketDesigner, &form);
  if (!ok || readOnly) return false;
  const std::string text = form.Design().ChangedText();
  if (text.empty()) return false;
  maket->SetMaketText(text);
  return true;
}

std::string BuildDataSourceOnServer(TMaket* layout) {
  constexpr int32_t kBuildDataSourceTimeout = 300000;
  TArrayOfConst args{TVarRec(layout->GetIdent()), TVarRec(false), TVarRec(true)};
  TRPCResults results;
  if (!ProgramServerCalls().Call(RefServerName, "RefBuildDataSource", args, results, kBuildDataSourceTimeout))
    throw EReferentException(RefServerName);
  return GetConstArgStr(results, 0, "");
}

void InstallMaketDesigner() {
  RegisterPDPropEditors();
  EditMaketLayoutHook.Set(&EditMaket);
  BuildDataSourceOnServerHook.Set(&BuildDataSourceOnServer);
}

}  // namespace vq
