#include "print/pdprnt.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/checkedint.h"
#include "rtl/processstate.h"
#include "rtl/scopeguard.h"

namespace vq {

// --- printer control codes

namespace {

struct CodeLine {
  std::string Name;
  std::string Value;
  int LineNo = 0;
};

struct CodeTable {
  bool Loaded = false;
  std::string Source;
  std::vector<CodeLine> Lines;
  TPrinterCodes Codes;
};

CodeTable& Table() {
  static CodeTable table;
  return table;
}

const TProcessStateReset kPrinterCodesReset{[] {
  ClearPrinterCodes();
  PrinterCodesFolder() = ".";
}};

std::string TrimSpaces(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// The code byte of a name in the table; raises EConvertError when its value
// is not an integer.
bool FindCode(std::string_view name, uint8_t& code) {
  const CodeTable& t = Table();
  for (const CodeLine& l : t.Lines) {
    if (!SameText(l.Name, name)) continue;
    int64_t v;
    if (!TryStrToInt64(l.Value, v))
      throw EConvertError("'" + l.Value + "' is not a valid integer value (" + t.Source + ", line " +
                          std::to_string(l.LineNo) + ")");
    code = static_cast<uint8_t>(v);
    return true;
  }
  return false;
}

bool IsEsc(char c) {
  const uint8_t esc = Table().Codes.Esc;
  return esc != 0 && static_cast<uint8_t>(c) == esc;
}

bool TakesParam(char code) { return static_cast<uint8_t>(code) >= Table().Codes.ParamThreshold; }

}  // namespace

const TPrinterCodes& PrinterCodes() { return Table().Codes; }

std::string& PrinterCodesFolder() {
  static std::string folder = ".";
  return folder;
}

void ClearPrinterCodes() { Table() = CodeTable{}; }

std::vector<std::string> PrinterCodeNames() {
  std::vector<std::string> names;
  for (const CodeLine& line : Table().Lines) names.push_back(line.Name);
  return names;
}

void LoadPrinterCodesFromText(std::string_view text, std::string_view source) {
  CodeTable t;
  t.Loaded = true;
  t.Source = std::string(source);
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    ++lineNo;
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    size_t term = line.find(';', eq + 1);
    if (line.find(';') == std::string_view::npos) term = line.find("//", eq + 1);
    if (term == std::string_view::npos) continue;
    size_t hash = line.find('#');
    if (hash == std::string_view::npos || hash > term) continue;
    // A ";" before the "=" makes the whole line a comment.
    if (line.find(';') < eq) continue;
    t.Lines.push_back({TrimSpaces(line.substr(0, eq)), TrimSpaces(line.substr(hash + 1, term - hash - 1)), lineNo});
  }
  Table() = std::move(t);
  TPrinterCodes& c = Table().Codes;
  c.Esc = 27;
  c.ParamThreshold = 80;
  c.ParamTerminator = 59;
  // A table whose named codes fail to read is not kept half-filled.
  ScopeFail clear([] { ClearPrinterCodes(); });
  const std::pair<const char*, uint8_t*> named[] = {
      {"W1", &c.W1},
      {"W2", &c.W2},
      {"H1", &c.H1},
      {"H2", &c.H2},
      {"Color1", &c.Color1},
      {"Color2", &c.Color2},
      {"Cut", &c.Cut},
      {"Drawer", &c.Drawer},
      {"Beep", &c.Beep},
      {"DrawerNum", &c.DrawerNum},
      {"MainLang", &c.MainLang},
      {"AltLang", &c.AltLang},
      {"EndRoll", &c.EndRoll},
      {"EndSlip", &c.EndSlip},
      {"BoldOn", &c.BoldOn},
      {"BoldOff", &c.BoldOff},
  };
  for (auto [name, slot] : named) *slot = static_cast<uint8_t>(GetCodeChar(name));
}

void LoadPrinterCodes() {
  namespace fs = std::filesystem;
  for (const char* name : {"escape.dat", "escape.txt"}) {
    fs::path p = fs::path(PrinterCodesFolder()) / name;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) throw EFOpenError("Cannot open file \"" + p.string() + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    LoadPrinterCodesFromText(text.str(), p.string());
    return;
  }
  ClearPrinterCodes();
}

std::string GetCodeValue(std::string_view name) {
  if (!Table().Loaded) return {};
  std::string_view base = name, param;
  size_t sp = name.find(' ');
  bool hasParam = sp != std::string_view::npos;
  if (hasParam) {
    base = name.substr(0, sp);
    param = name.substr(sp + 1);
  }
  uint8_t code;
  if (!FindCode(base, code)) return {};
  std::string out(1, static_cast<char>(code));
  if (hasParam) {
    if (!TakesParam(static_cast<char>(code))) return {};
    out += param;
  }
  return out;
}

char GetCodeChar(std::string_view name) {
  std::string v = GetCodeValue(name);
  return v.empty() ? ' ' : v[0];
}

bool IsCodeTag(std::string_view text) {
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return false;
  return !GetCodeValue(text.substr(1, text.size() - 2)).empty();
}

std::string TagToCodes(std::string_view inside) {
  std::string value = GetCodeValue(inside);
  if (value.empty()) return "<" + std::string(inside) + ">";
  const TPrinterCodes& c = PrinterCodes();
  std::string out(1, static_cast<char>(c.Esc));
  out += value;
  if (TakesParam(value[0])) {
    out += static_cast<char>(c.Esc);
    out += static_cast<char>(c.ParamTerminator);
  }
  return out;
}

std::string ExtractCodes(std::string_view text, size_t limit) {
  const size_t n = std::min(limit, text.size());
  std::string out;
  bool inParam = false;
  for (size_t i = 0; i < n;) {
    char c = text[i];
    if (IsEsc(c)) {
      out += c;
      if (i + 1 < n) {
        out += text[i + 1];
        inParam = !inParam && TakesParam(text[i + 1]);
      }
      i += 2;
    } else {
      if (inParam) out += c;
      ++i;
    }
  }
  return out;
}

std::string CutVisible(std::string& text, int count, bool wordWrap) {
  if (wordWrap) {
    size_t lead = 0;
    while (lead + 1 < text.size() && text[lead] == ' ') ++lead;
    text.erase(0, lead);
  }
  constexpr std::string_view breakBefore = " ([{#<";
  constexpr std::string_view breakAfter = "-+*.,:;)]}/\\\"'^%>";
  size_t i = 0, stop = text.size(), breakPos = std::string::npos;
  int visible = 0;
  bool inParam = false, exceeded = false;
  while (i < text.size()) {
    char c = text[i];
    if (IsEsc(c)) {
      if (i + 1 < text.size()) inParam = !inParam && TakesParam(text[i + 1]);
      i += 2;
      continue;
    }
    if (inParam) {
      ++i;
      continue;
    }
    if (visible == count) {
      stop = i;
      exceeded = true;
      break;
    }
    if (wordWrap && breakBefore.find(c) != std::string_view::npos) breakPos = i;
    ++visible;
    if (wordWrap && breakAfter.find(c) != std::string_view::npos) breakPos = i;
    ++i;
  }
  size_t cut = std::min(stop, text.size());
  if (wordWrap && exceeded && breakPos != std::string::npos && breakPos != 0 && breakPos < stop) {
    constexpr std::string_view cutBefore = " \"'([{#<";
    cut = cutBefore.find(text[breakPos]) != std::string_view::npos ? breakPos : breakPos + 1;
  }
  std::string head = text.substr(0, cut);
  text.erase(0, cut);
  return head;
}

std::string FitLine(std::string_view text, int count, bool trim) {
  std::string rest(text);
  std::string head = CutVisible(rest, count, false);
  if (trim) {
    size_t e = head.find_last_not_of(' ');
    head.resize(e == std::string::npos ? 0 : e + 1);
  }
  return head + ExtractCodes(rest, rest.size());
}

// --- page buffers

TOutBuffer::TOutBuffer(int width, int lines) : width_(width) { SetLineCount(lines); }

int TOutBuffer::Height() const { return height_ ? height_ : (Growable ? 0 : count_); }

void TOutBuffer::GetSize(int& width, int& height) const {
  width = Width();
  height = Height();
}

void TOutBuffer::BlankLine(int line) {
  lines_[line].clear();
  std::vector<int32_t>& map = maps_[line];
  map.resize(static_cast<size_t>(Width()));
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int32_t>(i);
  attrs_[line] = 0;
}

void TOutBuffer::Clear() {
  for (int i = 0; i < count_; ++i) BlankLine(i);
  LineBase = 0;
}

void TOutBuffer::SetLineCount(int n) {
  if (n < 0) n = 0;
  if (static_cast<int>(maps_.size()) < n) {
    size_t capacity = static_cast<size_t>(n + count_ / 2);
    lines_.resize(capacity);
    maps_.resize(capacity);
    attrs_.resize(capacity);
  }
  for (int i = count_; i < n; ++i) BlankLine(i);
  count_ = n;
}

void TOutBuffer::WriteAt(int column, int line, std::string_view text) {
  const int width = Width();
  if (column < 0 || column >= width || line < 0 || line >= count_) return;
  std::string& bytes = lines_[line];
  std::vector<int32_t>& map = maps_[line];
  const int p = map[column];
  const int n = std::min<int>(static_cast<int>(text.size()), LineBytes - p);
  // Bytes this write can reach become explicit spaces first.
  const size_t reach = static_cast<size_t>(std::min(LineBytes, p + n + (width - column)));
  if (bytes.size() < reach) bytes.resize(reach, ' ');
  // Only the old bytes that can still land inside the width are moved.
  const std::string saved(bytes.data() + p, static_cast<size_t>(std::min(width - column, LineBytes - p)));
  int i = 0, hidden = 0;
  bool inParam = false;
  while (i < n) {
    const int col = column + i - hidden;
    if (col > width || (col == width && !inParam)) break;
    if (col < width) map[col] = p + i;
    const char c = text[i];
    bytes[p + i] = c;
    if (IsEsc(c)) {
      if (i + 1 < n) {
        bytes[p + i + 1] = text[i + 1];
        inParam = !inParam && TakesParam(text[i + 1]);
        hidden += 2;
        i += 2;
      } else {
        hidden += 1;
        i += 1;
      }
    } else {
      if (inParam) ++hidden;
      ++i;
    }
  }
  // The old rest of the line moves right past the hidden bytes.
  while (column + i - hidden < width && p + i < LineBytes) {
    bytes[p + i] = saved[i - hidden];
    map[column + i - hidden] = p + i;
    ++i;
  }
}

void TOutBuffer::PutText(int x, int y, std::string_view text) {
  if (x < 0 || y < 0 || x >= Width()) return;
  y += LineBase;
  const int h = Height();
  if (h && y >= h) return;
  if (y >= count_) {
    if (!Growable) return;
    SetLineCount(y + 1);
  }
  if (text.empty() || y + OriginY >= count_) return;
  WriteAt(x + OriginX, y + OriginY, text);
}

void TOutBuffer::FillRect(int x, int y, int width, int height, char ch) {
  const int w = Width();
  y += LineBase;
  const int h = Height();
  if (x > w || x + width < 0 || y + height < 0 || (h && y > h)) return;
  if (Growable && count_ < y + height + OriginY) SetLineCount(y + height + OriginY);
  const int run = std::min(x + width, w) - std::max(x, 0);
  if (run <= 0) return;
  const std::string fill(static_cast<size_t>(run), ch);
  const int last = (h ? std::min(y + height, h) : y + height) + OriginY;
  for (int line = std::max(y, 0) + OriginY; line < last && line < count_; ++line)
    WriteAt(std::max(x, 0) + OriginX, line, fill);
}

void TOutBuffer::SetLineAttr(int line, uint16_t bit) {
  const int h = Height();
  if (line < 0 || (h && line >= h)) return;
  const int l = line + OriginY + LineBase;
  if (l >= count_) SetLineCount(l + 1);
  if (bit < 16) attrs_[l] &= static_cast<uint16_t>(~(bit << 4));
  attrs_[l] |= bit;
}

void TOutBuffer::ClearLineAttr(int line) {
  const int h = Height();
  if (line < 0 || (h && line >= h) || line >= count_) return;
  attrs_[line] = 0;
}

std::string TOutBuffer::GetRawLine(int line) const {
  std::string out = RawLineStart(line);
  out.append(static_cast<size_t>(LineBytes) - lines_[line].size(), ' ');
  return out;
}

std::string TOutBuffer::RawLineStart(int line) const {
  const TPrinterCodes& c = PrinterCodes();
  const uint16_t a = attrs_[line];
  std::string out;
  if (c.Esc && a) {
    auto code = [&](uint8_t b) {
      out += static_cast<char>(c.Esc);
      out += static_cast<char>(b);
    };
    if (a & laW1)
      code(c.W1);
    else if (a & laW2)
      code(c.W2);
    if (a & laH1)
      code(c.H1);
    else if (a & laH2)
      code(c.H2);
    if (a & laColor1)
      code(c.Color1);
    else if (a & laColor2)
      code(c.Color2);
  }
  out += lines_[line];
  return out;
}

std::string TOutBuffer::GetLineText(int line) const {
  int visible = Width();
  if (attrs_[line] & laW2) visible /= 2;
  std::string text = FitLine(RawLineStart(line), visible, true);
  if (line < count_ - 1) return text + "\r\n";
  if (text.empty()) return text;
  const TPrinterCodes& c = PrinterCodes();
  if (c.Esc) {
    for (uint8_t end : {c.EndRoll, c.EndSlip, c.Cut}) {
      const char pair[2] = {static_cast<char>(c.Esc), static_cast<char>(end)};
      if (text.find(std::string_view(pair, 2)) != std::string::npos) return text;
    }
  }
  return text + "\r\n";
}

void TOutBuffer::CopyLines(const TOutBuffer& source, int sourceLine, int targetLine, int count) {
  if (sourceLine < 0 || targetLine < 0) return;
  count = std::min(count, source.count_ - sourceLine);
  if (count <= 0) return;
  if (count_ < targetLine + count) SetLineCount(targetLine + count);
  const size_t columns = static_cast<size_t>(std::min(source.Width(), Width()));
  auto copyOne = [&](int i) {
    const int s = sourceLine + i, t = targetLine + i;
    attrs_[t] = source.attrs_[s];
    lines_[t] = source.lines_[s];
    std::copy_n(source.maps_[s].begin(), columns, maps_[t].begin());
  };
  if (&source == this && targetLine > sourceLine)
    for (int i = count - 1; i >= 0; --i) copyOne(i);
  else
    for (int i = 0; i < count; ++i) copyOne(i);
}

void TOutBuffer::InsertLines(const TOutBuffer& source, int sourceLine, int targetLine, int count) {
  targetLine += LineBase;
  if (sourceLine < 0 || targetLine < 0) return;
  count = std::min(count, source.count_ - sourceLine);
  if (count <= 0) return;
  std::vector<std::string> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(source.lines_[sourceLine + i]);
  std::vector<uint16_t> attrs(source.attrs_.begin() + sourceLine, source.attrs_.begin() + sourceLine + count);
  const int oldCount = count_;
  if (targetLine > oldCount) SetLineCount(targetLine);
  SetLineCount(count_ + count);
  for (int i = count_ - 1; i >= targetLine + count; --i) {
    std::swap(lines_[i], lines_[i - count]);
    std::swap(maps_[i], maps_[i - count]);
    attrs_[i] = attrs_[i - count];
  }
  for (int i = 0; i < count; ++i) {
    BlankLine(targetLine + i);
    attrs_[targetLine + i] = attrs[i];
    WriteAt(0, targetLine + i, bytes[i]);
  }
}

// --- page list

TOutBuffer* TOutBufferList::Add(std::unique_ptr<TOutBuffer> buffer) {
  items_.push_back(std::move(buffer));
  return items_.back().get();
}

std::string TOutBufferList::GetText() const {
  std::string out;
  for (const auto& b : items_)
    for (int i = 0; i < b->LineCount(); ++i) out += b->GetLineText(i);
  return out;
}

void TOutBufferList::SetText(std::string_view text) {
  Clear();
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  TOutBuffer* b = Add(std::make_unique<TOutBuffer>(100, static_cast<int>(lines.size())));
  for (size_t i = 0; i < lines.size(); ++i) b->PutText(0, static_cast<int>(i), lines[i]);
}

// --- printer

TPrinterCaps DefaultPrinterCaps() { return {"Star 600", "Line", 37, 0, 37, 0, 15, 203, 12, 24}; }

TPDPrinter::TPDPrinter() : caps_(DefaultPrinterCaps()), outBufList_(std::make_unique<TOutBufferList>()) {
  left_ = caps_.MinLeft;
  top_ = caps_.MinTop;
  right_ = caps_.MinRight;
  bottom_ = caps_.MinBottom;
}

TPDPrinter::~TPDPrinter() = default;

void TPDPrinter::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TPDPrinter*>(source);
  if (!other) return;
  caps_ = other->caps_;
  left_ = other->left_;
  top_ = other->top_;
  right_ = other->right_;
  bottom_ = other->bottom_;
}

void TPDPrinter::BeginDoc() {
  if (started_) EndDoc();
  auto b = std::make_unique<TOutBuffer>(Width, 1);
  b->Printer = this;
  outBufList_->Add(std::move(b));
  started_ = true;
}

void TPDPrinter::EndDoc() { started_ = false; }

void TPDPrinter::NewPage() {
  if (!started_) return;
  auto b = std::make_unique<TOutBuffer>(Width, 0);
  b->Printer = this;
  outBufList_->Add(std::move(b));
}

void TPDPrinter::Abort() {
  if (!started_) return;
  outBufList_->Clear();
  started_ = false;
}

std::unique_ptr<TPagePicture> TPDPrinter::DrawBuffer(const TOutBuffer&, int) { return nullptr; }

TOutBuffer* TPDPrinter::CurrentBuffer() const { return started_ ? outBufList_->Last() : nullptr; }

int32_t TPDPrinter::PaperWidth() const {
  int32_t w = CheckedAdd<int32_t>(Width, 1);
  w = CheckedMul<int32_t>(w, caps_.CharWidth);
  w = CheckedMul<int32_t>(w, 254);
  return w / 203;
}

VQ_BEGIN_CLASS(TOutBufferList)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPDPrinter)
VQ_PROP(PrntName, &Self::PrntName, &Self::SetPrntName);
VQ_PROP(Name, &Self::Name, &Self::Name);
VQ_PROP(Mode, &Self::Mode, &Self::SetMode);
VQ_PROP(LeftMargin, &Self::LeftMargin, &Self::SetLeftMargin);
VQ_PROP(RightMargin, &Self::RightMargin, &Self::SetRightMargin);
VQ_PROP(TopMargin, &Self::TopMargin, &Self::SetTopMargin);
VQ_PROP(BottomMargin, &Self::BottomMargin, &Self::SetBottomMargin);
VQ_PROP(MainCharset, &Self::MainCharset, &Self::MainCharset);
VQ_PROP(AltCharset, &Self::AltCharset, &Self::AltCharset);
VQ_PROP(AutoCut, &Self::AutoCut, &Self::AutoCut);
VQ_PROP(OutBufList, &Self::OutBufList, nullptr);
VQ_END_CLASS

}  // namespace vq
