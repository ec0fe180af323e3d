#include "script/qt/mcrscripteditor.h"

#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/localize.h"
#include "domain/cardreaders.h"
#include "inspector/dialogeditors.h"
#include "script/mcrexecutor.h"
#include "script/qt/codeeditor.h"

namespace vq {

tErrorDescr eMcrScriptNotSaved{
    .Code = 594, .Raise = 1, .NoLastError = 1, .Format = "Correct errors before saving the MCR Algorithm Script."};

namespace {

constexpr const char* kDefaultBody = "begin\r\n  Result := False;\r\nend;";

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> McrEditorLines(QsciScintilla* editor) {
  std::vector<std::string> lines = SplitLines(editor->text().toStdString());
  if (!editor->text().isEmpty() && editor->text().endsWith(QLatin1Char('\n'))) lines.emplace_back();
  return lines;
}

}  // namespace

// --- the model

TMcrScriptEditorModel::TMcrScriptEditorModel(TMcrAlgorithm* algorithm)
    : algorithm_(algorithm), executor_(std::make_unique<script::TMcrExecutor>()) {}

TMcrScriptEditorModel::~TMcrScriptEditorModel() = default;

bool TMcrScriptEditorModel::IsFunctionAlgorithm() const {
  return algorithm_ != nullptr && algorithm_->FObjType != mtScriptHeader;
}

std::string TMcrScriptEditorModel::McrFunctionName() const {
  return "MCR" + std::to_string(algorithm_ ? algorithm_->GetIdent() : 0);
}

std::string TMcrScriptEditorModel::McrFunctionDeclaration() const {
  return "function " + McrFunctionName() +
         "(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;";
}

void TMcrScriptEditorModel::SetAlgorithmScript(const std::string& text) {
  lines_ = SplitLines(text);
  if (IsFunctionAlgorithm()) lines_.insert(lines_.begin(), McrFunctionDeclaration());
}

std::string TMcrScriptEditorModel::GetAlgorithmScript() const {
  std::string text;
  const size_t first = IsFunctionAlgorithm() && !lines_.empty() ? 1 : 0;
  for (size_t i = first; i < lines_.size(); ++i) text += (i > first ? "\r\n" : "") + lines_[i];
  return text;
}

void TMcrScriptEditorModel::Show() {
  if (GetAlgorithmScript().empty() && IsFunctionAlgorithm()) SetAlgorithmScript(kDefaultBody);
}

bool TMcrScriptEditorModel::SetLines(std::vector<std::string> lines) {
  const std::vector<std::string> given = lines;
  if (IsFunctionAlgorithm()) {
    if (lines.empty())
      lines.push_back(McrFunctionDeclaration());
    else
      lines[0] = McrFunctionDeclaration();
  }
  lines_ = std::move(lines);
  return lines_ != given;
}

int TMcrScriptEditorModel::EnterOnHeader() {
  if (lines_.size() == 1) lines_.emplace_back();
  return 1;
}

bool TMcrScriptEditorModel::CheckMcrScript() {
  std::vector<int32_t> types;
  if (algorithm_ != nullptr)
    for (int32_t type = 0; type < 256; ++type)
      if (algorithm_->GetMcrDevTypes()->Contains(type)) types.push_back(type);
  std::string source;
  if (!IsFunctionAlgorithm()) {
    source = GetAlgorithmScript() + "begin\r\nend.";
  } else {
    const std::string headers = types.empty() ? std::string() : script::TMcrExecutor::CollectScriptHeaders(types);
    source = headers + McrFunctionDeclaration() + GetAlgorithmScript();
  }
  executor_->SetScriptText(source);
  return executor_->ExecuteFunction(IsFunctionAlgorithm() ? McrFunctionName() : std::string());
}

bool TMcrScriptEditorModel::Accept() {
  messages_.clear();
  if (lines_.empty()) return true;
  try {
    if (CheckMcrScript()) return true;
    ProcessErrorDescr(eMcrScriptNotSaved, {});
  } catch (const std::exception& e) {
    messages_ = SplitLines(e.what());
    if (messages_.empty()) messages_.push_back(e.what());
  }
  return false;
}

// --- the form

TfmMcrScript::TfmMcrScript(TMcrAlgorithm* algorithm, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<TMcrScriptEditorModel>(algorithm)) {
  setObjectName(QStringLiteral("TfmMcrScript"));
  setWindowTitle(QString::fromStdString(Translate("Mcr Algorithm Script Editor")));
  auto* main = new QSplitter(Qt::Vertical, this);
  main->setObjectName(QStringLiteral("pnlMain"));
  editor_ = new QsciScintilla(main);
  editor_->setObjectName(QStringLiteral("pnlBorder"));
  SetUpCodeEditor(editor_);
  AttachSynEditPopup(editor_);
  messages_ = new QListWidget(main);
  messages_->setObjectName(QStringLiteral("lbMessages"));
  main->setStretchFactor(0, 4);
  main->setStretchFactor(1, 1);
  auto* buttons = new QHBoxLayout;
  compile_ = new QPushButton(QString::fromStdString(Translate("&Compile")), this);
  compile_->setObjectName(QStringLiteral("btnCompile"));
  ok_ = new QPushButton(QString::fromStdString(Translate("OK")), this);
  ok_->setObjectName(QStringLiteral("btnOK"));
  cancel_ = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {compile_, ok_, cancel_}) b->setAutoDefault(false);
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
  // The editor ignores changes made while it reports one: put the
  // declaration back once the change is done.
  connect(editor_, &QsciScintilla::textChanged, this, [this] {
    if (!showing_)
      QMetaObject::invokeMethod(
          this, [this] { TextChanged(); }, Qt::QueuedConnection);
  });
  editor_->installEventFilter(this);
  resize(640, 480);
}

TfmMcrScript::~TfmMcrScript() = default;

void TfmMcrScript::SetAlgorithmScript(const std::string& text) {
  model_->SetAlgorithmScript(text);
  ShowLines();
}

void TfmMcrScript::showEvent(QShowEvent* event) {
  const size_t before = model_->Lines().size();
  model_->Show();
  if (model_->Lines().size() != before) ShowLines();
  QDialog::showEvent(event);
}

void TfmMcrScript::ShowLines() {
  QStringList lines;
  for (const std::string& line : model_->Lines()) lines << QString::fromStdString(line);
  showing_ = true;
  editor_->setText(lines.join(QStringLiteral("\n")));
  showing_ = false;
}

void TfmMcrScript::ShowMessages() {
  messages_->clear();
  for (const std::string& m : model_->Messages()) messages_->addItem(QString::fromStdString(m));
}

void TfmMcrScript::TextChanged() {
  if (showing_) return;
  if (!model_->SetLines(McrEditorLines(editor_))) return;
  int line = 0, index = 0;
  editor_->getCursorPosition(&line, &index);
  ShowLines();
  line = std::min(line, editor_->lines() - 1);
  editor_->setCursorPosition(line, std::min(index, editor_->lineLength(line)));
}

bool TfmMcrScript::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress && model_->IsFunctionAlgorithm()) {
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

bool TfmMcrScript::CompileScript() {
  TextChanged();
  messages_->clear();
  try {
    return model_->CheckMcrScript();
  } catch (const std::exception& e) {
    for (const std::string& line : SplitLines(e.what())) messages_->addItem(QString::fromStdString(line));
    return false;
  }
}

void TfmMcrScript::done(int result) {
  if (result == QDialog::Accepted) {
    TextChanged();
    const bool ok = model_->Accept();
    ShowMessages();
    if (!ok) return;
  }
  QDialog::done(result);
}

int EditMcrScript(TScriptFormRequest& request) {
  TfmMcrScript form(ObjectAs<TMcrAlgorithm>(request.Algorithm));
  form.SetAlgorithmScript(request.Text);
  if (form.exec() != QDialog::Accepted) return sfrCancel;
  request.Text = form.Model().GetAlgorithmScript();
  return sfrOk;
}

}  // namespace vq
