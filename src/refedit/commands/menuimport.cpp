#include "refedit/commands/menuimport.h"

#include <QFileDialog>
#include <exception>
#include <vector>

#include "core/text/localize.h"
#include "domain/menu/menuitems.h"
#include "kernel/programcontext.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/refeditform.h"

namespace vq {

bool ImportMenuEnabled(const TfmRefEdit& form) { return !form.RecycleBin(); }

bool ImportMenu(TfmRefEdit& form) {
  const std::vector<TReferentItem*>& groups = form.SelectedGroups();
  if (groups.size() != 1 || groups.front() == nullptr) return false;
  TReferentItem* parent = groups.front();
  TFileChoice choice;
  choice.Filter = "Text files|*.txt|All files|*.*";
  choice.DefaultExt = "txt";
  const std::string file = form.Dialogs().ChooseFile(choice);
  if (file.empty()) return false;
  // The server's refusal (or a file gone since it was picked) is the user's
  // to read, not the event loop's.
  try {
    RunWithWaitWindow([&] { RefImportMenuFromFile(file, parent); }, Translate("Import Menu"), {});
  } catch (const std::exception& e) {
    RefEditError(e.what(), "");
  }
  return true;
}

}  // namespace vq
