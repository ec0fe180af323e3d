#include "script/qt/guicomponents_p.h"

#include "cashscreen/bbuttons.h"
#include "cashscreen/bcomps.h"
#include "cashscreen/beditors.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/bstatictext.h"
#include "cashscreen/bstatusbar.h"
#include "cashscreen/buttonpanel.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/keyboards.h"
#include "cashscreen/selectorpanel.h"
#include "cashscreen/tabcontrols.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"

namespace vq::script {

namespace {

template <class T>
T* Self(TNativeCall& c) {
  return ObjectAs<T>(c.Object(0));
}

}  // namespace

std::vector<TClass> ScreenComponentClasses(TClass checkView) {
  // Of the screen's classes this program lacks the mask editor, the
  // progress bar, the timer, the QR-code panel and the web window: they are
  // left out and the others keep their order.
  return {TGFont::StaticClass(),
          TGPanel::StaticClass(),
          TGLabel::StaticClass(),
          TGStaticText::StaticClass(),
          TNumEditor::StaticClass(),
          TGEditor::StaticClass(),
          tCodeEditor::StaticClass(),
          TTimeLabel::StaticClass(),
          TGPageControl::StaticClass(),
          TGTabSheet::StaticClass(),
          checkView,
          TCustomButtonPanel::StaticClass(),
          TButtonPanel::StaticClass(),
          TSelectorPanel::StaticClass(),
          TGOperationButton::StaticClass(),
          TVKeyboard::StaticClass(),
          TNumberKeyboard::StaticClass(),
          TGBMPPanel::StaticClass(),
          TGButton::StaticClass(),
          TGMNButton::StaticClass(),
          TGStatusBar::StaticClass()};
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

}  // namespace vq::script
