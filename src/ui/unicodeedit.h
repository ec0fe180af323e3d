// The program's single-line and multi-line text controls. The program keeps
// its texts in UTF-8; these controls offer that text form beside the
// widgets' own strings, so every editor built on them shows and edits
// program text the same way.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>

namespace vq {

class TvqUnicodeEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TvqUnicodeEdit(QWidget* parent = nullptr);

  std::string Text() const;
  void SetText(const std::string& text);
  std::string SelText() const;
  void SetSelText(const std::string& text);
  // A character above 224 (0xE0) is replaced by "*"; 0 shows the text.
  void SetPasswordChar(unsigned char c);
  unsigned char PasswordChar() const { return passwordChar_; }

 private:
  unsigned char passwordChar_ = 0;
};

// The text of a replace-selection request with its breaks normalised: every
// LF directly followed by CR becomes CR LF CR LF; CR LF pairs and lone
// breaks stay as they are.
std::u16string NormalizeMemoBreaks(std::u16string_view text);

class TvqUnicodeMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TvqUnicodeMemo(QWidget* parent = nullptr);

  std::string Text() const;
  void SetText(const std::string& text);
  std::string SelText() const;
  // Replaces the selection with text, its breaks normalised.
  void SetSelText(const std::string& text);
  // The document's text with CR LF line ends, as the program's lists read it.
  std::string LinesText() const;

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace vq
