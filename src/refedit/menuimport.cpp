#include "refedit/menuimport.h"

#include <QFileDialog>
#include <exception>
#include <vector>

#include "core/localize.h"
#include "domain/menuitems.h"
#include "refedit/refeditform.h"
#include "refedit/waitservices.h"

namespace vq {

std::string QtFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar = filter.find('|'); bar != std::string::npos; bar = filter.find('|', start)) {
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  parts.push_back(filter.substr(start));
  std::string qt;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (!qt.empty()) qt += ";;";
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    qt += parts[i] + " (" + patterns + ")";
  }
  return qt;
}

std::string DefaultOpenFileName(const TOpenFileRequest& request) {
  QFileDialog dialog(nullptr);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  dialog.setNameFilter(QString::fromStdString(QtFileFilter(request.Filter)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

bool ImportMenuEnabled(const TfmRefEdit& form) { return !form.RecycleBin(); }

bool ImportMenu(TfmRefEdit& form) {
  const std::vector<TReferentItem*>& groups = form.SelectedGroups();
  if (groups.size() != 1 || groups.front() == nullptr) return false;
  TReferentItem* parent = groups.front();
  const std::string file = OpenFileNameHook({"txt", "Text files|*.txt|All files|*.*"});
  if (file.empty()) return false;
  // The server's refusal (or a file gone since it was picked) is the user's
  // to read, not the event loop's.
  try {
    RunWithWaitWindow([&] { RefImportMenuFromFile(file, parent); }, Translate("Import Menu"), {});
  } catch (const std::exception& e) {
    RefEditErrorHook(e.what(), "");
  }
  return true;
}

}  // namespace vq
