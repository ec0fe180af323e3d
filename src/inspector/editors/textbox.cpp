#include "inspector/editors/textbox.h"

#include <iconv.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <fstream>

#include "core/text/localize.h"
#include "core/text/utf8.h"
#include "kernel/programcontext.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

// Converts with iconv; characters the target lacks become '?' (one per
// unconvertible input character), undecodable input bytes are skipped.
std::string IconvConvert(std::string_view in, const std::string& to, const std::string& from, bool toSingleByte) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw ECharsetError("Code page " + from + " -> " + to + " is not known");
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = out.data();
  size_t room = out.size();
  while (left > 0) {
    if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      const size_t used = size_t(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      room = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: one input character is replaced (a UTF-8 sequence
    // whole when encoding to the code page, one byte when decoding).
    size_t skip = 1;
    if (toSingleByte) {
      const auto lead = static_cast<unsigned char>(*src);
      skip = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (skip > left) skip = left;
    }
    const std::string_view replacement = toSingleByte ? std::string_view("?") : std::string_view("\xEF\xBF\xBD");
    const size_t used = size_t(dst - out.data());
    if (room < replacement.size()) {
      out.resize(out.size() * 2);
      dst = out.data() + used;
      room = out.size() - used;
    }
    for (char c : replacement) *dst++ = c;
    room -= replacement.size();
    src += skip;
    left -= skip;
  }
  iconv_close(cd);
  out.resize(size_t(dst - out.data()));
  return out;
}

std::string CodePageName() { return "CP" + std::to_string(SystemCodePage()); }

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string w;
  w.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    w.push_back(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
  }
  return WideToStandardUtf8(w);
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  const std::u16string w = Utf8ToWide(text);
  std::string out;
  out.reserve(w.size() * 2);
  for (char16_t c : w) {
    const char hi = char(c >> 8), lo = char(c & 0xFF);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  }
  return out;
}

}  // namespace

std::string EncodeTextBoxText(std::string_view text, TTBEncoding encoding) {
  switch (encoding) {
    case tbeUnicode:
    case tbeUndefined:
      return std::string("\xFF\xFE", 2) + Utf8ToUtf16(text, false);
    case tbeUnicodeS:
      return std::string("\xFE\xFF", 2) + Utf8ToUtf16(text, true);
    case tbeUTF8:
      return std::string(text);
    case tbeBOMUtf8:
      return "\xEF\xBB\xBF" + std::string(text);
    case tbeANSI:
      return IconvConvert(text, CodePageName(), "UTF-8", true);
  }
  return std::string(text);
}

std::string DecodeTextBoxBytes(std::string_view bytes, TTBEncoding encoding) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToStandardUtf8(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  switch (encoding) {
    case tbeUnicode:
      return Utf16ToUtf8(bytes, false);
    case tbeUnicodeS:
      return Utf16ToUtf8(bytes, true);
    case tbeUTF8:
    case tbeBOMUtf8:
      return Utf8ToStandardUtf8(bytes);
    case tbeANSI:
    case tbeUndefined:
      return IconvConvert(bytes, "UTF-8", CodePageName(), false);
  }
  return std::string(bytes);
}

TTBEncoding TTextBoxModel::EncodingOf(int filterIndex) const {
  if (Encodings.size() == 1) return Encodings[0];
  if (filterIndex >= 1 && size_t(filterIndex) <= Encodings.size()) return Encodings[size_t(filterIndex - 1)];
  return tbeUndefined;
}

void TTextBoxModel::SaveToFile(const std::string& fileName, int filterIndex) const {
  WriteFileDurably(fileName, EncodeTextBoxText(Text, EncodingOf(filterIndex)));
}

void TTextBoxModel::LoadFromFile(const std::string& fileName, int filterIndex) {
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw Exception("Cannot open file \"" + fileName + "\"");
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxTextBoxFile) throw Exception("File \"" + fileName + "\" is too large");
  std::string bytes(size_t(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  if (!in) throw Exception("Cannot read file \"" + fileName + "\"");
  Text = DecodeTextBoxBytes(bytes, EncodingOf(filterIndex));
}

namespace {

// "A|*.a|B|*.b" as Qt's ";;"-separated "A (*.a)" filters.
QStringList QtFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList result;
  for (int i = 0; i + 1 < parts.size(); i += 2) result << parts[i] + " (" + parts[i + 1] + ")";
  return result;
}

}  // namespace

std::string DefaultTextBoxFileName(const TTextBoxModel& box, bool save, int& filterIndex) {
  QFileDialog dialog;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const QStringList filters = QtFilters(box.Filter);
  dialog.setNameFilters(filters);
  if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
  QString ext = QString::fromStdString(box.DefaultExt);
  if (ext.startsWith('.')) ext.remove(0, 1);
  dialog.setDefaultSuffix(ext);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return dialog.selectedFiles().front().toStdString();
}

bool DefaultShowTextBox(TTextBoxModel& box, TUserDialogs& dialogs) {
  TTextBox dialog(box, dialogs);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.TakeText();
  return true;
}

TTextBox::TTextBox(TTextBoxModel& box, TUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), box_(box), dialogs_(dialogs) {
  setObjectName("TextBox");
  setWindowTitle(QString::fromStdString(Translate(box.Caption)));
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  auto* row = new QHBoxLayout(panel);
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromStdString(Translate(caption)), panel);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
  };
  auto* copy = button("ButtonCopy", "Copy");
  auto* save = button("ButtonSave", "Save");
  auto* load = button("ButtonLoad", "Load");
  row->addStretch(1);
  auto* cancel = button("ButtonCancel", "Cancel");
  auto* ok = button("ButtonOk", "Ok");
  layout->addWidget(panel);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo");
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setReadOnly(box.ReadOnly);
  memo_->setPlainText(QString::fromStdString(box.Text));
  layout->addWidget(memo_, 1);
  resize(640, 480);
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(memo_->toPlainText()); });
  connect(save, &QPushButton::clicked, this, &TTextBox::Save);
  connect(load, &QPushButton::clicked, this, &TTextBox::Load);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TTextBox::TakeText() { box_.Text = memo_->toPlainText().toStdString(); }

void TTextBox::Save() {
  int index = 1;
  const std::string name = dialogs_.RunModal(&DefaultTextBoxFileName, box_, true, index);
  if (name.empty()) return;
  TakeText();
  try {
    box_.SaveToFile(name, index);
  } catch (const Exception& e) {
    dialogs_.ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TTextBox::Load() {
  int index = 1;
  const std::string name = dialogs_.RunModal(&DefaultTextBoxFileName, box_, false, index);
  if (name.empty()) return;
  try {
    box_.LoadFromFile(name, index);
  } catch (const Exception& e) {
    dialogs_.ShowMessage(TMessageKind::Error, e.Message());
    return;
  }
  memo_->setPlainText(QString::fromStdString(box_.Text));
}

}  // namespace vq
