// The script handlers of a cash-station form's events: the 30 known event
// types and the headings of their procedures, handler names, the event rows'
// names and states, the skeleton of a new handler, and the renaming of the
// twin script events' procedures when a stored form is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

class TComponent;
struct TPropInfo;

// The first form detail ident whose forms keep event scripts.
inline constexpr std::int32_t kFirstScriptedFormIdent = 500001;

// 1 to 30 by the method type's name (without case, the first match), 0 when unknown.
int EventTypeIndex(const std::string& methodTypeName);
// The heading template of index 0 to 30 ("%s" for the procedure name); empty for 0 and outside.
std::string EventHeadingTemplate(int index);
// The template filled with the handler name.
std::string EventHeading(int index, const std::string& handlerName);
// The index of the first line equal (without case, as a whole) to the filled heading; -1 when none or for type 0.
int EventHeadingLine(const std::vector<std::string>& lines, const std::string& handlerName, int index);
// The component's name followed by the event's (the event's alone for a collection item).
std::string EventHandlerName(const TComponent* component, const TPropInfo* event);
// The row's name: the event's name with every "Script" removed (without case).
std::string EventRowName(const std::string& eventName);
// Whether the component also publishes event + "Script", or the event's type is not a known one.
bool EventRowDisabled(const TComponent* component, const TPropInfo* event);

// Appends the skeleton of a new handler (an empty line first unless lines is
// empty, the heading, "begin", two spaces, "end;"); the caret's line and column.
void AppendHandlerSkeleton(std::vector<std::string>& lines, const std::string& heading, int& caretLine,
                           int& caretColumn);

// Renames the procedures of a twin script event bound to handler name: name
// + "Script" followed by a line feed, carriage return, space or "(" becomes
// name, then name so followed becomes name + "Script".
std::string NormaliseTwinScriptEvent(const std::string& text, const std::string& name);

}  // namespace vq
