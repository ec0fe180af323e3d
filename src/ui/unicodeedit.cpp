#include "ui/unicodeedit.h"

#include <QMimeData>
#include <QTextCursor>

#include "rtl/unicode.h"

namespace vq {

namespace {
QString FromProgram(const std::string& text) { return QString::fromStdString(text); }
// The document splits lines at CR and at LF alike: a CR LF pair is one break.
QString DocumentText(const std::u16string& text) {
  return QString::fromStdU16String(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
std::string ToProgram(const QString& text) { return text.toStdString(); }
}  // namespace

TvqUnicodeEdit::TvqUnicodeEdit(QWidget* parent) : QLineEdit(parent) {}

std::string TvqUnicodeEdit::Text() const { return ToProgram(text()); }

void TvqUnicodeEdit::SetText(const std::string& text) {
  const QString wide = FromProgram(text);
  if (wide != this->text()) setText(wide);
}

std::string TvqUnicodeEdit::SelText() const { return ToProgram(selectedText()); }

void TvqUnicodeEdit::SetSelText(const std::string& text) { insert(FromProgram(text)); }

void TvqUnicodeEdit::SetPasswordChar(unsigned char c) {
  const unsigned char effective = c > 0xE0 ? '*' : c;
  if (effective == passwordChar_) return;
  passwordChar_ = effective;
  setEchoMode(effective ? QLineEdit::Password : QLineEdit::Normal);
}

std::u16string NormalizeMemoBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u"\r\n";
      ++i;
    } else if (text[i] == u'\n' && i + 1 < text.size() && text[i + 1] == u'\r') {
      out += u"\r\n\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TvqUnicodeMemo::TvqUnicodeMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

std::string TvqUnicodeMemo::Text() const { return ToProgram(toPlainText()); }

void TvqUnicodeMemo::SetText(const std::string& text) { setPlainText(FromProgram(text)); }

std::string TvqUnicodeMemo::SelText() const {
  // The document keeps paragraph separators; the program reads line feeds.
  return ToProgram(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
}

void TvqUnicodeMemo::SetSelText(const std::string& text) {
  const std::u16string normalized = NormalizeMemoBreaks(Utf8ToWide(text));
  insertPlainText(DocumentText(normalized));
}

std::string TvqUnicodeMemo::LinesText() const {
  std::string text;
  const QStringList lines = toPlainText().split('\n');
  for (const QString& line : lines) text += ToProgram(line) + "\r\n";
  return text;
}

void TvqUnicodeMemo::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) {
    insertPlainText(DocumentText(NormalizeMemoBreaks(source->text().toStdU16String())));
    return;
  }
  QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace vq
