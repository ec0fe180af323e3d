#include "script_qt/mcrscripteditor.h"

#include "core/text/localize.h"
#include "domain/stations/cardreaders.h"
#include "inspector/domainrows/dialogeditors.h"
#include "script/mcrexecutor.h"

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
    : TScriptEditorForm("TfmMcrScript", "pnlBorder", "lbMessages", parent),
      model_(std::make_unique<TMcrScriptEditorModel>(algorithm)) {
  setWindowTitle(QString::fromStdString(Translate("Mcr Algorithm Script Editor")));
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
  TScriptEditorForm::showEvent(event);
}

const std::vector<std::string>& TfmMcrScript::Lines() const { return model_->Lines(); }

bool TfmMcrScript::SetLines(std::vector<std::string> lines) { return model_->SetLines(std::move(lines)); }

int TfmMcrScript::EnterOnHeader() { return model_->EnterOnHeader(); }

bool TfmMcrScript::HeaderFixed() const { return model_->IsFunctionAlgorithm(); }

bool TfmMcrScript::CompileScript() {
  TextChanged();
  ShowMessages({});
  try {
    return model_->CheckMcrScript();
  } catch (const std::exception& e) {
    ShowMessages(SplitLines(e.what()));
    return false;
  }
}

void TfmMcrScript::done(int result) {
  if (result == QDialog::Accepted) {
    TextChanged();
    const bool ok = model_->Accept();
    ShowMessages(model_->Messages());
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
