#include "designers/printlayout/pdmemoedit.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/text/utf8.h"
#include "designers/printlayout/pddimattrs.h"
#include "designers/printlayout/pdscriptlexer.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "script_qt/codeeditor.h"
#include "ui/syntaxhl.h"

namespace vq {

namespace {

std::string ListText(const TStringList& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += (i ? "\r\n" : "") + lines.Strings(i);
  return text;
}

TStringList* StringListProperty(TPDObject& object, const std::string& propName) {
  const TPropInfo* prop = object.ClassType()->FindProperty(propName);
  if (!prop || prop->Kind != tkClass) return nullptr;
  return dynamic_cast<TStringList*>(GetObjectProp(&object, prop));
}

std::string ToUser(TPDObject* object, const std::string& text) {
  TPDReport* report = object ? object->Report() : nullptr;
  return report ? GetMaketTranslateManager(*report, 0)->TextToUser(object, text) : text;
}

std::string ToSystem(TPDObject* object, const std::string& text) {
  TPDReport* report = object ? object->Report() : nullptr;
  return report ? GetMaketTranslateManager(*report, 0)->TextToSystem(object, text) : text;
}

Qt::Alignment QtAlignment(TAlignment alignment) {
  switch (alignment) {
    case taCenter:
      return Qt::AlignHCenter;
    case taRightJustify:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

}  // namespace

TPDBand* GetObjectBand(TPDObject* object) {
  if (auto* memo = dynamic_cast<TPDMemo*>(object)) return memo->Band();
  for (TPDObject* current = object; current; current = current->Parent())
    if (auto* band = dynamic_cast<TPDBand*>(current)) return band;
  return nullptr;
}

TMemoEditModel::TMemoEditModel(TPDMemo& memo, TUserDialogs& dialogs)
    : dialogs_(dialogs),
      object_(&memo),
      memo_(&memo),
      band_(memo.Band()),
      lines_(memo.Script()),
      scriptMode_(false),
      names_(memo.Report(), memo.Band()),
      calcFields_(memo.Band(), true) {
  Content = QString::fromStdString(ToUser(&memo, ListText(*memo.Content())));
  Alignment = memo.Alignment;
  AltLang = memo.AltLang;
  if (lines_->Count() > 0) Script = NormalizeScriptBlock(ToUser(band_, ListText(*lines_)), false);
}

TMemoEditModel::TMemoEditModel(TPDObject& object, const std::string& propName, TUserDialogs& dialogs)
    : dialogs_(dialogs),
      object_(&object),
      memo_(dynamic_cast<TPDMemo*>(&object)),
      band_(GetObjectBand(&object)),
      lines_(StringListProperty(object, propName)),
      scriptMode_(true),
      names_(object.Report(), GetObjectBand(&object)),
      calcFields_(GetObjectBand(&object), false) {
  if (!lines_) return;
  if (memo_) {
    Content = QString::fromStdString(ListText(*memo_->Content()));
    Alignment = memo_->Alignment;
    AltLang = memo_->AltLang;
  }
  if (lines_->Count() > 0) Script = NormalizeScriptBlock(ToUser(band_, ListText(*lines_)), false);
}

TMemoEditModel::~TMemoEditModel() = default;

std::string TMemoEditModel::Caption() const {
  return ToolCaption(scriptMode_ ? "Script editor" : "Content editor", object_->Name());
}

void TMemoEditModel::SetAltLang(bool alternative) {
  if (alternative == AltLang) return;
  TPDReport* report = object_->Report();
  if (memo_ && report && report->Printer()) {
    const int main = report->Printer()->MainCharset, alt = report->Printer()->AltCharset;
    // The bytes stay; what they show changes with the code page.
    const std::string bytes = Utf8ToAnsiCharset(Content.toStdString(), AltLang ? alt : main);
    Content = QString::fromStdString(AnsiCharsetToUtf8(bytes, alternative ? alt : main));
  }
  AltLang = alternative;
}

void TMemoEditModel::TakeAttribute(const std::string& picked) {
  if (picked.empty() || !memo_) return;
  if (ToSystem(band_, picked).find(".Alt") != std::string::npos) {
    memo_->AltLang = true;
    AltLang = true;
  }
}

std::string TMemoEditModel::ScriptToStore() const { return NormalizeScriptBlock(ToSystem(band_, Script), true); }

TScriptCheckResult TMemoEditModel::Check() const {
  if (Trim(Script).empty()) return {};
  TScriptCheckResult result = LayoutScriptCheckHook(object_, ScriptToStore());
  if (!result.Ok) result.Position = std::max(result.Position - kScriptWrapHead, 0);
  return result;
}

void TMemoEditModel::Store() {
  if (!lines_) return;
  const std::string script = ScriptToStore();
  lines_->Clear();
  if (!script.empty()) lines_->SetText(script);
  MarkLayoutScriptsChanged(object_);
  if (!memo_) return;
  TStringList content;
  content.SetText(Content.toStdString());
  memo_->SetContent(&content);
  memo_->Alignment = Alignment;
  if (!scriptMode_) memo_->AltLang = AltLang;
}

// --- the window

TfmPDMemo::TfmPDMemo(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDMemo"));
  setWindowTitle(QString::fromStdString(Translate("Text editor")));
  auto* toolBar = new QToolBar(this);
  auto* alignments = new QActionGroup(this);
  auto addAlign = [&](const char* caption, const char* hint, TAlignment alignment) {
    QAction* action = toolBar->addAction(QString::fromStdString(Translate(caption)));
    action->setToolTip(QString::fromStdString(Translate(hint)));
    action->setCheckable(true);
    alignments->addAction(action);
    connect(action, &QAction::triggered, this, [this, alignment] { SetAlignment(alignment); });
    return action;
  };
  aLeft_ = addAlign("ALeft", "Align text on the left side", taLeftJustify);
  aCenter_ = addAlign("AMiddle", "Center text", taCenter);
  aRight_ = addAlign("ARight", "Align text on the right side", taRightJustify);
  toolBar->addSeparator();
  QAction* aVars = toolBar->addAction(QString::fromStdString(Translate("Global Variables")));
  aVars->setToolTip(aVars->text());
  connect(aVars, &QAction::triggered, this, &TfmPDMemo::InsertVariable);

  content_ = new QTextEdit(this);
  content_->setObjectName(QStringLiteral("ContentEditor"));
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(13);
  content_->setFont(font);
  content_->setLineWrapMode(QTextEdit::NoWrap);
  content_->setAcceptRichText(false);
  script_ = new QsciScintilla(this);
  SetUpCodeEditor(script_);
  AttachSynEditPopup(script_);
  lexer_ = new TLayoutScriptLexer(script_);
  script_->setLexer(lexer_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("splTopBottom"));
  splitter->addWidget(content_);
  splitter->addWidget(script_);
  splitter->setChildrenCollapsible(false);
  content_->setMinimumHeight(100);

  chkAltLang_ = new QCheckBox(QString::fromStdString(Translate("Alternative language")), this);
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* panel = new QHBoxLayout;
  panel->addWidget(chkAltLang_);
  panel->addStretch();
  panel->addWidget(ok);
  panel->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(toolBar);
  layout->addWidget(splitter, 1);
  layout->addLayout(panel);
  resize(560, 440);

  connect(content_, &QTextEdit::textChanged, this, [this] {
    if (!model_ || recolouring_) return;
    model_->Content = content_->toPlainText();
    Recolour();
  });
  connect(script_, &QsciScintilla::textChanged, this, [this] {
    if (model_) model_->Script = script_->text().toStdString();
  });
  connect(chkAltLang_, &QCheckBox::clicked, this, [this](bool checked) {
    if (!model_) return;
    model_->SetAltLang(checked);
    ActivateLanguageKeyboard(checked ? 2 : 1);
    recolouring_ = true;
    content_->setPlainText(model_->Content);
    recolouring_ = false;
    SetAlignment(model_->Alignment);
    Recolour();
  });
  // A right-button release in either editor asks for a name too; the script
  // editor's shared edit popup, watching after us, still opens on it.
  content_->viewport()->installEventFilter(this);
  content_->setContextMenuPolicy(Qt::NoContextMenu);
  script_->viewport()->installEventFilter(this);
}

TfmPDMemo::~TfmPDMemo() = default;

void TfmPDMemo::Bind(TMemoEditModel* model) {
  model_ = nullptr;
  recolouring_ = true;
  setWindowTitle(QString::fromStdString(model->Caption()));
  content_->setPlainText(model->Content);
  content_->setEnabled(model->ContentEnabled());
  script_->setText(QString::fromStdString(model->Script));
  for (QAction* action : {aLeft_, aCenter_, aRight_}) action->setEnabled(model->AlignmentEnabled());
  chkAltLang_->setChecked(model->AltLang);
  chkAltLang_->setEnabled(model->AltLangEnabled());
  lexer_->Refresh(model->Object()->Report(), model->Band(), &model->Names());
  script_->recolor();
  recolouring_ = false;
  model_ = model;
  SetAlignment(model->Alignment);
  Recolour();
  script_->SendScintilla(QsciScintilla::SCI_GOTOPOS, 9ul);
  content_->moveCursor(QTextCursor::End);
  scriptFocused_ = model->ScriptMode();
  // The keyboard follows what is typed: the memo's language, or a Latin one for scripts.
  ActivateLanguageKeyboard(model->ScriptMode() ? 3 : model->AltLang ? 2 : 1);
  if (scriptFocused_)
    script_->setFocus();
  else
    content_->setFocus();
}

void TfmPDMemo::SetAlignment(TAlignment alignment) {
  if (!model_) return;
  model_->Alignment = alignment;
  recolouring_ = true;
  QTextCursor cursor(content_->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setAlignment(QtAlignment(alignment));
  cursor.mergeBlockFormat(format);
  recolouring_ = false;
  aLeft_->setChecked(alignment == taLeftJustify);
  aCenter_->setChecked(alignment == taCenter);
  aRight_->setChecked(alignment == taRightJustify);
}

void TfmPDMemo::Recolour() {
  if (!model_ || recolouring_) return;
  recolouring_ = true;
  HighlightSyntax(*content_, false, ContentColourResolver(model_->Names()));
  recolouring_ = false;
}

void TfmPDMemo::InsertVariable() {
  if (!model_) return;
  InsertVariableInto(script_->hasFocus() || (!content_->hasFocus() && scriptFocused_));
}

void TfmPDMemo::InsertVariableInto(bool script) {
  if (!model_) return;
  scriptFocused_ = script;
  const std::string picked =
      TfmPDDimAttrs::PickAttribute(model_->Dialogs(), model_->Object()->Report(), model_->Band(), scriptFocused_);
  if (picked.empty()) return;
  model_->TakeAttribute(picked);
  if (scriptFocused_) {
    script_->insert(QString::fromStdString(picked));
    int line = 0, index = 0;
    script_->getCursorPosition(&line, &index);
    script_->setCursorPosition(line, index + static_cast<int>(QString::fromStdString(picked).size()));
  } else {
    content_->textCursor().insertText(QString::fromStdString(picked));
  }
  chkAltLang_->setChecked(model_->AltLang);
  if (model_->Memo() && model_->AltLang) ActivateLanguageKeyboard(2);
}

bool TfmPDMemo::eventFilter(QObject* watched, QEvent* event) {
  const bool rightRelease =
      event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
  if (rightRelease && watched == content_->viewport() && content_->isEnabled()) {
    content_->setFocus();
    InsertVariableInto(false);
    return true;
  }
  if (rightRelease && watched == script_->viewport()) {
    script_->setFocus();
    InsertVariableInto(true);
    return false;  // the edit popup follows
  }
  return TToolForm::eventFilter(watched, event);
}

void TfmPDMemo::done(int result) {
  if (result == QDialog::Accepted && model_) {
    const TScriptCheckResult check = model_->Check();
    if (!check.Ok) {
      script_->setFocus();
      script_->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(check.Position));
      model_->Dialogs().ShowMessage(TMessageKind::Error, check.Message);
      return;
    }
  }
  TToolForm::done(result);
}

bool ShowMemoEdit(TMemoEditModel& model) { return ShowToolForm<TfmPDMemo>(model); }

bool TfmPDMemo::EditContent(TUserDialogs& dialogs, TPDMemo& memo) {
  TMemoEditModel model(memo, dialogs);
  if (!dialogs.RunModal(&ShowMemoEdit, model)) return false;
  model.Store();
  return true;
}

bool TfmPDMemo::EditScript(TUserDialogs& dialogs, TPDObject& object, const std::string& propName) {
  TMemoEditModel model(object, propName, dialogs);
  if (!model.Valid()) return false;
  if (!dialogs.RunModal(&ShowMemoEdit, model)) return false;
  model.Store();
  return true;
}

}  // namespace vq
