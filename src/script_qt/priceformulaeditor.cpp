#include "script_qt/priceformulaeditor.h"

#include <algorithm>

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "script/pricelang.h"
#include "script_qt/codeeditor.h"
#include "script_qt/priceformulamodel.h"
#include "script_qt/scripttest.h"
#include "ui/languageevent.h"
#include "ui/qtext.h"

namespace vq {

namespace {

// The indicator that paints the list captions blue.
constexpr int kKeyWordIndicator = 8;

QTreeWidget* NewList(QWidget* parent, const char* name, int columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setRootIsDecorated(false);
  list->setColumnCount(columns);
  list->header()->setStretchLastSection(true);
  return list;
}

// Minimum sizes of the panes in pixels.
constexpr int kEditorMinHeight = 80;
constexpr int kErrorsMinHeight = 40;
constexpr int kMainMinWidth = 240;
constexpr int kRightMinWidth = 160;

int MinimumAlong(const QWidget* w, Qt::Orientation o) {
  return o == Qt::Horizontal ? w->minimumWidth() : w->minimumHeight();
}

}  // namespace

// A two-pane splitter whose panes never go below their minimum sizes and
// that, when it shrinks, takes the space from its giving pane first.
class TShrinkSplitter : public QSplitter {
 public:
  TShrinkSplitter(Qt::Orientation orientation, int giver, QWidget* parent)
      : QSplitter(orientation, parent), giver_(giver) {
    setChildrenCollapsible(false);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    const QList<int> before = sizes();
    QSplitter::resizeEvent(e);
    const bool across = orientation() == Qt::Horizontal;
    const int oldLength = across ? e->oldSize().width() : e->oldSize().height();
    const int newLength = across ? e->size().width() : e->size().height();
    if (count() != 2 || before.size() != 2 || oldLength <= 0 || newLength >= oldLength) return;
    const int keeper = 1 - giver_;
    QList<int> fitted = before;
    int shortage = oldLength - newLength;
    const int given = std::min(shortage, std::max(0, fitted[giver_] - MinimumAlong(widget(giver_), orientation())));
    fitted[giver_] -= given;
    shortage -= given;
    fitted[keeper] = std::max(fitted[keeper] - shortage, MinimumAlong(widget(keeper), orientation()));
    setSizes(fitted);
  }

 private:
  int giver_;
};

TfmPriceFormula::TfmPriceFormula(int32_t priceType, int32_t formula, int kind, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<TPriceFormulaModel>(priceType, formula, kind)) {
  setObjectName(QStringLiteral("TfmPriceFormula"));

  auto* menu = new QMenuBar(this);
  menu->setObjectName(QStringLiteral("bmTools"));
  scriptMenu_ = menu->addMenu(QString());
  scriptMenu_->setObjectName(QStringLiteral("miScript"));
  compile_ = scriptMenu_->addAction(QString());
  compile_->setObjectName(QStringLiteral("miCompile"));
  extended_ = scriptMenu_->addAction(QString());
  extended_->setObjectName(QStringLiteral("aExtendedMode"));
  run_ = scriptMenu_->addAction(QString());
  run_->setObjectName(QStringLiteral("miRun"));
  pricesMenu_ = menu->addMenu(QString());
  pricesMenu_->setObjectName(QStringLiteral("miPrices"));
  showActive_ = pricesMenu_->addAction(QString());
  showActive_->setObjectName(QStringLiteral("miActive"));
  showActive_->setCheckable(true);
  showAvailable_ = pricesMenu_->addAction(QString());
  showAvailable_->setObjectName(QStringLiteral("miAvail"));
  showAvailable_->setCheckable(true);

  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("dcPrices"));
  add_ = tools->addAction(QString());
  add_->setObjectName(QStringLiteral("Add"));
  for (const char* op : {"+", "-", "*", "/"}) {
    QAction* a = tools->addAction(QString::fromLatin1(op));
    const std::string text = op;
    connect(a, &QAction::triggered, this, [this, text] { InsertAtCaret(text); });
  }

  // The right panel and the error list give way first; the editor keeps its room.
  auto* right = new TShrinkSplitter(Qt::Horizontal, 1, this);
  right->setObjectName(QStringLiteral("splRight"));
  auto* main = new TShrinkSplitter(Qt::Vertical, 1, right);
  main->setObjectName(QStringLiteral("splMain"));
  main->setMinimumWidth(kMainMinWidth);
  editor_ = new QsciScintilla(main);
  editor_->setObjectName(QStringLiteral("edFormula"));
  SetUpCodeEditor(editor_);
  LoadHighlighterScheme(editor_->lexer(), "Pascal");
  AttachSynEditPopup(editor_);
  editor_->indicatorDefine(QsciScintilla::TextColorIndicator, kKeyWordIndicator);
  editor_->setIndicatorForegroundColor(QColor(0x00, 0x00, 0xFF), kKeyWordIndicator);
  errors_ = new QListWidget(main);
  errors_->setObjectName(QStringLiteral("lbErrors"));
  editor_->setMinimumHeight(kEditorMinHeight);
  errors_->setMinimumHeight(kErrorsMinHeight);
  main->setStretchFactor(0, 4);
  main->setStretchFactor(1, 1);

  auto* panel = new QWidget(right);
  panel->setObjectName(QStringLiteral("pnlRight"));
  panel->setMinimumWidth(kRightMinWidth);
  tabs_ = new QTabWidget(panel);
  tabs_->setObjectName(QStringLiteral("pcVars"));
  prices_ = NewList(tabs_, "lvPrices", 3);
  consts_ = NewList(tabs_, "lvConsts", 3);
  funcs_ = NewList(tabs_, "lvFuncs", 2);
  tabs_->addTab(prices_, QString());
  tabs_->addTab(consts_, QString());
  tabs_->addTab(funcs_, QString());
  ok_ = new QPushButton(panel);
  ok_->setObjectName(QStringLiteral("btnOK"));
  ok_->setAutoDefault(false);
  cancel_ = new QPushButton(panel);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  cancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(tabs_, 1);
  panelLayout->addLayout(buttons);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(tools);
  layout->addWidget(right, 1);

  connect(compile_, &QAction::triggered, this, [this] { CheckFormula(); });
  connect(run_, &QAction::triggered, this, [this] { RunFormula(); });
  connect(extended_, &QAction::triggered, this, [this] {
    TakeText();
    if (model_->ToggleExtended()) ShowText();
  });
  for (QAction* a : {showActive_, showAvailable_})
    connect(a, &QAction::triggered, this, [this] {
      model_->ShowAvailable = showAvailable_->isChecked();
      model_->RefreshLists();
      ShowLists();
      MarkKeyWords();
    });
  connect(add_, &QAction::triggered, this, [this] {
    auto* list = qobject_cast<QTreeWidget*>(tabs_->currentWidget());
    if (list != nullptr) InsertItem(list->currentItem());
  });
  for (QTreeWidget* list : {prices_, consts_, funcs_})
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { InsertItem(item); });
  connect(editor_, &QsciScintilla::textChanged, this, [this] {
    UpdateExtendedAction();
    MarkKeyWords();
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  Retranslate();
  resize(760, 480);
}

TfmPriceFormula::~TfmPriceFormula() = default;

void TfmPriceFormula::Retranslate() {
  setWindowTitle(Tr("Price Formula Editor"));
  scriptMenu_->setTitle(Tr("Script"));
  compile_->setText(Tr("Compile"));
  extended_->setText(Q(model_->ExtendedCaption()));
  run_->setText(Tr("Run"));
  pricesMenu_->setTitle(Tr("Prices"));
  showActive_->setText(Tr("Show Active"));
  showAvailable_->setText(Tr("Show Available"));
  add_->setText(Tr("Add"));
  add_->setToolTip(Tr("Add variable to Formula"));
  prices_->setHeaderLabels({Tr("Caption"), Tr("Name"), Tr("Key")});
  consts_->setHeaderLabels({Tr("Caption"), Tr("Name"), Tr("Key")});
  funcs_->setHeaderLabels({Tr("Function"), Tr("Declaration")});
  tabs_->setTabText(tabs_->indexOf(prices_), Tr("Prices"));
  tabs_->setTabText(tabs_->indexOf(consts_), Tr("Costants"));
  tabs_->setTabText(tabs_->indexOf(funcs_), Tr("Functions"));
  ok_->setText(Tr("OK"));
  cancel_->setText(Tr("Cancel"));
}

bool TfmPriceFormula::event(QEvent* event) {
  if (event->type() == kLanguageChangedEvent) {
    Retranslate();
    return true;
  }
  return QDialog::event(event);
}

void TfmPriceFormula::SetFormula(const std::string& stored) {
  model_->SetFormula(stored);
  ShowLists();
  ShowText();
}

void TfmPriceFormula::ShowLists() {
  auto fill = [](QTreeWidget* list, const std::vector<TFormulaListItem>& items) {
    list->clear();
    for (const TFormulaListItem& entry : items)
      list->addTopLevelItem(new QTreeWidgetItem({Q(entry.Caption), Q(entry.Detail), Q(entry.Key)}));
  };
  fill(prices_, model_->Prices());
  fill(consts_, model_->Consts());
  funcs_->clear();
  for (const auto& [name, declaration] : model_->Functions())
    funcs_->addTopLevelItem(new QTreeWidgetItem({Q(name), Q(declaration)}));
}

void TfmPriceFormula::ShowText() {
  QString text = Q(model_->Text());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  editor_->setText(text);
  UpdateExtendedAction();
  MarkKeyWords();
}

void TfmPriceFormula::TakeText() {
  QString text = editor_->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  model_->SetText(text.toStdString());
}

void TfmPriceFormula::UpdateExtendedAction() {
  TakeText();
  extended_->setText(Q(model_->ExtendedCaption()));
  extended_->setEnabled(model_->ExtendedEnabled());
}

void TfmPriceFormula::MarkKeyWords() {
  const QString text = editor_->text();
  editor_->clearIndicatorRange(0, 0, editor_->lines(), 0, kKeyWordIndicator);
  for (const std::string& word : model_->KeyWords()) {
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(Q(word))),
                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      int line = 0, index = 0, endLine = 0, endIndex = 0;
      editor_->lineIndexFromPosition(static_cast<int>(text.left(m.capturedStart()).toUtf8().size()), &line, &index);
      editor_->lineIndexFromPosition(static_cast<int>(text.left(m.capturedEnd()).toUtf8().size()), &endLine, &endIndex);
      editor_->fillIndicatorRange(line, index, endLine, endIndex, kKeyWordIndicator);
    }
  }
}

void TfmPriceFormula::InsertAtCaret(const std::string& text, int back) {
  editor_->removeSelectedText();
  int line = 0, index = 0;
  editor_->getCursorPosition(&line, &index);
  editor_->insertAt(Q(text), line, index);
  const int position = static_cast<int>(editor_->positionFromLineIndex(line, index) + Q(text).toUtf8().size()) - back;
  editor_->lineIndexFromPosition(position, &line, &index);
  editor_->setCursorPosition(line, index);
  editor_->setFocus();
}

void TfmPriceFormula::InsertItem(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  if (item->treeWidget() == funcs_)
    InsertAtCaret(item->text(0).toStdString() + "()", 1);
  else
    InsertAtCaret(item->text(0).toStdString());
}

bool TfmPriceFormula::CheckFormula() {
  TakeText();
  errors_->clear();
  const bool ok = model_->CheckFormula();
  errors_->addItem(Q(model_->Errors()));
  return ok;
}

void TfmPriceFormula::RunFormula() {
  TakeText();
  try {
    std::unique_ptr<TPriceScript> script = model_->PrepareRun();
    TestScript(*script);
  } catch (const std::exception& e) {
    ProgramDialogs().ShowMessage(TMessageKind::Error, e.what());
  }
}

void TfmPriceFormula::done(int result) {
  if (result == QDialog::Accepted) {
    TakeText();
    try {
      errors_->clear();
      model_->Accept();
      stored_ = model_->GetFormula();
    } catch (const std::exception& e) {
      errors_->addItem(Q(model_->Errors()));
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.what());
      return;
    }
  }
  QDialog::done(result);
}

int EditPriceFormula(TScriptFormRequest& request) {
  TfmPriceFormula form(request.Formula.PriceType, request.Formula.Ident, request.Formula.ScopeClass);
  form.SetFormula(request.Text);
  if (form.exec() != QDialog::Accepted) return sfrCancel;
  request.Text = form.Stored();
  return sfrOk;
}

}  // namespace vq
