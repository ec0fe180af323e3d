#include "shell/analysislink.h"

#include "refedit/sysinfo.h"
#include "shell/mainframe.h"
#include "shell/managerhooks.h"
#include "ui/propstore.h"

namespace vq {

void ConnectSettingsAnalysis(TfmMain& frame) {
  TfmMain* f = &frame;
  FetchSettingsFilesHook.Set([f] {
    FetchServerSettingsFiles();
    f->Store()->SetActive(true);
  });
  AnalyzeOnStartHook.Set([f] { return f->FormComponent()->FDoWarnChecks; });
  SetAnalyzeOnStartHook.Set([f](bool on) { f->FormComponent()->FDoWarnChecks = on; });
  ShownFindingsHook.Set([f] { return f->FormComponent()->FShownWarnings; });
  SetShownFindingsHook.Set([f](const std::string& key) { f->FormComponent()->FShownWarnings = key; });
}

void DisconnectSettingsAnalysis() {
  FetchSettingsFilesHook.Reset();
  AnalyzeOnStartHook.Reset();
  SetAnalyzeOnStartHook.Reset();
  ShownFindingsHook.Reset();
  SetShownFindingsHook.Reset();
}

}  // namespace vq
