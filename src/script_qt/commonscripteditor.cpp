#include "script_qt/commonscripteditor.h"

#include <Qsci/qsciscintilla.h>

#include <QListWidget>
#include <QPushButton>

#include "core/text/localize.h"
#include "domain/periphery/scripts.h"
#include "inspector/domainrows/dialogeditors.h"
#include "script_qt/mcrscripteditor.h"
#include "script_qt/priceformulaeditor.h"
#include "script_qt/scripteditormodel.h"
#include "ui/languageevent.h"
#include "ui/qtext.h"

namespace vq {

TfmCommonScriptEditor::TfmCommonScriptEditor(TVQ7PasScript* item, QWidget* parent)
    : TScriptEditorForm("TfmCommonScriptEditor", "pnlTop", "lbScriptMessages", parent),
      model_(std::make_unique<TCommonScriptEditorModel>(item)) {
  Retranslate();
  ShowLines();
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

const std::vector<std::string>& TfmCommonScriptEditor::Lines() const { return model_->Lines(); }

bool TfmCommonScriptEditor::SetLines(std::vector<std::string> lines) { return model_->SetLines(std::move(lines)); }

int TfmCommonScriptEditor::EnterOnHeader() { return model_->EnterOnHeader(); }

bool TfmCommonScriptEditor::CompileScript() {
  TextChanged();
  const bool ok = model_->Compile();
  ShowMessages(model_->Messages());
  return ok;
}

void TfmCommonScriptEditor::done(int result) {
  if (result == QDialog::Accepted) {
    TextChanged();
    const bool ok = model_->Accept();
    ShowMessages(model_->Messages());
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
