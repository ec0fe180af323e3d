// The periods editor ("Periods"): period details show icons composed from
// their date flags, an excluding detail stays where it is, and the bar's
// "Periods visualizer" shows the first selected period over a month once
// the pending changes reached the server. GUI thread only.
#pragma once

#include <string_view>

#include "refedit/window/refeditreg.h"
#include "rtl/hook.h"

namespace vq {

class TfmVisualizer;

// Whether the program reaches its server; the shell answers from its frame.
inline Hook<bool()> PeriodsServerReachableHook{[] { return true; }};
// Shows the visualizer modally.
void ShowPeriodsVisualizer(TfmVisualizer& form);

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindPeriodsEditorForm(std::string_view name);

}  // namespace vq
