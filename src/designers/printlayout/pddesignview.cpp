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
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/system/rpc.h"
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

}  // namespace

TfmMaket::TfmMaket(TMaketSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setWindowTitle(Tr("Maket designer"));
  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter;
  auto* scroll = new QScrollArea;
  scroll->setAlignment(Qt::AlignCenter);
  pageView_ = new TPDList;
  scroll->setWidget(pageView_);
  splitter->addWidget(scroll);
  inspector_ = new TObjInsp;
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

  design_ = std::make_unique<TMaketDesign>(session_, pageView_->Model(), inspector_->Model());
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
        ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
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
  const auto action = [this](const char* caption, const char* hint, QKeySequence key, auto&& run) {
    auto* a = new QAction(Tr(caption), this);
    if (hint) a->setToolTip(Tr(hint));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, run] {
      try {
        run();
      } catch (const Exception& e) {
        ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
      }
      Refresh();
    });
    addAction(a);
    return a;
  };
  const TFileChoice files{.Filter = "Maket files|*.mak|All files|*.*", .DefaultExt = "mak"};
  QAction* aImport = action("Import", nullptr, QKeySequence("Ctrl+O"), [this, files] {
    TFileChoice choice = files;
    if (const std::string name = ProgramDialogs().ChooseFile(choice); !name.empty()) design_->ImportFrom(name);
  });
  QAction* aExport = action("Export", nullptr, QKeySequence("Ctrl+S"), [this, files] {
    TFileChoice choice = files;
    choice.Save = true;
    if (const std::string name = ProgramDialogs().ChooseFile(choice); !name.empty()) design_->ExportTo(name);
  });
  QAction* aPreview = action("Preview", "Preview report", QKeySequence("F12"), [this] { design_->Preview(); });
  QAction* aArrow = action("Edit mode", nullptr, {}, [this] { design_->SetCreateMode(TMaketDesign::cmEdit); });
  QAction* aMemo = action("Create memo", "Add new memo into current page", {},
                          [this] { design_->SetCreateMode(TMaketDesign::cmMemo); });
  QAction* aBand = action("Create band", "Add new band into current page", {},
                          [this] { design_->SetCreateMode(TMaketDesign::cmBand); });
  QAction* aLeft = action("Align left", nullptr, {}, [this] { design_->SetAlignment(taLeftJustify); });
  QAction* aCenter = action("Center text", nullptr, {}, [this] { design_->SetAlignment(taCenter); });
  QAction* aRight = action("Align right", nullptr, {}, [this] { design_->SetAlignment(taRightJustify); });
  QAction* aNewPage = action("Insert", "Add new page", QKeySequence("Ctrl+Shift+N"), [this] { design_->InsertPage(); });
  QAction* aDelPage = action("Delete", "Delete page", QKeySequence("Ctrl+Del"), [this] { design_->DeletePage(); });
  QAction* aCopy = action("Copy", nullptr, QKeySequence("Ctrl+C"), [this] { CopyToClipboard(); });
  QAction* aCut = action("Cut", nullptr, QKeySequence("Ctrl+X"), [this] {
    CopyToClipboard();
    design_->DeleteObject(design_->Selected());
  });
  QAction* aPaste = action("Paste", nullptr, QKeySequence("Ctrl+V"), [this] { PasteFromClipboard(); });
  QAction* aDelete =
      action("Delete", nullptr, QKeySequence("Del"), [this] { design_->DeleteObject(design_->Selected()); });

  modeActions_ = {aArrow, aMemo, aBand};
  alignActions_ = {aLeft, aCenter, aRight};
  for (QAction* a : modeActions_) a->setCheckable(true);
  for (QAction* a : alignActions_) a->setCheckable(true);
  aNewPage_ = aNewPage;
  aDelPage_ = aDelPage;
  aOBand_ = aBand;
  QAction* aStatusBar = action("Status Bar", "Show/Hide status bar", {}, [this] {
    statusBar()->setVisible(!statusBar()->isVisible());
    tabs_->setVisible(true);
  });

  auto* file = addToolBar(Tr("File"));
  file->addActions({aImport, aExport, aPreview});
  auto* objects = addToolBar(Tr("Objects"));
  objects->addActions({aArrow, aMemo, aBand});
  auto* edit = addToolBar(Tr("Edit"));
  edit->addActions({aLeft, aCenter, aRight});
  auto* view = addToolBar(Tr("View"));
  view->addAction(aStatusBar);
  scaleBox_ = new QComboBox;
  for (int scale : kScales) scaleBox_->addItem(QString::number(scale));
  scaleBox_->setCurrentIndex(3);
  view->addWidget(scaleBox_);
  connect(scaleBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    design_->SetScale(kScales[index]);
    pageView_->SetScale(kScales[index]);
  });

  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs_, &QTabBar::customContextMenuRequested, this, [=, this](const QPoint& point) {
    QMenu menu;
    aNewPage->setEnabled(design_->CanInsertPage());
    aDelPage->setEnabled(design_->CanDeletePage());
    menu.addActions({aNewPage, aDelPage});
    menu.exec(tabs_->mapToGlobal(point));
  });

  pageView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pageView_, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& point) {
    const bool hasBlock =
        QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasFormat(kPDObjectFormat);
    aCopy->setEnabled(design_->CanCopy());
    aCut->setEnabled(design_->CanCopy() && !design_->ReadOnly());
    aPaste->setEnabled(design_->CanPaste(hasBlock));
    aDelete->setEnabled(design_->CanDelete());
    QMenu menu;
    menu.addActions({aCopy, aCut, aPaste, aDelete});
    menu.addSeparator();
    const auto& model = pageView_->Model();
    const int32_t cellX = model.CellWidth() ? point.x() / model.CellWidth() : 0;
    const int32_t cellY = model.RowHeight() ? point.y() / model.RowHeight() : 0;
    const TPDRect cell{cellX, cellY, cellX + 1, cellY};
    QAction* band = menu.addAction(Tr("Create band"));
    connect(band, &QAction::triggered, this, [this, cell] {
      design_->SetCreateMode(TMaketDesign::cmBand);
      Place(cell);
    });
    QAction* memo = menu.addAction(Tr("Create memo"));
    connect(memo, &QAction::triggered, this, [this, cell] {
      design_->SetCreateMode(TMaketDesign::cmMemo);
      Place(cell);
    });
    menu.addAction(aArrow);
    menu.addSeparator();
    for (int i = 0; i <= int(TPDShortcut::CalcFields); ++i) {
      const auto shortcut = static_cast<TPDShortcut>(i);
      const TPDShortcutState state = design_->ShortcutState(shortcut);
      QAction* a = menu.addAction(Tr(TMaketDesign::ShortcutCaption(shortcut)));
      a->setVisible(state.Visible);
      a->setCheckable(true);
      a->setChecked(state.Visible && state.Checked);
      connect(a, &QAction::triggered, this, [this, shortcut] {
        inspector_->EditPropertyByName(TMaketDesign::ShortcutProperty(shortcut));
        Refresh();
      });
    }
    menu.exec(pageView_->mapToGlobal(point));
  });
}

void TfmMaket::Place(TPDRect rect) {
  try {
    design_->PlaceNewObject(rect);
  } catch (const Exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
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
  pageView_->Model().SetSelectedObject(design_->Selected());
  pageView_->UpdateMetrics();
  pageView_->setVisible(design_->CurrentPage() != nullptr);
  pageView_->update();
  inspector_->Refresh(false);
  statusModified_->setText(design_->Modified() ? Tr("Modified") : QString());
  statusHint_->setText(QString::fromStdString(pageView_->Model().Hint()));
  const int mode = design_->CreateMode();
  for (size_t i = 0; i < modeActions_.size(); ++i) modeActions_[i]->setChecked(int(i) == mode);
  if (aOBand_) aOBand_->setEnabled(design_->CurrentPage() != nullptr && !design_->ReadOnly());
  static const TAlignment alignments[] = {taLeftJustify, taCenter, taRightJustify};
  for (size_t i = 0; i < alignActions_.size(); ++i) {
    alignActions_[i]->setEnabled(design_->CanAlign());
    alignActions_[i]->setChecked(design_->AlignmentDown(alignments[i]));
  }
  if (aNewPage_) aNewPage_->setEnabled(design_->CanInsertPage());
  if (aDelPage_) aDelPage_->setEnabled(design_->CanDeletePage());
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

bool EditMaket(TMaket* maket, bool readOnly) {
  if (maket == nullptr) return false;
  RegisterPDPropEditors();
  std::unique_ptr<TMaketSession> session;
  {
    const bool cursor = qApp != nullptr;
    if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    ScopeExit restore([cursor] {
      if (cursor) QApplication::restoreOverrideCursor();
    });
    session = std::make_unique<TMaketSession>(MaketOpeningOf(*maket));
  }
  TfmMaket form(*session);
  form.setWindowTitle(QString::fromStdString(Format(Translate("Maket designer: \"%s\""), {maket->GetName()})));
  form.Design().SetReadOnly(readOnly);
  const bool ok = ProgramDialogs().RunModal(&ShowMaketDesigner, &form);
  if (!ok || readOnly) return false;
  const std::string text = form.Design().ChangedText();
  if (text.empty()) return false;
  maket->SetMaketText(text);
  return true;
}

std::string BuildDataSourceOnServer(TMaket* layout) {
  constexpr int32_t kBuildDataSourceTimeout = 300000;
  TArrayOfConst args{TVarRec(layout->GetIdent()), TVarRec(false), TVarRec(true)}, results;
  ScopeExit clear([&results] { ClearRPCValues(results); });
  if (!RPCExecVarRec(RefServerName, "RefBuildDataSource", args, results, kBuildDataSourceTimeout))
    throw EReferentException(RefServerName);
  return GetConstArgStr(results, 0, "");
}

void InstallMaketDesigner() {
  RegisterPDPropEditors();
  EditMaketLayoutHook.Set(&EditMaket);
  BuildDataSourceOnServerHook.Set(&BuildDataSourceOnServer);
}

}  // namespace vq
