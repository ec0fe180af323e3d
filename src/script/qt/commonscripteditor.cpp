#include "script/qt/commonscripteditor.h"

#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/localize.h"
#include "domain/scripts.h"
#include "inspector/dialogeditors.h"
#include "script/qt/codeeditor.h"
#include "script/qt/mcrscripteditor.h"
#include "script/qt/priceformulaeditor.h"
#include "script/qt/scripteditormodel.h"
#include "ui/languageevent.h"

namespace vq {

namespace {

QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }

std::vector<std::string> EditorLines(QsciScintilla* editor) {
  std::vector<std::string> lines;
  const QStringList parts = editor->text().split(QStringLiteral("\n"));
  for (QString part : parts) {
    if (part.endsWith(QLatin1Char('\r'))) part.chop(1);
    lines.push_back(part.toStdString());
  }
  // An empty editor has no lines, not one empty line.
  if (lines.size() == 1 && lines.front().empty()) lines.clear();
  return lines;
}

}  // namespace

TfmCommonScriptEditor::TfmCommonScriptEditor(TVQ7PasScript* item, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<TCommonScriptEditorModel>(item)) {
  setObjectName(QStringLiteral("TfmCommonScriptEditor"));
  auto* main = new QSplitter(Qt::Vertical, this);
  main->setObjectName(QStringLiteral("pnlMain"));
  editor_ = new QsciScintilla(main);
  editor_->setObjectName(QStringLiteral("pnlTop"));
  SetUpCodeEditor(editor_);
  AttachSynEditPopup(editor_);
  messages_ = new QListWidget(main);
  messages_->setObjectName(QStringLiteral("lbScriptMessages"));
  main->setStretchFactor(0, 4);
  main->setStretchFactor(1, 1);

  auto* buttons = new QHBoxLayout;
  compile_ = new QPushButton(this);
  compile_->setObjectName(QStringLiteral("btnCompile"));
  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("btnOK"));
  ok_->setDefault(false);
  ok_->setAutoDefault(false);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  cancel_->setAutoDefault(false);
  compile_->setAutoDefault(false);
  buttons->addWidget(compile_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(main, 1);
  layout->addLayout(buttons);
  connect(compile_, &QPushButton::clicked, this, [this] { CompileScript(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  Retranslate();

  ShowLines();
  // The editor ignores changes made while it reports one: put the header
  // back once the change is done.
  connect(editor_, &QsciScintilla::textChanged, this, [this] {
    if (!showing_)
      QMetaObject::invokeMethod(
          this, [this] { TextChanged(); }, Qt::QueuedConnection);
  });
  editor_->installEventFilter(this);
  resize(640, 480);
}

TfmCommonScriptEditor::~TfmCommonScriptEditor() = default;

void TfmCommonScriptEditor::Retranslate() {
  setWindowTitle(QString::fromStdString(model_->Caption()));
  compile_->setText(Tr("&Compile"));
  ok_->setText(Tr("OK"));
  cancel_->setText(Tr("Cancel"));
}

bool TfmCommonScriptEditor::event(QEvent* event) {
  if (event->type() == kLanguageChangedEvent) {
    Retranslate();
    return true;
  }
  return QDialog::event(event);
}

void TfmCommonScriptEditor::ShowLines() {
  QStringList lines;
  for (const std::string& line : model_->Lines()) lines << QString::fromStdString(line);
  showing_ = true;
  editor_->setText(lines.join(QStringLiteral("\n")));
  showing_ = false;
}

void TfmCommonScriptEditor::TextChanged() {
  if (showing_) return;
  if (!model_->SetLines(EditorLines(editor_))) return;
  int line = 0, index = 0;
  editor_->getCursorPosition(&line, &index);
  ShowLines();
  line = std::min(line, editor_->lines() - 1);
  editor_->setCursorPosition(line, std::min(index, editor_->lineLength(line)));
}

bool TfmCommonScriptEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && line == 0) {
      const size_t before = model_->Lines().size();
      const int to = model_->EnterOnHeader();
      if (model_->Lines().size() != before) ShowLines();
      editor_->setCursorPosition(to, 0);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TfmCommonScriptEditor::CompileScript() {
  TextChanged();
  messages_->clear();
  const bool ok = model_->Compile();
  for (const std::string& m : model_->Messages()) messages_->addItem(QString::fromStdString(m));
  return ok;
}

void TfmCommonScriptEditor::done(int result) {
  if (result == QDialog::Accepted) {
    TextChanged();
    messages_->clear();
    const bool ok = model_->Accept();
    for (const std::string& m : model_->Messages()) messages_->addItem(QString::fromStdString(m));
    if (!ok) return;
  }
  QDialog::done(result);
}

bool EditItemScript(TVQ7PasScript* item) {
  TfmCommonScriptEditor form(item);
  return form.exec() == QDialog::Accepted;
}

void InstallScriptEditors() {
  EditCommonScriptHook.Set(&EditItemScript);
  RunScriptFormHook.Set([](TScriptFormRequest& request) {
    if (request.FormClass == "TfmPriceFormula") return TScriptFormResult(EditPriceFormula(request));
    if (request.FormClass == "TfmMcrScript") return TScriptFormResult(EditMcrScript(request));
    return RunPlainScriptForm(request);
  });
}

}  // namespace vq
