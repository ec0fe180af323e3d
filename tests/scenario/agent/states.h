// The agent's commands that read what state a window shows (an action or
// button greyed or not, an inspector row's value greyed as read-only or not),
// make an inspector row current as a user clicking through rows does, and
// click a pixel near a designer's canvas (the canvas itself or a bar beside
// it that draws its own buttons, such as a palette). Each acts through the
// real widgets with QTest's events, as the other commands do. GUI thread only.
#pragma once

#include <string>

namespace vq::scenario {

class TAgentCall;

std::string Enabled(TAgentCall& call);
std::string Editable(TAgentCall& call);
std::string Current(TAgentCall& call);
std::string ClickAt(TAgentCall& call);

}  // namespace vq::scenario
