#include "designers/printlayout/pdfilter.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "core/text/localize.h"
#include "designers/printlayout/pdfieldlists.h"
#include "designers/printlayout/pdscriptlexer.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "rtl/sysutils.h"
#include "script_qt/codeeditor.h"

namespace vq {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

std::string JoinLines(const std::vector<std::string>& lines, size_t first, size_t last, const char* lineBreak) {
  std::string text;
  for (size_t i = first; i < last && i < lines.size(); ++i) text += (i > first ? lineBreak : "") + lines[i];
  return text;
}

std::string WithCrLf(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  return JoinLines(lines, 0, lines.size(), "\r\n");
}

// The band is the page's current band while its filter is edited and checked.
class TCurrentBandScope {
 public:
  explicit TCurrentBandScope(TPDBand& band) : page_(band.GetDocument()) {
    if (page_) {
      previous_ = page_->CurrentBand;
      page_->CurrentBand = &band;
    }
  }
  ~TCurrentBandScope() {
    if (page_) page_->CurrentBand = previous_;
  }
  TCurrentBandScope(const TCurrentBandScope&) = delete;
  TCurrentBandScope& operator=(const TCurrentBandScope&) = delete;

 private:
  TPDDocument* page_;
  TPDBand* previous_ = nullptr;
};

}  // namespace

TFilterModel::TFilterModel(TPDBand& band, TUserDialogs& dialogs)
    : dialogs_(dialogs), band_(&band), names_(band.Report(), &band), calcFields_(&band, true) {
  std::string shown = band.Filter;
  if (TPDReport* report = band.Report()) shown = GetMaketTranslateManager(*report, 0)->TextToUser(&band, band.Filter);
  std::string text;
  for (const std::string& line : SplitFieldList(shown)) text += (text.empty() ? "" : "\n") + line;
  Load(text);
}

void TFilterModel::Load(const std::string& text) {
  const std::string upper = UpperCase(text);
  if (upper.find("BEGIN") == std::string::npos && upper.find("END") == std::string::npos) {
    EditorText = "  Filter := (" + text + ")";
    advanced_ = false;
  } else if (text.find(kShortNotation) == std::string::npos) {
    EditorText = text;
    advanced_ = true;
  } else {
    const std::vector<std::string> lines = SplitLines(text);
    EditorText = lines.size() > 3 ? JoinLines(lines, 2, lines.size() - 1, "\n") : std::string();
    advanced_ = false;
  }
}

std::string TFilterModel::Caption() const { return ToolCaption("Filters", band_->Name()); }

void TFilterModel::SetAdvanced(bool advanced) {
  if (advanced == advanced_) return;
  if (advanced) {
    EditorText = "begin\n" + EditorText + "\nend";
  } else {
    const std::vector<std::string> lines = SplitLines(EditorText);
    EditorText = lines.size() > 2 ? JoinLines(lines, 1, lines.size() - 1, "\n") : std::string();
  }
  advanced_ = advanced;
}

bool TFilterModel::CanSwitch() const {
  if (!advanced_) return true;
  const std::vector<std::string> lines = SplitLines(EditorText);
  return lines.size() >= 2 && SameText(Trim(lines.front()), "begin") && SameText(Trim(lines.back()), "end");
}

std::string TFilterModel::FilterText() const {
  if (Trim(EditorText).empty()) return {};
  if (advanced_) return EditorText;
  std::string text(kShortNotation);
  text.append("\r\nbegin\r\n").append(WithCrLf(EditorText)).append("\r\nend");
  return text;
}

TScriptCheckResult TFilterModel::Check() const {
  TCurrentBandScope current(*band_);
  const std::string script = FilterToScript(band_, FilterText());
  if (script.empty()) return {};
  TScriptCheckResult result = LayoutScriptCheckHook(band_, script);
  if (result.Ok) return result;
  int position = result.Position;
  if (!advanced_) {
    // The offset counts the head and "\r\n" breaks; the editor has neither.
    position -= kShortNotationHead;
    const std::string user = WithCrLf(EditorText);
    int breaks = 0;
    for (int i = 0; i < position && i < static_cast<int>(user.size()); ++i)
      breaks += user[static_cast<size_t>(i)] == '\r';
    position -= breaks;
  }
  result.Position = std::max(position, 0);
  return result;
}

void TFilterModel::Store() {
  std::string text = FilterText();
  if (TPDReport* report = band_->Report()) text = GetMaketTranslateManager(*report, 0)->TextToSystem(band_, text);
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(text))
    if (!line.empty()) lines.push_back(line);
  band_->Filter = JoinFieldList(lines);
  MarkLayoutScriptsChanged(band_);
}

TfmPDFilter::TfmPDFilter(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDFilter"));
  setWindowTitle(QString::fromStdString(Translate("Filters")));
  setMinimumSize(190, 180);
  editor_ = new QsciScintilla(this);
  SetUpCodeEditor(editor_);
  AttachSynEditPopup(editor_);
  lexer_ = new TLayoutScriptLexer(editor_);
  editor_->setLexer(lexer_);
  chkAdvanced_ = new QCheckBox(QString::fromStdString(Translate("Advanced")), this);
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkAdvanced_);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(editor_, 1);
  layout->addLayout(buttons);
  resize(390, 190);
  connect(editor_, &QsciScintilla::textChanged, this, [this] {
    if (loading_ || !model_) return;
    model_->EditorText = editor_->text().toStdString();
    if (model_->Advanced()) chkAdvanced_->setEnabled(model_->CanSwitch());
  });
  connect(chkAdvanced_, &QCheckBox::clicked, this, [this](bool checked) {
    if (loading_ || !model_) return;
    model_->SetAdvanced(checked);
    Bind(model_);
  });
}

void TfmPDFilter::Bind(TFilterModel* model) {
  loading_ = true;
  model_ = model;
  setWindowTitle(QString::fromStdString(model->Caption()));
  lexer_->Refresh(model->Band().Report(), &model->Band(), &model->Names());
  editor_->setText(QString::fromStdString(model->EditorText));
  chkAdvanced_->setChecked(model->Advanced());
  chkAdvanced_->setEnabled(model->CanSwitch());
  loading_ = false;
}

void TfmPDFilter::done(int result) {
  if (result == QDialog::Accepted && model_) {
    const TScriptCheckResult check = model_->Check();
    if (!check.Ok) {
      model_->Dialogs().ShowMessage(TMessageKind::Error, check.Message);
      editor_->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(check.Position));
      editor_->setFocus();
      return;
    }
  }
  TToolForm::done(result);
}

bool ShowFilter(TFilterModel& model) { return ShowToolForm<TfmPDFilter>(model); }

bool TfmPDFilter::EditBandFilter(TUserDialogs& dialogs, TPDBand& band) {
  TCurrentBandScope current(band);
  TFilterModel model(band, dialogs);
  if (!dialogs.RunModal(&ShowFilter, model)) return false;
  model.Store();
  return true;
}

}  // namespace vq
