// The reference editor's buttons view on the cash-screen button panel: the
// panel the manager's windows show in place of the plain push buttons.
#pragma once

namespace vq {

// Makes the editors' buttons views cash-screen button panels.
void InstallCashScreenButtonPanels();

}  // namespace vq
