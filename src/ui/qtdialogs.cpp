#include "ui/qtdialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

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
    // A caption that already shows its patterns keeps them once.
    const std::string shown = " (" + patterns + ")";
    const std::string& caption = parts[i];
    const bool showsThem =
        caption.size() >= shown.size() && caption.compare(caption.size() - shown.size(), shown.size(), shown) == 0;
    qt += showsThem ? caption : caption + shown;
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
  dialog.setOption(QFileDialog::DontResolveSymlinks, choice.DontResolveSymlinks);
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

void TQtDialogs::ShowMessage(TMessageKind kind, const std::string& caption, const std::string& text) {
  const QMessageBox::Icon icon = kind == TMessageKind::Error     ? QMessageBox::Critical
                                 : kind == TMessageKind::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

int TQtDialogs::AskChoice(const TChoice& choice) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(choice.Caption),
                  QString::fromStdString(choice.Question));
  std::vector<QPushButton*> buttons;
  for (size_t i = 0; i < choice.Buttons.size(); ++i) {
    const bool cancels = int(i) == choice.Cancel;
    buttons.push_back(box.addButton(QString::fromStdString(choice.Buttons[i]),
                                    cancels ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    if (cancels) box.setEscapeButton(buttons.back());
  }
  if (choice.Default >= 0 && size_t(choice.Default) < buttons.size()) box.setDefaultButton(buttons[choice.Default]);
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return int(i);
  return choice.Cancel;
}

}  // namespace vq
