// Ties the settings analysis to the main frame: every run first fetches the
// server's settings files and activates the frame's store, so the option
// "Analyze settings on start" it reads and writes is the frame's stored
// DoWarnChecks of this user.
#pragma once

namespace vq {

class TfmMain;

void ConnectSettingsAnalysis(TfmMain& frame);
// Before the frame goes: the analysis falls back to its defaults.
void DisconnectSettingsAnalysis();

}  // namespace vq
