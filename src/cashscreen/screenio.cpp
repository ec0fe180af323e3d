#include "cashscreen/screenio.h"

#include <utility>

#include "cashscreen/bbuttons.h"
#include "cashscreen/beditors.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/bshared.h"
#include "cashscreen/bstatictext.h"
#include "cashscreen/bstatusbar.h"
#include "cashscreen/mappanel.h"
#include "cashscreen/maskedit.h"
#include "cashscreen/reppanel.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/timer.h"
#include "cashscreen/webbrowser.h"
#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

// Creates only cash-screen components, owned by the root and placed inside
// the component whose block holds them.
class TScreenReader : public tStdFormReader {
 public:
  TScreenReader(std::string_view data, TStringList* names) : tStdFormReader(data, 0, names, nullptr) {}

  TComponent* CreateChild(const std::string& className, TComponent* parent) override {
    TClass cls = GetClass(className);
    if (IsNonVisualScreenClass(cls)) return parent == Root ? tStdFormReader::CreateChild(className, parent) : nullptr;
    auto* container = ObjectAs<TVisualComponent>(parent);
    if (!cls || !cls->InheritsFrom(TVisualComponent::StaticClass()) || !cls->CanCreateOwned() || !container ||
        !container->AcceptsControls())
      return nullptr;
    auto* child = static_cast<TVisualComponent*>(tStdFormReader::CreateChild(className, parent));
    if (child) child->SetParent(container);
    return child;
  }
};

void ReadInto(TVisualComponent* root, const std::string& binary, tEventList* events) {
  TStringList names;
  TScreenReader reader(binary, events ? &names : nullptr);
  reader.ReadRootComponent(root);
  if (events) KeepHandlerNames(root, names, *events);
}

}  // namespace

std::string ScreenStreamBinary(const std::string& stream) {
  TStringStream in(stream);
  const int form = DetectComponentStreamFormat(in);
  if (form == kComponentStreamText) {
    TStringStream out;
    ComponentTextToBinary(in, out);
    return out.DataString();
  }
  if (form != kComponentStreamBinary) throw EComponentStreamError("Invalid stream format", 0);
  return ReadRestOfStream(in);
}

void KeepHandlerNames(TComponent* root, const TStringList& names, tEventList& events) {
  std::vector<TComponent*> pending{root};
  for (size_t at = 0; at < pending.size(); ++at) {
    TComponent* c = pending[at];
    for (const TPropInfo* p : c->ClassType()->Properties()) {
      if (p->Kind != tkMethod || !p->HasGetter() || !p->HasSetter()) continue;
      const auto n = reinterpret_cast<intptr_t>(GetMethodProp(c, p).Code);
      if (n >= 1 && n <= names.Count()) {
        events.SetName(c, p, names.Strings(static_cast<int>(n - 1)));
        SetMethodProp(c, p, TMethod{});
      }
    }
    for (int i = 0; i < c->ComponentCount(); ++i) pending.push_back(c->Components(i));
  }
}

namespace {

// What a manager reads in the designers' palettes and inspectors instead of
// the class names.
void RegisterScreenClassCaptions() {
  static constexpr std::pair<const char*, const char*> kCaptions[] = {
      {"TGPanel", "Panel"},
      {"TGBMPPanel", "Picture panel"},
      {"TGLabel", "Label"},
      {"TGButton", "Button"},
      {"TGMNButton", "Plain button"},
      {"TBPButton", "Panel button"},
      {"THallButton", "Hall button"},
      {"TGOperationButton", "Operation button"},
      {"TGEditor", "Text editor"},
      {"TNumEditor", "Number editor"},
      {"tCodeEditor", "Code editor"},
      {"TGMaskEditor", "Mask editor"},
      {"TGDateTimeEditor", "Date and time editor"},
      {"TGStaticText", "Static text"},
      {"TTimeLabel", "Time label"},
      {"TGStatusBar", "Status bar"},
      {"TGProgressBar", "Progress bar"},
      {"TButtonPanel", "Button panel"},
      {"tMenuPanel", "Menu panel"},
      {"TSelectorPanel", "Selector panel"},
      {"TGPageControl", "Page control"},
      {"TGTabControl", "Tab control"},
      {"TGTabSheet", "Tab sheet"},
      {"TTabMenuPanel", "Tab row"},
      {"TVKeyboard", "Keyboard"},
      {"TNumberKeyboard", "Number keyboard"},
      {"TTimer", "Timer"},
      {"TQRCodePanel", "QR code panel"},
      {"TPrinterPanel", "Printer panel"},
      {"TReportPanel", "Report panel"},
      {"TWebBrowserWindow", "Web browser window"},
      {"TSavingPanel", "Design panel"},
      {"TMapPanel", "Map panel"},
      {"THallPlanMapPanel", "Hall plan map"},
      {"TMapPanelScroller", "Map scroller"},
      // The parts components are made of, shown as rows of their inspectors.
      {"TGFont", "Font"},
      {"TButtonLabel", "Badge"},
      {"TBMP", "Picture"},
      {"TMenuItems", "Menu items"},
      {"TGMenuItem", "Menu item"},
      {"TMapItems", "Map items"},
      {"TMapItem", "Map item"},
  };
  for (const auto& [cls, caption] : kCaptions) RegisterClassCaption(cls, caption);
}

}  // namespace

void RegisterCashScreenClasses() {
  RegisterScreenClassCaptions();
  for (TClass cls :
       {TGBMPPanel::StaticClass(), TGButton::StaticClass(), TGMNButton::StaticClass(), TGPanel::StaticClass(),
        TGLabel::StaticClass(), TGStaticText::StaticClass(), TNumEditor::StaticClass(), TGEditor::StaticClass(),
        TGStatusBar::StaticClass(), TTimeLabel::StaticClass()})
    RegisterClass(cls);
  RegisterCashScreenContainers();
  RegisterMapPanelClasses();
  RegisterMaskEditorClasses();
  RegisterReportPanelClasses();
  RegisterWebBrowserClasses();
  RegisterTimerClass();
  // Status texts are set by code, already in the language in use; Caption is the same text.
  AddNotTranslatedProperty("TGStatusBar", "Text");
  AddNotTranslatedProperty("TGStatusBar", "Caption");
  // The scope writer's lines stay out of the log unless the code list asks for them.
  IgnoreErrors({TDebugMessageWriter::kCode});
}

bool IsNonVisualScreenClass(TClass cls) {
  return cls && cls->InheritsFrom(TTimer::StaticClass()) && cls->CanCreateOwned();
}

void LoadScreen(TVisualComponent* root, const std::string& stream, tEventList* events) {
  ReadInto(root, ScreenStreamBinary(stream), events);
}

std::unique_ptr<TVisualComponent> CreateScreen(const std::string& stream, tEventList* events) {
  const std::string binary = ScreenStreamBinary(stream);
  // "TPF0", an optional flags byte (and its index), then the root's class name.
  size_t at = 4;
  if (at < binary.size() && (static_cast<unsigned char>(binary[at]) & 0xF0) == 0xF0) {
    const bool indexed = static_cast<unsigned char>(binary[at]) & 2;
    ++at;
    if (indexed && at < binary.size()) {
      const int tag = static_cast<unsigned char>(binary[at]);
      at += 1 + (tag == 2 ? 1 : tag == 3 ? 2 : 4);
    }
  }
  if (at >= binary.size()) throw EComponentStreamError("Invalid stream format", static_cast<int64_t>(at));
  const size_t len = static_cast<unsigned char>(binary[at]);
  if (at + 1 + len > binary.size()) throw EComponentStreamError("Invalid stream format", static_cast<int64_t>(at));
  const std::string className = binary.substr(at + 1, len);
  TClass cls = GetClass(className);
  if (!cls || !cls->InheritsFrom(TVisualComponent::StaticClass()) || !cls->CanCreateOwned())
    throw Exception("Class " + className + " is not a cash-screen component");
  std::unique_ptr<TVisualComponent> root(static_cast<TVisualComponent*>(cls->CreateOwned(nullptr)));
  ReadInto(root.get(), binary, events);
  return root;
}

std::string SaveScreenText(TVisualComponent* root, tEventList* events) {
  return SaveComponentToString(root, events, false);
}

}  // namespace vq
