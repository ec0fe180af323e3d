// The text printer of the layout engine: the printer control-code table read
// from "escape.dat"/"escape.txt", in-band control sequences and the helpers
// that count visible characters around them, the character-cell page buffer
// TOutBuffer, the page list and the base printer TPDPrinter. Buffers hold
// device bytes (one byte, one column); everything here runs on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"

namespace vq {

// --- printer control codes

// The process-wide control bytes; all 0 until a code table is loaded.
struct TPrinterCodes {
  uint8_t Esc = 0;
  uint8_t ParamThreshold = 0;
  uint8_t ParamTerminator = 0;
  uint8_t W1 = 0, W2 = 0, H1 = 0, H2 = 0, Color1 = 0, Color2 = 0, Cut = 0, Drawer = 0, Beep = 0, DrawerNum = 0,
          MainLang = 0, AltLang = 0, EndRoll = 0, EndSlip = 0, BoldOn = 0, BoldOff = 0;
};
const TPrinterCodes& PrinterCodes();

// The folder searched for the code table; defaults to the working folder.
std::string& PrinterCodesFolder();
// Loads "escape.dat", else "escape.txt", from PrinterCodesFolder(); with
// neither the table stays empty. Raises EConvertError (naming the file) when
// a named code's value is not an integer. Called once at program start.
void LoadPrinterCodes();
// Loads the table from text lines (tests and tools); `source` names them in errors.
void LoadPrinterCodesFromText(std::string_view text, std::string_view source);
// Back to no table: no tags, no prefixes, no escape byte.
void ClearPrinterCodes();
// The command names of the table's lines, in table order (the designer offers them).
std::vector<std::string> PrinterCodeNames();

// The code text for a name ("DrawerNum 1": code byte and parameter when the
// code takes one); empty when unknown.
std::string GetCodeValue(std::string_view name);
// The first byte of GetCodeValue, or a space.
char GetCodeChar(std::string_view name);
// "<" + a known code name + ">".
bool IsCodeTag(std::string_view text);
// The output text of a tag's inside: the control sequence, or the tag itself
// when the name is unknown.
std::string TagToCodes(std::string_view inside);

// The control sequences (with parameters) within the first `limit` bytes.
std::string ExtractCodes(std::string_view text, size_t limit);
// Removes and returns the head of `text` holding at most `count` visible
// characters; with `wordWrap` the cut falls at a break character.
std::string CutVisible(std::string& text, int count, bool wordWrap);
// The first `count` visible characters (trailing spaces trimmed with `trim`)
// followed by the control sequences of the rest.
std::string FitLine(std::string_view text, int count, bool trim);

// --- page buffers

constexpr int LineBytes = 4048;

// Line attribute bits; the high nibble is the single-size variant.
enum : uint16_t {
  laW2 = 0x01,
  laH2 = 0x02,
  laColor2 = 0x04,
  laW1 = 0x10,
  laH1 = 0x20,
  laColor1 = 0x40,
};

class TPDPrinter;

// One page of fixed 4048-byte lines with a column map per line.
class TOutBuffer {
 public:
  // A growable buffer of `width` columns (0: 4048) and `lines` blank lines.
  TOutBuffer(int width, int lines);

  void Clear();
  int LineCount() const { return count_; }
  void SetLineCount(int n);
  int Width() const { return width_ ? width_ : LineBytes; }
  // 0: unbounded while growable, else the line count.
  int Height() const;
  void GetSize(int& width, int& height) const;
  bool Growable = true;
  int OriginX = 0;
  int OriginY = 0;
  // Rows of a continued document start here: added to the rows that placing
  // text, rectangles, attributes and inserted lines use; Clear resets it.
  int LineBase = 0;
  TPDPrinter* Printer = nullptr;
  void SetHeight(int height) { height_ = height; }

  void PutText(int x, int y, std::string_view text);
  void FillRect(int x, int y, int width, int height, char ch);
  void SetLineAttr(int line, uint16_t bit);
  void ClearLineAttr(int line);
  uint16_t LineAttr(int line) const { return attrs_[line]; }
  // The attribute prefix followed by the line's 4048 bytes.
  std::string GetRawLine(int line) const;
  // The printable text of a line with its CR LF.
  std::string GetLineText(int line) const;
  // The byte position of a column (tests and the page image).
  int ColumnPos(int line, int column) const { return maps_[line][column]; }
  // GetRawLine without the trailing spaces: what drawing and printing read.
  std::string RawLineStart(int line) const;

  void CopyLines(const TOutBuffer& source, int sourceLine, int targetLine, int count);
  void InsertLines(const TOutBuffer& source, int sourceLine, int targetLine, int count);

 private:
  void WriteAt(int column, int line, std::string_view text);
  void BlankLine(int line);

  int width_ = 0;
  int height_ = 0;
  int count_ = 0;
  // The written start of each line; the rest of its 4048 bytes are spaces,
  // kept implicit so that a page of short lines stays small.
  std::vector<std::string> lines_;
  std::vector<std::vector<int32_t>> maps_;
  std::vector<uint16_t> attrs_;
};

// The pages of one printed report, owned.
class TOutBufferList : public TObject {
  VQ_OBJECT(TOutBufferList, TObject)

 public:
  TOutBufferList() = default;
  int Count() const { return static_cast<int>(items_.size()); }
  TOutBuffer* Items(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
  TOutBuffer* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  TOutBuffer* Add(std::unique_ptr<TOutBuffer> buffer);
  void Clear() { items_.clear(); }
  // Frees the page at i.
  void Remove(int i) { items_.erase(items_.begin() + i); }
  std::string GetText() const;
  // One page of width 100, one line per line of the text.
  void SetText(std::string_view text);

 private:
  std::vector<std::unique_ptr<TOutBuffer>> items_;
};

// What a printer draws a page into; the Qt part derives the real pictures.
class TPagePicture {
 public:
  virtual ~TPagePicture() = default;
};

struct TPrinterCaps {
  std::string PrntName;
  std::string Mode;
  int32_t MinLeft = 0, MinTop = 0, MinRight = 0, MinBottom = 0;
  int32_t Reserved = 0;
  int32_t Resolution = 0;
  int32_t CharWidth = 0;
  int32_t CharHeight = 0;
};
// "Star 600", "Line", 37, 0, 37, 0, 15, 203, 12, 24.
TPrinterCaps DefaultPrinterCaps();

// The text printer of a report: pages into OutBufList.
class TPDPrinter : public TPersistent {
  VQ_OBJECT(TPDPrinter, TPersistent)

 public:
  TPDPrinter();
  ~TPDPrinter() override;

  void Assign(TPersistent* source) override;

  virtual void BeginDoc();
  virtual void EndDoc();
  virtual void NewPage();
  virtual void Abort();
  // A picture of one page at `scale` percent; the text printer draws none.
  virtual std::unique_ptr<TPagePicture> DrawBuffer(const TOutBuffer& buffer, int scale);

  TOutBuffer* CurrentBuffer() const;
  // Tenths of a millimetre; raises EIntOverflow past 32 bits.
  int32_t PaperWidth() const;
  bool Started() const { return started_; }
  TOutBufferList* OutBufList() const { return outBufList_.get(); }
  const TPrinterCaps& Caps() const { return caps_; }

  const std::string& PrntName() const { return caps_.PrntName; }
  void SetPrntName(std::string v) { caps_.PrntName = std::move(v); }
  const std::string& Mode() const { return caps_.Mode; }
  void SetMode(std::string v) { caps_.Mode = std::move(v); }
  // The margin setters keep at least the capabilities' minimum.
  int32_t LeftMargin() const { return left_; }
  void SetLeftMargin(int32_t v) { left_ = std::max(v, caps_.MinLeft); }
  int32_t TopMargin() const { return top_; }
  void SetTopMargin(int32_t v) { top_ = std::max(v, caps_.MinTop); }
  int32_t RightMargin() const { return right_; }
  void SetRightMargin(int32_t v) { right_ = std::max(v, caps_.MinRight); }
  int32_t BottomMargin() const { return bottom_; }
  void SetBottomMargin(int32_t v) { bottom_ = std::max(v, caps_.MinBottom); }

  std::string Name;
  int32_t MainCharset = 1;
  int32_t AltCharset = 1;
  bool AutoCut = false;
  // Characters per line; the report sets it.
  int Width = 40;
  std::string FontName;

 private:
  TPrinterCaps caps_;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  bool started_ = false;
  std::unique_ptr<TOutBufferList> outBufList_;
};

}  // namespace vq
