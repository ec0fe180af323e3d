// The byte-sequence editor dialog ("HEX sequence editor") over
// THexSequenceModel: hexadecimal, character and decimal fields and the
// position row, selections kept in step, "File..." and the DOS/WIN switch.
// The inspector's editor of binary driver parameters opens it through
// HexSequenceEditHook. GUI thread only.
#pragma once

#include <QDialog>

#include <string>

#include "designers/devices/hexsequence.h"

class QLineEdit;
class QPushButton;

namespace vq {

class TUserDialogs;

class TfmHexSequenceEdit : public QDialog {
  Q_OBJECT

 public:
  // It asks and tells through dialogs (those of the row that opens it).
  explicit TfmHexSequenceEdit(TUserDialogs& dialogs, QWidget* parent = nullptr);
  void SetHexText(const std::string& text);
  std::string GetHexText() const { return model_.GetHexText(); }

  THexSequenceModel& Model() { return model_; }
  QLineEdit* HexEdit() const { return edHex_; }
  QLineEdit* StrEdit() const { return edStr_; }
  QLineEdit* DecEdit() const { return edDec_; }
  QLineEdit* CounterEdit() const { return edCounter_; }
  QPushButton* CodePageButton() const { return btnCodepage_; }

  // "File...": the chosen file's first bytes; an unreadable file is reported.
  void LoadFile();
  void ChangeCodepage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The field texts from the model; source keeps its selection or caret.
  void UpdateTexts(QLineEdit* source);
  void NumberFieldEdited(QLineEdit* field);
  // Selects in the other fields the bytes source has selected.
  void SyncSelection(QLineEdit* source);
  int32_t FieldKind(const QLineEdit* field) const;
  bool CharacterKey(QKeyEvent* key);

  TUserDialogs& dialogs_;
  THexSequenceModel model_;
  QLineEdit* edHex_;
  QLineEdit* edStr_;
  QLineEdit* edDec_;
  QLineEdit* edCounter_;
  QPushButton* btnCodepage_;
  bool changing_ = false;
  bool updating_ = false;
};

// Shows the editor modally over text; true for OK, text then its result.
bool ShowHexSequenceEdit(std::string& text, TUserDialogs& dialogs);
// Sets the inspector's byte-sequence hook (program start-up).
void InstallHexSequenceEditor();

}  // namespace vq
