#include "inspector/editors/editordialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/text/localize.h"
#include "inspector/editors/graphicprop.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"

namespace vq {

namespace {

QWidget* DialogParent() { return QApplication::activeWindow(); }

// A memo that refuses text beyond maxLength characters (0: no limit).
class TvqLimitedMemo : public QPlainTextEdit {
 public:
  explicit TvqLimitedMemo(int maxLength, QWidget* parent = nullptr) : QPlainTextEdit(parent), max_(maxLength) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      if (max_ <= 0) return;
      const QString text = toPlainText();
      if (text.size() <= max_) return;
      QTextCursor at = textCursor();
      const int position = std::min(at.position(), max_);
      setPlainText(text.left(max_));
      at = textCursor();
      at.setPosition(position);
      setTextCursor(at);
    });
  }

 private:
  int max_;
};

// The OK and Cancel row of the dialogs below, named as the forms name them.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QString::fromStdString(Translate("OK")), QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  buttons->addButton(QString::fromStdString(Translate("Cancel")), QDialogButtonBox::RejectRole)
      ->setObjectName("btnCancel");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

std::string MemoText(const QPlainTextEdit* memo) { return memo->toPlainText().toStdString(); }

}  // namespace

bool ExecStringForm(const std::string& caption, std::string& text, int maxLength, bool readOnly) {
  QDialog form(DialogParent());
  form.setObjectName("TvqStringForm");
  form.setWindowTitle(QString::fromStdString(caption));
  auto* memo = new TvqLimitedMemo(maxLength);
  memo->setObjectName("Memo");
  memo->setPlainText(QString::fromStdString(text));
  memo->setReadOnly(readOnly);
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(memo);
  layout->addWidget(OkCancel(&form));
  form.resize(420, 280);
  if (form.exec() != QDialog::Accepted || readOnly) return false;
  text = MemoText(memo);
  return true;
}

bool ExecUTF8StringForm(const std::string& caption, std::string& text, int maxLength, const std::string& font,
                        bool readOnly) {
  QDialog form(DialogParent());
  form.setObjectName("TPropFormUTF8StringMemo");
  form.setWindowTitle(QString::fromStdString(caption));
  auto* pnlBorder = new QWidget;
  pnlBorder->setObjectName("pnlBorder");
  auto* pnlText = new QWidget;
  pnlText->setObjectName("pnlText");
  auto* pnlFont = new QWidget;
  pnlFont->setObjectName("pnlFont");
  auto* pnlButtons = new QWidget;
  pnlButtons->setObjectName("pnlButtons");
  auto* cbFontName = new QComboBox;
  cbFontName->setObjectName("cbFontName");
  cbFontName->addItems(QFontDatabase::families());
  auto* memo = new TvqLimitedMemo(maxLength);
  memo->setObjectName("Memo");
  QFont shown(QString::fromStdString(font));
  shown.setPointSize(14);
  memo->setFont(shown);
  cbFontName->setCurrentText(QString::fromStdString(font));
  QObject::connect(cbFontName, &QComboBox::currentTextChanged, memo, [memo](const QString& family) {
    QFont f = memo->font();
    f.setFamily(family);
    memo->setFont(f);
  });
  memo->setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
  memo->setReadOnly(readOnly);
  (new QHBoxLayout(pnlFont))->addWidget(cbFontName);
  (new QVBoxLayout(pnlText))->addWidget(memo);
  (new QHBoxLayout(pnlButtons))->addWidget(OkCancel(&form));
  auto* border = new QVBoxLayout(pnlBorder);
  border->addWidget(pnlFont);
  border->addWidget(pnlText, 1);
  border->addWidget(pnlButtons);
  (new QVBoxLayout(&form))->addWidget(pnlBorder);
  form.resize(480, 320);
  if (form.exec() != QDialog::Accepted || readOnly) return false;
  const QByteArray utf8 = memo->toPlainText().toUtf8();
  text.assign(utf8.constData(), size_t(utf8.size()));
  return true;
}

bool ExecStringListDialog(const std::string& caption, std::string& lines) {
  QDialog dialog(DialogParent());
  dialog.setObjectName("TvqStringListDialog");
  dialog.setWindowTitle(QString::fromStdString(caption));
  auto* memo = new QPlainTextEdit;
  memo->setObjectName("Memo");
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setPlainText(QString::fromStdString(lines));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(memo);
  layout->addWidget(OkCancel(&dialog));
  dialog.resize(420, 300);
  if (dialog.exec() != QDialog::Accepted) return false;
  lines = MemoText(memo);
  return true;
}

bool ExecColorDialog(std::int32_t& colour, std::vector<std::string>& customColours) {
  // Window-layer colours keep red in the low byte, blue in the third.
  const auto toQt = [](std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
  const auto fromQt = [](const QColor& c) {
    return std::int32_t(std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16);
  };
  for (size_t i = 0; i < customColours.size() && i < 16; ++i) {
    bool ok = false;
    const std::uint32_t value = QString::fromStdString(customColours[i]).toUInt(&ok, 16);
    QColorDialog::setCustomColor(int(i), ok ? toQt(value) : QColor(Qt::white));
  }
  QColorDialog dialog(toQt(std::uint32_t(colour)), DialogParent());
  dialog.setObjectName("TvqColorDialog");
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  for (size_t i = 0; i < customColours.size() && i < 16; ++i)
    customColours[i] = QString::number(fromQt(QColorDialog::customColor(int(i))), 16)
                           .toUpper()
                           .rightJustified(6, QLatin1Char('0'))
                           .toStdString();
  if (accepted) colour = fromQt(dialog.selectedColor());
  return accepted;
}

bool ExecPictureDialog(TvqPictureDialogData& data, TUserDialogs& dialogs) {
  std::unique_ptr<QWidget> widget(CreatePictureDialog(data, dialogs, DialogParent()));
  auto* dialog = static_cast<QDialog*>(widget.get());
  return dialog->exec() == QDialog::Accepted;
}

}  // namespace vq
