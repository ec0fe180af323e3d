#include "designers/devices/hexsequenceedit.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/xsd/devdriverconf.h"
#include "kernel/programcontext.h"
#include "rtl/sysutils.h"
#include "ui/qtext.h"

namespace vq {

namespace {

// The mask of a number field: kMaxHexSequenceBytes groups separated by
// blanks, a blank standing for an empty place.
QString NumberMask(const QString& group, const QString& prefix) {
  QStringList groups;
  for (int i = 0; i < kMaxHexSequenceBytes; ++i) groups << group;
  return prefix + groups.join(' ') + "; ";
}

}  // namespace

TfmHexSequenceEdit::TfmHexSequenceEdit(TUserDialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setObjectName("fmHexSequenceEdit");
  setWindowTitle(Tr("HEX sequence editor"));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto makeField = [&](const char* name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setFont(fixed);
    field->installEventFilter(this);
    return field;
  };
  edHex_ = makeField("edHex");
  edHex_->setInputMask(NumberMask("hh", ">"));
  edStr_ = makeField("edStr");
  edStr_->setMaxLength(kMaxHexSequenceBytes);
  edDec_ = makeField("edDec");
  edDec_->setInputMask(NumberMask("000", ""));
  edCounter_ = makeField("edCounter");
  edCounter_->setReadOnly(true);
  edCounter_->setEnabled(false);
  edCounter_->setText(QString::fromStdString(THexSequenceModel::PositionRowText()));

  auto* grid = new QGridLayout;
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"Position:", edCounter_}, {"Hexadecimal:", edHex_}, {"String:", edStr_}, {"Decimal:", edDec_}};
  int row = 0;
  for (const auto& [caption, field] : rows) {
    grid->addWidget(new QLabel(Tr(caption), this), row, 0);
    grid->addWidget(field, row++, 1);
  }
  auto* btnOK = new QPushButton(Tr("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  auto* btnCancel = new QPushButton(Tr("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  auto* btnLoad = new QPushButton(Tr("File..."), this);
  btnLoad->setObjectName("btnLoad");
  btnCodepage_ = new QPushButton(this);
  btnCodepage_->setObjectName("btnCodepage");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLoad);
  buttons->addWidget(btnCodepage_);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  resize(720, sizeHint().height());

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnLoad, &QPushButton::clicked, this, &TfmHexSequenceEdit::LoadFile);
  connect(btnCodepage_, &QPushButton::clicked, this, &TfmHexSequenceEdit::ChangeCodepage);
  for (QLineEdit* field : {edHex_, edDec_})
    connect(field, &QLineEdit::textEdited, this, [this, field] { NumberFieldEdited(field); });
  // Text that reaches the character field other than by typing (a paste)
  // is not taken: the field shows the bytes again.
  connect(edStr_, &QLineEdit::textEdited, this, [this] { UpdateTexts(edStr_); });
  for (QLineEdit* field : {edHex_, edStr_, edDec_, edCounter_}) {
    connect(field, &QLineEdit::selectionChanged, this, [this, field] { SyncSelection(field); });
    connect(field, &QLineEdit::cursorPositionChanged, this, [this, field] { SyncSelection(field); });
  }
  UpdateTexts(nullptr);
}

void TfmHexSequenceEdit::SetHexText(const std::string& text) {
  model_.SetHexText(text);
  UpdateTexts(nullptr);
}

int32_t TfmHexSequenceEdit::FieldKind(const QLineEdit* field) const {
  if (field == edHex_ || field == edCounter_) return kHexField;
  if (field == edDec_) return kDecField;
  return kCharField;
}

void TfmHexSequenceEdit::UpdateTexts(QLineEdit* source) {
  if (updating_) return;
  updating_ = true;
  const int start = source ? source->selectionStart() : -1;
  const int length = source ? int(source->selectedText().size()) : 0;
  const int caret = source ? source->cursorPosition() : 0;
  edHex_->setText(QString::fromStdString(model_.HexFieldText()));
  edDec_->setText(QString::fromStdString(model_.DecFieldText()));
  edStr_->setText(QString::fromStdString(model_.CharFieldText()));
  btnCodepage_->setText(QString::fromStdString(model_.CodePageCaption()));
  // A new text leaves the caret at its end; the fields show their start.
  for (QLineEdit* field : {edHex_, edDec_, edStr_, edCounter_})
    if (field != source) field->setCursorPosition(0);
  if (source != nullptr) {
    if (start >= 0 && length > 0)
      source->setSelection(start, length);
    else
      source->setCursorPosition(caret);
  }
  updating_ = false;
}

void TfmHexSequenceEdit::NumberFieldEdited(QLineEdit* field) {
  if (changing_) return;
  changing_ = true;
  model_.TakeNumberField(FieldKind(field), field->displayText().toStdString());
  UpdateTexts(field);
  changing_ = false;
}

void TfmHexSequenceEdit::SyncSelection(QLineEdit* source) {
  if (updating_) return;
  updating_ = true;
  const int start = source->hasSelectedText() ? source->selectionStart() : source->cursorPosition();
  const int length = source->hasSelectedText() ? int(source->selectedText().size()) : 0;
  const TByteRange bytes = THexSequenceModel::SelectedBytes(FieldKind(source), start, length);
  for (QLineEdit* field : {edHex_, edStr_, edDec_, edCounter_}) {
    if (field == source) continue;
    const TFieldSelection sel = THexSequenceModel::FieldSelection(FieldKind(field), bytes);
    field->setSelection(sel.Start, sel.Length);
  }
  updating_ = false;
}

bool TfmHexSequenceEdit::CharacterKey(QKeyEvent* key) {
  const int caret = edStr_->hasSelectedText() ? edStr_->selectionStart() : edStr_->cursorPosition();
  const int length = edStr_->hasSelectedText() ? int(edStr_->selectedText().size()) : 0;
  int next = caret;
  switch (key->key()) {
    case Qt::Key_Backspace:
      next = model_.Backspace(caret, length);
      break;
    case Qt::Key_Delete:
      next = model_.Delete(caret, length);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return false;
    default: {
      const QString text = key->text();
      if (text.size() != 1 || !text[0].isPrint()) return false;
      next = model_.TypeCharacter(text.toStdString(), caret, length);
    }
  }
  UpdateTexts(nullptr);
  edStr_->setCursorPosition(next);
  return true;
}

bool TfmHexSequenceEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edStr_ && event->type() == QEvent::KeyPress && CharacterKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TfmHexSequenceEdit::LoadFile() {
  TFileChoice choice;
  choice.Caption = Translate("Open");
  choice.Filter = "All files|*";
  const std::string fileName = dialogs_.ChooseFile(choice);
  if (fileName.empty()) return;
  try {
    model_.LoadFromFile(fileName);
  } catch (const Exception& e) {
    UpdateTexts(nullptr);
    dialogs_.ShowMessage(TMessageKind::Error, e.Message());
    return;
  }
  UpdateTexts(nullptr);
}

void TfmHexSequenceEdit::ChangeCodepage() {
  model_.ToggleOemMode();
  UpdateTexts(nullptr);
}

bool ShowHexSequenceEdit(std::string& text, TUserDialogs& dialogs) {
  TfmHexSequenceEdit dialog(dialogs);
  dialog.SetHexText(text);
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.GetHexText();
  return true;
}

void InstallHexSequenceEditor() { HexSequenceEditHook.Set(&ShowHexSequenceEdit); }

}  // namespace vq
