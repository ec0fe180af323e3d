#include "designers/forms/eventhandlersview.h"

#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "designers/forms/formerrorline.h"
#include "designers/forms/formscriptcompiler.h"
#include "script_qt/codeeditor.h"
#include "ui/qtext.h"

namespace vq {

TfmEventHandlers::TfmEventHandlers(TEventHandlersModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName("TfmEventHandlers");
  setWindowTitle(Q(Translate("Form Event Handlers")));
  memo_ = new QsciScintilla(this);
  memo_->setObjectName("Memo");
  SetUpCodeEditor(memo_);
  AttachSynEditPopup(memo_);
  SetUpErrorLine(memo_);
  log_ = new QListWidget(this);
  log_->setObjectName("lbLogData");
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(memo_);
  split->addWidget(log_);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  auto* compile = new QPushButton(Q(Translate("&Compile")), this);
  compile->setObjectName("btnCompile");
  save_ = new QPushButton(Q(Translate("&Save")), this);
  save_->setObjectName("btnSave");
  auto* ok = new QPushButton(Q(Translate("OK")), this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton(Q(Translate("Cancel")), this);
  cancel->setObjectName("btnCancel");
  for (QPushButton* b : {compile, save_, ok, cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(compile);
  buttons->addWidget(save_);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);
  connect(compile, &QPushButton::clicked, this, [this] { CompileNow(); });
  connect(save_, &QPushButton::clicked, this, [this] {
    TakeText();
    model_.Save();
    ShowMessages();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(memo_, &QsciScintilla::textChanged, this, [this] {
    if (loading_ || model_.ErrorLine() < 0) return;
    model_.ClearErrorLine();
    ClearErrorLine(memo_);
  });
  resize(640, 480);
}

bool TfmEventHandlers::ErrorMarked() const {
  const int line = model_.ErrorLine();
  return line >= 0 && MarkedErrorLine(memo_) == line;
}

void TfmEventHandlers::TakeText() {
  model_.Lines.clear();
  const QStringList lines = memo_->text().split('\n');
  for (const QString& line : lines) model_.Lines.push_back(line.toStdString());
  // The editor's text ends with the last line's line feed.
  if (!model_.Lines.empty() && model_.Lines.back().empty()) model_.Lines.pop_back();
}

void TfmEventHandlers::PutText() {
  loading_ = true;
  QStringList lines;
  for (const std::string& line : model_.Lines) lines << Q(line);
  memo_->setText(lines.join('\n'));
  loading_ = false;
}

void TfmEventHandlers::ShowMessages() {
  log_->clear();
  for (const std::string& m : model_.Messages()) log_->addItem(Q(m));
  MarkErrorLine(memo_, model_.ErrorLine());
  if (model_.ErrorLine() >= 0) {
    memo_->setCursorPosition(model_.CaretLine(), model_.CaretColumn());
  }
}

void TfmEventHandlers::ShowHandler() {
  model_.Show();
  PutText();
  ShowMessages();
  memo_->setCursorPosition(model_.CaretLine(), model_.CaretColumn());
  save_->setVisible(model_.SaveVisible());
  save_->setEnabled(model_.SaveEnabled());
  save_->setText(Q(model_.SaveEnabled() || !model_.SaveVisible() ? Translate("&Save") : model_.SaveCaption()));
}

bool TfmEventHandlers::CompileNow() {
  TakeText();
  const bool ok = model_.Compile();
  ShowMessages();
  return ok;
}

void TfmEventHandlers::done(int result) {
  if (result == QDialog::Accepted) {
    TakeText();
    if (!model_.CanClose()) {
      ShowMessages();
      return;
    }
  }
  QDialog::done(result);
}

bool EditFormEventHandler(std::vector<std::string>& lines, const std::string& handler, int typeIndex,
                          std::function<void(const std::vector<std::string>&)> save, bool lockOnEdit, QWidget* parent) {
  TEngineFormScriptCompiler compiler;
  TEventHandlersModel model(compiler);
  model.Lines = lines;
  model.SetHandler(handler, typeIndex);
  model.LockOnEdit = lockOnEdit;
  if (save) model.OnSave = [&] { save(model.Lines); };
  TfmEventHandlers form(model, parent);
  form.ShowHandler();
  if (form.exec() != QDialog::Accepted) return false;
  lines = model.Lines;
  return true;
}

}  // namespace vq
