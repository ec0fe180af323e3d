#include "shell/frame/analysislink.h"

#include "refedit/tools/sysinfo.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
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
}

void DisconnectSettingsAnalysis() {
  FetchSettingsFilesHook.Reset();
  AnalyzeOnStartHook.Reset();
  SetAnalyzeOnStartHook.Reset();
}

}  // namespace vq
