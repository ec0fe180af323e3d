#include "designers/forms/formevents.h"

#include <array>
#include <cctype>

#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

struct TEventType {
  const char* Name;
  const char* Heading;
};

// Index 0 is the empty type; 19 repeats 1's name, so it is never found by name.
constexpr std::array<TEventType, 31> kEventTypes{{
    {"", ""},
    {"TNotifyEvent", "procedure %s(Sender: TObject);"},
    {"TOnMouse", "procedure %s(Sender: TObject; XCoord, YCoord: integer);"},
    {"TOnButtonPress", "procedure %s(Sender: TGCustomButton);"},
    {"TOnCNKeyDown",
     "procedure %s(Sender: TBasePanel; var key: integer; AltPressed: boolean; var KeyProcessed: Boolean);"},
    {"TOnLabelDraw", "procedure %s(Sender: TGCustomButton; Xrect, Yrect, WidthRect, HeightRect: integer);"},
    {"TOnDraw", "function %s(Sender: TGCustomButton; Xrect, Yrect, WidthRect, HeightRect: integer): Boolean;"},
    {"TTradeObjectReceived", "procedure %s(Sender: TObject; ObjParam: String; Obj: tObject; var processed: boolean);"},
    {"TOnEnterKey", "procedure %s(Sender: TCustomNumEditor; var GoNextField: boolean);"},
    {"TOnChangeText", "procedure %s(Sender: TObject; var NewText: string; var Allow: boolean);"},
    {"TOnOperation", "procedure %s(Sender: TBasePanel; Operation, Param: integer; var res: integer);"},
    {"TOnHaveChilds", "function %s(Obj:TObject): boolean;"},
    {"TOnSuitableItem", "procedure %s(Sender: TBasePanel; item: TReferentItem; var Suitable: boolean);"},
    {"TAfterConnectObject", "procedure %s(Obj: TObject; Button: TGCustomButton);"},
    {"TOnNewPath", "procedure %s(PathItem: TPathItem);"},
    {"TOnBeforeCheckViewEdit",
     "procedure %s(Sender: TObject; AEditType: TEditType; AObjectBef, AObjectAft: TObject; var AAllow: boolean; var "
     "AMessage: string);"},
    {"TOnAfterCheckViewEdit", "procedure %s(Sender: TObject; AEditType: TEditType; AObjectBef, AObjectAft: TObject);"},
    {"TOnSuitableObject", "procedure %s(Sender: TBasePanel; Obj: TObject; var Suitable: boolean);"},
    {"TOnCompare", "function %s(a, b: tObject): integer;"},
    {"TNotifyEvent", "procedure %s(Sender: TObject);"},
    {"TOnOrderVerify",
     "procedure %s(Sender: TObject; AVerifyType: TVerifyType; oper: integer; var AContinue: boolean);"},
    {"TOnGetPanelSize",
     "procedure %s(Sender: TObject; var RowCount: integer; var ColCount: integer; var MinRowCount: integer; var "
     "MinColCount: integer);"},
    {"TOnOnOperation", "procedure %s(Sender: TObject; fk: TReferentItem; var op: integer; var par: integer);"},
    {"TOnGetColors",
     "procedure %s(Sender: TObject; CheckItem: TObject; Selected: boolean; var Color, FontColor: TColor);"},
    {"TOnGetCollection", "procedure %s(Sender: TObject; var RefID: integer; var ParentObject: TObject);"},
    {"TOnRefObject", "procedure %s(Item: TReferentItem; Param: integer; var res: integer);"},
    {"TOnContainChilds", "procedure %s(Sender: TBasePanel; Obj: TObject; var res: boolean);"},
    {"TOnProcessCard",
     "procedure %s(IntfID, EntranceCardType: integer; CardCode: string; VQCardInfo: TVQCardInfo; var res: integer);"},
    {"TOnCanChangeSelection", "procedure %s(Sender: TBasePanel; var Allow:boolean);"},
    {"TBeforeCurItemChanged", "procedure %s(Sender: TObject; NewItem: integer; var Allow: boolean);"},
    {"TOnAfterOperation", "procedure %s(Sender: TObject; Operation, Param: integer);"},
}};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every occurrence of from followed (as its next character, with one more
// after it) by a line feed, carriage return, space or "(" becomes to; the
// search goes on after the occurrence's place plus from's length.
std::string ReplaceFollowed(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    const size_t next = at + from.size();
    if (next + 2 <= text.size()) {
      const char c = text[next];
      if (c == '\n' || c == '\r' || c == ' ' || c == '(') text.replace(at, from.size(), to);
    }
    at += from.size();
  }
  return text;
}

}  // namespace

int EventTypeIndex(const std::string& methodTypeName) {
  const std::string wanted = Lower(methodTypeName);
  if (wanted.empty()) return 0;
  for (size_t i = 1; i < kEventTypes.size(); ++i)
    if (Lower(kEventTypes[i].Name) == wanted) return static_cast<int>(i);
  return 0;
}

std::string EventHeadingTemplate(int index) {
  if (index < 0 || index >= static_cast<int>(kEventTypes.size())) return {};
  return kEventTypes[static_cast<size_t>(index)].Heading;
}

std::string EventHeading(int index, const std::string& handlerName) {
  const std::string tmpl = EventHeadingTemplate(index);
  return tmpl.empty() ? std::string() : Format(tmpl, {TVarRec(handlerName)});
}

int EventHeadingLine(const std::vector<std::string>& lines, const std::string& handlerName, int index) {
  if (index <= 0) return -1;
  const std::string heading = Lower(EventHeading(index, handlerName));
  for (size_t i = 0; i < lines.size(); ++i)
    if (Lower(lines[i]) == heading) return static_cast<int>(i);
  return -1;
}

std::string EventHandlerName(const TComponent* component, const TPropInfo* event) {
  return component ? component->Name() + event->Name : event->Name;
}

std::string EventRowName(const std::string& eventName) {
  std::string name = eventName;
  for (size_t at; (at = Lower(name).find("script")) != std::string::npos;) name.erase(at, 6);
  return name;
}

bool EventRowDisabled(const TComponent* component, const TPropInfo* event) {
  if (EventTypeIndex(event->PropType ? event->PropType->Name : std::string()) == 0) return true;
  return component && component->ClassType()->FindProperty(event->Name + "Script") != nullptr;
}

void AppendHandlerSkeleton(std::vector<std::string>& lines, const std::string& heading, int& caretLine,
                           int& caretColumn) {
  if (!lines.empty()) lines.emplace_back();
  lines.push_back(heading);
  lines.emplace_back("begin");
  lines.emplace_back("  ");
  caretLine = static_cast<int>(lines.size()) - 1;
  caretColumn = 2;
  lines.emplace_back("end;");
}

std::string NormaliseTwinScriptEvent(const std::string& text, const std::string& name) {
  return ReplaceFollowed(ReplaceFollowed(text, name + "Script", name), name, name + "Script");
}

}  // namespace vq
