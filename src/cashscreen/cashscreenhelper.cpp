#include "cashscreen/cashscreenhelper.h"

#include <QApplication>
#include <QDialog>

#include "cashscreen/bcomps.h"
#include "rtl/objecthandles.h"
#include "script/engine/engine.h"
#include "script/mcrexecutor.h"
#include "script/vq7ns.h"

namespace vq {

using script::RegisterStandardScriptFunctions;
using script::TNativeCall;
using script::TScriptEngine;
using script::TValue;

namespace {

QDialog* ActiveDialog() {
  if (!qApp) return nullptr;
  QWidget* modal = QApplication::activeModalWidget();
  return qobject_cast<QDialog*>(modal ? modal : QApplication::activeWindow());
}

TCashScreenHelper* HelperOf(TNativeCall& c) { return ObjectAs<TCashScreenHelper>(c.Object(0)); }

}  // namespace

QWidget* TCashScreenHelper::ActiveForm() const {
  if (!qApp) return nullptr;
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? modal : QApplication::activeWindow();
}

std::int32_t TCashScreenHelper::ModalResult() const {
  QDialog* dialog = ActiveDialog();
  return dialog ? dialog->result() : 0;
}

void TCashScreenHelper::SetModalResult(std::int32_t value) {
  if (QDialog* dialog = ActiveDialog()) dialog->setResult(value);
}

TVisualComponent* TCashScreenHelper::FindComponentByName(const std::string&) const { return nullptr; }

TCashScreenHelper& CashScreenHelper() {
  static TCashScreenHelper helper;
  return helper;
}

void RegisterCashScreenScriptLibraries(TScriptEngine& e) {
  if (!e.HasClass("TObject")) e.AddClass("TObject", "");
  if (!e.HasClass("TPersistent")) e.AddClass("TPersistent", "TObject");
  e.AddClass("TCashScreenHelper", "TPersistent");
  e.AddProperty(
      "TCashScreenHelper", "ModalResult", "integer", 0,
      [](TNativeCall& c) {
        TCashScreenHelper* h = HelperOf(c);
        c.Result().I = h ? h->ModalResult() : 0;
      },
      [](TNativeCall& c) {
        if (TCashScreenHelper* h = HelperOf(c)) h->SetModalResult(static_cast<std::int32_t>(c.Int(1)));
      });
  const std::string componentType = e.HasClass("TVisualComponent") ? "TVisualComponent" : "TObject";
  e.AddMethod("TCashScreenHelper", "function FindComponentByName(const CompName: string): " + componentType + ";",
              [](TNativeCall& c) {
                TCashScreenHelper* h = HelperOf(c);
                c.SetObject(c.Result(), h ? static_cast<TObject*>(h->FindComponentByName(c.Str(1))) : nullptr);
              });
  RegisterStandardScriptFunctions(e);
}

bool BindCashScreenHelper(TScriptEngine& e, const std::string& global) {
  TValue* v = e.Global(global);
  if (!v) return false;
  v->Kind = TValue::vkInt;
  v->I = ObjectToHandle(&CashScreenHelper());
  return true;
}

VQ_BEGIN_CLASS(TCashScreenHelper)
VQ_PROP(ModalResult, &TCashScreenHelper::ModalResult, &TCashScreenHelper::SetModalResult);
VQ_END_CLASS

void InstallCashScreenCardScripts() {
  script::CashScreenHelperHook.Set([]() -> TObject* { return &CashScreenHelper(); });
  script::McrScriptLibrariesHook.Set(&RegisterCashScreenScriptLibraries);
}

}  // namespace vq
