#include "cashscreen/reppanel.h"

#include <algorithm>
#include <cstdlib>

#include "cashscreen/progressbar.h"
#include "cashscreen/qrcodepanel.h"
#include "cashscreen/vkeys.h"
#include "core/text/utf8.h"
#include "kernel/taskkernel.h"
#include "print/pdprnt.h"

namespace vq {

namespace {
constexpr std::int32_t kRed = 0x0000FF;
// Codes from here on start a block that is not shown.
constexpr std::uint8_t kFirstSkippedCode = 80;
}  // namespace

// --- TPrinterPanel

TPrinterPanel::TPrinterPanel(TComponent* owner) : TGFontPanel(owner) {}

TPrinterPanel::~TPrinterPanel() = default;

void TPrinterPanel::SetPrinter(TPDPrinter* printer) {
  printer_ = printer;
  Repaint();
}

void TPrinterPanel::SetBuffer(TOutBuffer* buffer) {
  buffer_ = buffer;
  firstLine_ = 0;
  Measure();
  Repaint();
}

void TPrinterPanel::Measure() {
  const TScreenSize size = Canvas().TextExtent(*Font(), "H");
  charWidth_ = size.Width;
  lineHeight_ = size.Height;
}

void TPrinterPanel::PaintFrame() {
  TGFontPanel::PaintFrame();
  FillRectPlain(0, 0, Width(), Height(), ColorValue());
  // The fill covered the border: draw it again.
  TGFontPanel::PaintFrame();
}

void TPrinterPanel::DrawRun(std::string& run, int charset, std::int32_t& x, std::int32_t y, bool bold, TGFont& font) {
  if (run.empty()) return;
  const std::string text = AnsiCharsetToUtf8(run, charset);
  font.SetBold(bold);
  const std::int32_t b = BorderWidth();
  DrawTextAligned(font, x, y, GetClientWidth() - 2 * b, lineHeight_, horAlign_, verAlign_, text);
  runs_.push_back({text, x, y, bold, font.ColorValue()});
  x += static_cast<std::int32_t>(run.size()) * charWidth_;
  run.clear();
}

void TPrinterPanel::PaintContent() {
  runs_.clear();
  if (!printer_ || !buffer_ || buffer_->LineCount() == 0) return;
  const TPrinterCodes& codes = PrinterCodes();
  TGFont font;
  font.AssignFont(*Font());
  const std::int32_t b = BorderWidth();
  std::int32_t x = b, y = b;
  Measure();
  widthMode_ = heightMode_ = 1;
  bool bold = false, stop = false;
  const auto esc = static_cast<char>(codes.Esc);
  for (int line = firstLine_; line < buffer_->LineCount(); ++line) {
    std::string text = buffer_->RawLineStart(line);
    // The page's blank columns behind the text draw nothing.
    text.erase(text.find_last_not_of(' ') + 1);
    const struct {
      std::uint8_t Code;
      int* Mode;
      int Value;
    } sizes[] = {{codes.W2, &widthMode_, 2},
                 {codes.W1, &widthMode_, 1},
                 {codes.H2, &heightMode_, 2},
                 {codes.H1, &heightMode_, 1}};
    for (const auto& s : sizes) {
      if (codes.Esc == 0 || s.Code == 0) continue;
      const std::string sequence{esc, static_cast<char>(s.Code)};
      const std::size_t at = text.find(sequence);
      if (at == std::string::npos) continue;
      *s.Mode = s.Value;
      if (at == 0) text.erase(0, sequence.size());
    }
    int charset = printer_->MainCharset;
    std::string run;
    bool skipping = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char ch = text[i];
      if (codes.Esc == 0 || ch != esc) {
        if (!skipping) run += ch;
        continue;
      }
      if (skipping) {
        skipping = false;
        continue;
      }
      DrawRun(run, charset, x, y, bold || widthMode_ == 2 || heightMode_ == 2, font);
      if (i + 1 >= text.size()) break;
      const auto code = static_cast<std::uint8_t>(text[++i]);
      if (code >= kFirstSkippedCode) {
        skipping = true;
      } else if (code == 0) {
        // An unset code of the table matches nothing.
      } else if (code == codes.AltLang) {
        charset = printer_->AltCharset;
        font.SetCharSet(static_cast<std::uint8_t>(charset));
      } else if (code == codes.MainLang) {
        charset = printer_->MainCharset;
        font.SetCharSet(static_cast<std::uint8_t>(charset));
      } else if (code == codes.Color2) {
        font.SetColor(screen::TColor(kRed));
      } else if (code == codes.Color1) {
        font.SetColor(screen::TColor(Font()->ColorValue()));
      } else if (code == codes.BoldOn) {
        bold = true;
      } else if (code == codes.BoldOff) {
        bold = false;
      } else if (code == codes.Cut || code == codes.EndRoll || code == codes.EndSlip) {
        stop = true;
      }
    }
    DrawRun(run, charset, x, y, bold || widthMode_ == 2 || heightMode_ == 2, font);
    if (stop) break;
    y += lineHeight_ * heightMode_;
    if (y > Height()) break;
    x = b;
  }
}

void TPrinterPanel::ScrollTo(std::int32_t y) {
  if (lineHeight_ == 0 || !buffer_) return;
  std::int32_t first = std::max(0, pressOffset_ + pressY_ - y) / lineHeight_;
  first = std::min(first, std::max(0, buffer_->LineCount() - Height() / lineHeight_));
  if (first == firstLine_) return;
  firstLine_ = first;
  Repaint();
  if (OnFirstLineChanged) OnFirstLineChanged(this);
}

void TPrinterPanel::DoMouseDown(std::int32_t x, std::int32_t y) {
  TGFontPanel::DoMouseDown(x, y);
  pressY_ = y;
  pressOffset_ = firstLine_ * lineHeight_;
}

void TPrinterPanel::DoMouseMove(std::int32_t, std::int32_t y) {
  if (pressY_ != 0) ScrollTo(y);
}

void TPrinterPanel::DoMouseUp(std::int32_t, std::int32_t y) {
  if (pressY_ != 0 && std::abs(y - pressY_) <= 4) ScrollTo(y);
  pressY_ = 0;
}

void TPrinterPanel::DoMouseLeave(std::int32_t, std::int32_t y) {
  if (pressY_ == 0) return;
  ScrollTo(std::clamp(y, 0, Height() - 1));
  pressY_ = 0;
}

bool TPrinterPanel::HandleKey(std::int32_t& key, bool altHeld) {
  if (TGFontPanel::HandleKey(key, altHeld)) return true;
  if (altHeld) return false;
  std::int32_t operation = 0;
  switch (key) {
    case kVKPageUp:
      operation = kPrinterPageUp;
      break;
    case kVKPageDown:
      operation = kPrinterPageDown;
      break;
    case kVKUp:
      operation = kPrinterLineUp;
      break;
    case kVKDown:
      operation = kPrinterLineDown;
      break;
    default:
      return false;
  }
  if (TScreenHost* host = Host()) host->PostMessage(this, TScreenMessage{.Msg = BCM_OPERATION, .WParam = operation});
  key = 0;
  return true;
}

// --- TReportPanel

TReportPanel::TReportPanel(TComponent* owner) : TPrinterPanel(owner) {}

TReportPanel::~TReportPanel() {
  if (task_ != 0) TerminateEx(task_);
}

void TReportPanel::Changed() {
  if (OnChange) OnChange(this);
  if (task_ != 0) SendSignal(task_, kChangedSignal, 0, 0);
}

void TReportPanel::SetPanelEnabled(bool value) {
  SetEnabled(value);
  Changed();
}

void TReportPanel::SetInterval(std::uint32_t value) {
  interval_ = value;
  Changed();
}

void TReportPanel::SetDocID(TLinkToDocument value) {
  docId_ = value;
  Changed();
}

void TReportPanel::SetMaketParams(const std::string& value) {
  maketParams_ = value;
  Changed();
}

void TReportPanel::SetCubeParams(const std::string& value) {
  cubeParams_ = value;
  Changed();
}

VQ_BEGIN_CLASS(TPrinterPanel)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReportPanel)
VQ_PROP(Enabled, &Self::PanelEnabled, &Self::SetPanelEnabled).Default(true);
VQ_PROP(Interval, &Self::Interval, &Self::SetInterval).Default(1000);
VQ_PROP(DocID, &Self::DocID, &Self::SetDocID);
VQ_PROP(MaketParams, &Self::MaketParams, &Self::SetMaketParams);
VQ_PROP(Params, &Self::MaketParams, &Self::SetMaketParams).Stored(false);
VQ_PROP(CubeParams, &Self::CubeParams, &Self::SetCubeParams);
VQ_PROP(OnChange, &Self::OnChange, &Self::OnChange);
VQ_END_CLASS

void RegisterReportPanelClasses() {
  RegisterClass(TGProgressBar::StaticClass());
  RegisterClass(TReportPanel::StaticClass());
  RegisterClass(TQRCodePanel::StaticClass());
}

}  // namespace vq
