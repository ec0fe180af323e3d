// The agent's commands for designers and the windows they open: the mouse on
// a designer's canvas (hover, spot, drag), keys to the focused widget, a file
// chosen in a file dialog, a printer chosen in a print dialog, the text of
// a window's grid or headers and a figure of its grid opened. Each acts through the real widgets with
// QTest's events, as the other commands do. GUI thread only.
#pragma once

#include <string>

class QWidget;

namespace vq::scenario {

class TAgentCall;

// The canvas of a window: the widget its largest scroll area shows (a
// designer's page, plan or form, or the drawn content of a keyboard
// picture), where the user points and drags; null when none.
QWidget* Canvas(QWidget* window);

std::string Hover(TAgentCall& call);
std::string Spot(TAgentCall& call);
std::string Drag(TAgentCall& call);
// "<row text> <x>,<y>": the row of another shown window's list dragged onto
// that pixel of the active window's canvas.
std::string DropRow(TAgentCall& call);
std::string Keys(TAgentCall& call);
std::string ChooseFile(TAgentCall& call);
std::string ListOf(TAgentCall& call);
std::string ReadTable(TAgentCall& call);
// The first value cell of the table row whose caption (its first cell)
// reads as the call's text, double-clicked: what a figure stands for opens.
std::string OpenValue(TAgentCall& call);

}  // namespace vq::scenario
