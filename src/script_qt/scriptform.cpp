#include "script_qt/scriptform.h"

#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text/localize.h"
#include "script_qt/codeeditor.h"
#include "ui/formplacement.h"
#include "ui/propstore.h"

namespace vq {

namespace {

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

TScriptEditorForm::TScriptEditorForm(const char* formName, const char* editorName, const char* messagesName,
                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(formName));
  auto* main = new QSplitter(Qt::Vertical, this);
  main->setObjectName(QStringLiteral("pnlMain"));
  editor_ = new QsciScintilla(main);
  editor_->setObjectName(QString::fromLatin1(editorName));
  SetUpCodeEditor(editor_);
  AttachSynEditPopup(editor_);
  messages_ = new QListWidget(main);
  messages_->setObjectName(QString::fromLatin1(messagesName));
  main->setStretchFactor(0, 4);
  main->setStretchFactor(1, 1);

  auto* buttons = new QHBoxLayout;
  const auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromStdString(Translate(caption)), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  compile_ = button("btnCompile", "&Compile");
  ok_ = button("btnOK", "OK");
  cancel_ = button("btnCancel", "Cancel");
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
  // The editor ignores changes made while it reports one: put the fixed
  // line back once the change is done.
  connect(editor_, &QsciScintilla::textChanged, this, [this] {
    if (!showing_)
      QMetaObject::invokeMethod(
          this, [this] { TextChanged(); }, Qt::QueuedConnection);
  });
  editor_->installEventFilter(this);
  resize(640, 480);

  // The form's name is its class name without the leading "T"; the store
  // files it under the class name, as every window of the program does.
  const std::string className = formName;
  storeComponent_ = new TvqFormComponent(nullptr, this);
  storeComponent_->SetName(className.size() > 1 && className[0] == 'T' ? className.substr(1) : className);
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->NamePrefix = className;
}

TScriptEditorForm::~TScriptEditorForm() {
  if (store_->Active()) store_->Store();
  // The component owns the store.
  delete storeComponent_;
}

void TScriptEditorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!store_->Active()) store_->SetActive(true);
}

void TScriptEditorForm::ShowLines() {
  QStringList lines;
  for (const std::string& line : Lines()) lines << QString::fromStdString(line);
  showing_ = true;
  editor_->setText(lines.join(QStringLiteral("\n")));
  showing_ = false;
}

void TScriptEditorForm::TextChanged() {
  if (showing_) return;
  if (!SetLines(EditorLines(editor_))) return;
  int line = 0, index = 0;
  editor_->getCursorPosition(&line, &index);
  ShowLines();
  line = std::min(line, editor_->lines() - 1);
  editor_->setCursorPosition(line, std::min(index, editor_->lineLength(line)));
}

void TScriptEditorForm::ShowMessages(const std::vector<std::string>& messages) {
  messages_->clear();
  for (const std::string& m : messages) messages_->addItem(QString::fromStdString(m));
}

bool TScriptEditorForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress && HeaderFixed()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && line == 0) {
      const size_t before = Lines().size();
      const int to = EnterOnHeader();
      if (Lines().size() != before) ShowLines();
      editor_->setCursorPosition(to, 0);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vq
