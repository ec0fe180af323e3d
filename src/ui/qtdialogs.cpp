#include "ui/qtdialogs.h"

#include <QFileDialog>
#include <QInputDialog>

#include <vector>

#include "core/text/localize.h"
#include "ui/dialogs.h"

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

bool TQtDialogs::AskYesNo(const std::string& question) {
  return QueryDlgEx(question, mtConfirmation, {Translate("&Yes"), Translate("&No")}, 0, 1) == 0;
}

bool TQtDialogs::AskText(const std::string& caption, const std::string& prompt, std::string& text) {
  bool ok = false;
  const QString answer = QInputDialog::getText(nullptr, QString::fromStdString(caption), QString::fromStdString(prompt),
                                               QLineEdit::Normal, QString::fromStdString(text), &ok);
  if (ok) text = answer.toStdString();
  return ok;
}

std::string TQtDialogs::ChooseFile(const TFileChoice& choice) {
  QFileDialog dialog(nullptr, QString::fromStdString(choice.Caption), QString::fromStdString(choice.Start));
  dialog.setAcceptMode(choice.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(choice.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QString ext = QString::fromStdString(choice.DefaultExt);
  if (ext.startsWith('.')) ext.remove(0, 1);
  dialog.setDefaultSuffix(ext);
  if (!choice.Filter.empty()) dialog.setNameFilter(QString::fromStdString(QtFileFilter(choice.Filter)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

void TQtDialogs::ShowMessage(TMessageKind kind, const std::string& text) {
  const TMsgDlgType type = kind == TMessageKind::Error     ? mtError
                           : kind == TMessageKind::Warning ? mtWarning
                                                           : mtInformation;
  QueryDlgEx(text, type, {Translate("&OK")}, 0, 0);
}

}  // namespace vq
