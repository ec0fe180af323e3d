#include "script_qt/guicomponents_p.h"

#include "cashscreen/bbuttons.h"
#include "cashscreen/bcomps.h"
#include "cashscreen/beditors.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/bstatictext.h"
#include "cashscreen/bstatusbar.h"
#include "cashscreen/buttonpanel.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/keyboards.h"
#include "cashscreen/maskedit.h"
#include "cashscreen/progressbar.h"
#include "cashscreen/qrcodepanel.h"
#include "cashscreen/reppanel.h"
#include "cashscreen/selectorpanel.h"
#include "cashscreen/tabcontrols.h"
#include "cashscreen/timer.h"
#include "cashscreen/webbrowser.h"
#include "print/pdprnt.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"

namespace vq::script {

namespace {

std::string ReportPanelText(const TReportPanel& panel) {
  // The printable lines of the shown page, each with its line break.
  std::string text;
  if (const TOutBuffer* buffer = panel.Buffer())
    for (int line = 0; line < buffer->LineCount(); ++line) text += buffer->GetLineText(line);
  return text;
}

}  // namespace

std::vector<TClass> ScreenComponentClasses(TClass checkView) {
  return {TGFont::StaticClass(),
          TGPanel::StaticClass(),
          TGLabel::StaticClass(),
          TGStaticText::StaticClass(),
          TNumEditor::StaticClass(),
          TGEditor::StaticClass(),
          TGMaskEditor::StaticClass(),
          tCodeEditor::StaticClass(),
          TTimeLabel::StaticClass(),
          TGProgressBar::StaticClass(),
          TGPageControl::StaticClass(),
          TGTabSheet::StaticClass(),
          checkView,
          TCustomButtonPanel::StaticClass(),
          TButtonPanel::StaticClass(),
          TSelectorPanel::StaticClass(),
          TGOperationButton::StaticClass(),
          TTimer::StaticClass(),
          TVKeyboard::StaticClass(),
          TNumberKeyboard::StaticClass(),
          TGBMPPanel::StaticClass(),
          TGButton::StaticClass(),
          TGMNButton::StaticClass(),
          TGStatusBar::StaticClass(),
          TQRCodePanel::StaticClass(),
          TWebBrowserWindow::StaticClass()};
}

std::vector<TClass> MemberOnlyClasses() {
  return {TGDateTimeEditor::StaticClass(), TReportPanel::StaticClass(), TCustomWebBrowserWindow::StaticClass()};
}

void DeclareScreenComponentMembers(TScriptEngine& e) {
  // The item link of a code editor belongs to the cash station's selectors.
  e.AddProperty(
      "tCodeEditor", "ITEM", "TCustomNamedClassifierItem", pmReadWrite,
      [](TNativeCall& c) { c.SetObject(c.Result(), nullptr); }, [](TNativeCall&) {});
  e.AddProperty(
      "tCodeEditor", "ITEMID", "integer", pmReadWrite, [](TNativeCall& c) { c.Result().I = 0; }, [](TNativeCall&) {});
  e.AddProperty(
      "tCodeEditor", "TEXT", "string", pmReadWrite,
      [](TNativeCall& c) {
        tCodeEditor* editor = Self<tCodeEditor>(c);
        c.Result() = TValue::Str(editor ? editor->Text() : std::string());
      },
      [](TNativeCall& c) {
        if (tCodeEditor* editor = Self<tCodeEditor>(c)) editor->SetText(c.Str(1));
      });

  if (!e.HasType("TServiceButtonType")) {
    std::string decl = "(";
    const auto& names = TypeInfo_TServiceButtonType()->Names();
    for (size_t i = 0; i < names.size(); ++i) decl += (i ? "," : "") + names[i];
    e.AddType("TServiceButtonType", decl + ")");
  }
  const char* panel = "TCustomButtonPanel";
  e.AddProperty(
      panel, "LEVELOBJECT", "TObject integer", pmReadOnly,
      [](TNativeCall& c) {
        TCustomButtonPanel* p = Self<TCustomButtonPanel>(c);
        const std::int64_t index = c.Int(1);
        const bool inRange = p && index >= 0 && index < p->LevelObjectCount();
        c.SetObject(c.Result(), inRange ? p->LevelObject(int(index)) : nullptr);
      },
      nullptr);
  e.AddProperty(
      panel, "SELECTEDITEM", "TObject", pmReadWrite,
      [](TNativeCall& c) {
        TCustomButtonPanel* p = Self<TCustomButtonPanel>(c);
        c.SetObject(c.Result(), p ? p->GetFocusedData() : nullptr);
      },
      [](TNativeCall& c) {
        if (TCustomButtonPanel* p = Self<TCustomButtonPanel>(c)) p->FocusItemByData(c.Object(1));
      });
  e.AddMethod(panel, "procedure RedrawLevel();", [](TNativeCall& c) {
    if (TCustomButtonPanel* p = Self<TCustomButtonPanel>(c)) p->RedrawLevel();
  });
  e.AddMethod(panel, "procedure PageNavigation(sbType:TServiceButtonType; RepCount: integer);", [](TNativeCall& c) {
    if (TCustomButtonPanel* p = Self<TCustomButtonPanel>(c))
      p->PageNavigation(TServiceButtonType(c.Int(1)), std::int32_t(c.Int(2)));
  });
  e.AddMethod(panel, "function LevelObjectCount: integer;", [](TNativeCall& c) {
    TCustomButtonPanel* p = Self<TCustomButtonPanel>(c);
    c.Result().I = p ? p->LevelObjectCount() : 0;
  });
  e.AddMethod(panel, "function SuitableItem(Obj: TObject;ForEnable:boolean):boolean;", [](TNativeCall& c) {
    TCustomButtonPanel* p = Self<TCustomButtonPanel>(c);
    c.Result().I = p && p->SuitableItem(c.Object(1), c.Int(2) != 0);
  });
}

void DeclareLateComponentMembers(TScriptEngine& e, TCommonScriptsNamespace& ns) {
  for (TClass cls : MemberOnlyClasses()) ns.RegisterCompileTimeClass(e, cls, pmReadWrite);
  if (e.HasClass("TGDateTimeEditor"))
    e.AddProperty(
        "TGDateTimeEditor", "ASDATETIME", "TDateTime", pmReadWrite,
        [](TNativeCall& c) {
          TGDateTimeEditor* editor = Self<TGDateTimeEditor>(c);
          c.Result() = TValue::Float(editor ? editor->GetDateTime().Value() : 0.0);
        },
        [](TNativeCall& c) {
          if (TGDateTimeEditor* editor = Self<TGDateTimeEditor>(c)) editor->SetDateTime(TDateTime(c.Float(1)));
        });
  if (e.HasClass("TReportPanel"))
    e.AddProperty(
        "TReportPanel", "TEXT", "string", pmReadOnly,
        [](TNativeCall& c) {
          TReportPanel* panel = Self<TReportPanel>(c);
          c.Result() = TValue::Str(panel ? ReportPanelText(*panel) : std::string());
        },
        nullptr);
  if (e.HasClass("TCustomWebBrowserWindow"))
    e.AddMethod("TCustomWebBrowserWindow", "procedure load(AWEBURL: string);", [](TNativeCall& c) {
      if (auto* window = Self<TCustomWebBrowserWindow>(c)) window->LoadURL(c.Str(1));
    });
}

}  // namespace vq::script
