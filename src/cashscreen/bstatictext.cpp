#include "cashscreen/bstatictext.h"

#include <algorithm>
#include <cmath>

#include "rtl/scopeguard.h"

namespace vq {

namespace {

std::int32_t MulDiv32(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t p = a * b;
  const std::int64_t q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
  return static_cast<std::int32_t>((p < 0) != (c < 0) ? -q : q);
}

bool IsBreakChar(char c) { return c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';'; }

// The byte length of the UTF-8 character starting at s[i].
size_t CharLength(const std::string& s, size_t i) {
  size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

void tAutoIncrementStringList::Put(int index, const std::string& s) {
  if (index < Count()) {
    TStringList::Put(index, s);
    return;
  }
  BeginUpdate();
  ScopeExit end([this] { EndUpdate(); });
  while (Count() <= index) Add("");
  TStringList::Put(index, s);
}

TGStaticText::TGStaticText(TComponent* owner)
    : TGFontPanel(owner), lines_(std::make_unique<tAutoIncrementStringList>()) {
  lines_->OnChange = [this] { LinesChanged(); };
}

TGStaticText::~TGStaticText() { lines_->OnChange = nullptr; }

void TGStaticText::SetLines(tAutoIncrementStringList* value) {
  if (value) lines_->Assign(*value);
}

void TGStaticText::SetLineHeight(std::int32_t value) {
  lineHeight_ = value;
  Repaint();
}

void TGStaticText::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  LinesChanged();
}

std::int32_t TGStaticText::VisibleLines() const { return lineHeight_ > 0 ? Height() / lineHeight_ : 0; }

std::int32_t TGStaticText::MaxTopLine() const { return std::max(0, lines_->Count() - VisibleLines()); }

bool TGStaticText::ScrollBarShown() const {
  const std::int32_t p = Font()->PixelHeight();
  return GetClientHeight() < (lines_->Count() - 1) * lineHeight_ + p - p / 3;
}

void TGStaticText::ScrollBy(std::int32_t delta) {
  const std::int32_t top = std::max(0, std::min(topLine_ + delta, MaxTopLine()));
  if (top == topLine_) return;
  topLine_ = top;
  Repaint();
  if (OnScroll) OnScroll(this);
  if (OnScrollScript) OnScrollScript(this);
}

void TGStaticText::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  TGFontPanel::ScaleBounds(divY, mulY, divX, mulX);
  lineHeight_ = MulDiv32(lineHeight_, mulY, divY);
}

TVisualComponent* TGStaticText::PressAt(std::int32_t x, std::int32_t y, std::int32_t flags) {
  if (flags & 1) DoMouseDown(x, y);
  return TGFontPanel::PressAt(x, y, flags);
}

bool TGStaticText::HandleKey(std::int32_t& key, bool altHeld) {
  if (lineHeight_ == 0 || altHeld) return false;
  const std::int32_t v = VisibleLines();
  switch (key) {
    case 33:
      ScrollBy(-v);
      return true;
    case 34:
      ScrollBy(v);
      return true;
    case 35:
      ScrollBy(lines_->Count() - v);
      return true;
    case 36:
      ScrollBy(-topLine_);
      return true;
    case 38:
      ScrollBy(-1);
      return true;
    case 40:
      ScrollBy(1);
      return true;
    default:
      return false;
  }
}

void TGStaticText::PaintContent() {
  const TScreenRect client = GetClientRect();
  const std::int32_t count = lines_->Count();
  const std::int32_t textHeight = count * lineHeight_;
  std::int32_t y = client.Top;
  if (verAlign_ == tvCenter) y = client.Top + (client.Height() - textHeight) / 2;
  if (verAlign_ == tvBottom) y = client.Top + client.Height() - textHeight;
  std::int32_t bar = 0;
  if (ScrollBarShown() && count > 0) {
    bar = scrollBarWidth_;
    ClipToRect(Width() - bar, 0, bar, Height());
    ShadeWithColor(ColorValue());
    const std::int32_t thumb = 3 * (Height() / count);
    const std::int32_t range = count - VisibleLines();
    const std::int32_t top = std::max(0, (range > 0 ? MulDiv32(Height(), topLine_, range) : 0) - thumb);
    FillRectClipped(Width() - bar, top, bar, thumb, SchemeColorValue(108));
  }
  ClipToClientRect();
  for (std::int32_t i = topLine_; i < count && y < client.Bottom; ++i, y += lineHeight_)
    DrawTextAligned(*Font(), client.Left, y, client.Width() - bar, lineHeight_, horAlign_, verAlign_,
                    lines_->Strings(i));
}

void TGStaticText::DoMouseDown(std::int32_t x, std::int32_t y) {
  TGFontPanel::DoMouseDown(x, y);
  pressed_ = true;
  pressedX_ = x;
  pressedY_ = y;
  pressedOffset_ = topLine_ * lineHeight_;
}

void TGStaticText::DoMouseMove(std::int32_t x, std::int32_t y) { DragScroll(x, y); }

void TGStaticText::DoMouseUp(std::int32_t x, std::int32_t y) {
  if (pressed_ && std::abs(y - pressedY_) < 5) DragScroll(x, y);
  pressed_ = false;
  TGFontPanel::DoMouseUp(x, y);
}

void TGStaticText::DoMouseLeave(std::int32_t x, std::int32_t y) {
  if (pressed_) DoMouseMove(x, std::clamp(y, 0, std::max(0, Height() - 1)));
  pressed_ = false;
}

void TGStaticText::DragScroll(std::int32_t x, std::int32_t y) {
  if (lineHeight_ == 0 || lines_->Count() * lineHeight_ < Height()) return;
  std::int32_t target;
  if (pressed_ && pressedX_ > Width() - scrollBarWidth_) {
    // The bar maps the panel's height onto the scroll range.
    target = MulDiv32(lines_->Count() - VisibleLines(), y, Height());
  } else if (pressed_) {
    // The text follows the finger.
    target = std::min(std::max(0, pressedY_ + pressedOffset_ - y) / lineHeight_, MaxTopLine());
  } else {
    return;
  }
  ScrollBy(target - topLine_);
}

void TGStaticText::LinesChanged() {
  if (wordWrap_) {
    Wrap(Width());
    if (ScrollBarShown()) Wrap(Width() - scrollBarWidth_);
  }
  Repaint();
}

void TGStaticText::Wrap(std::int32_t width) {
  std::vector<std::string> out;
  TScreenCanvas& canvas = Canvas();
  auto fits = [&](const std::string& s) { return canvas.TextExtent(*Font(), s).Width <= width; };
  for (int i = 0; i < lines_->Count(); ++i) {
    const std::string line = lines_->Strings(i);
    // Words end after a break character, which stays with them.
    std::vector<std::string> words;
    std::string word;
    for (size_t at = 0; at < line.size();) {
      const size_t n = CharLength(line, at);
      word.append(line, at, n);
      if (n == 1 && IsBreakChar(line[at])) words.push_back(std::exchange(word, {}));
      at += n;
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) {
      out.emplace_back();
      continue;
    }
    std::string piece;
    for (size_t w = 0; w < words.size();) {
      if (fits(piece + words[w])) {
        piece += words[w++];
        continue;
      }
      if (!piece.empty()) {
        out.push_back(std::exchange(piece, {}));
        continue;
      }
      // Not even the first word fits: the longest prefix that does, at least
      // one character, so a panel narrower than a character still progresses.
      std::string& rest = words[w];
      size_t cut = CharLength(rest, 0);
      while (cut < rest.size() && fits(rest.substr(0, cut + CharLength(rest, cut)))) cut += CharLength(rest, cut);
      out.push_back(rest.substr(0, cut));
      rest.erase(0, cut);
      if (rest.empty()) ++w;
    }
    if (!piece.empty()) out.push_back(piece);
  }
  auto onChange = std::exchange(lines_->OnChange, nullptr);
  ScopeExit restore([&] { lines_->OnChange = std::move(onChange); });
  lines_->BeginUpdate();
  lines_->Clear();
  for (const std::string& s : out) lines_->Add(s);
  lines_->EndUpdate();
}

VQ_BEGIN_CLASS(tAutoIncrementStringList)
VQ_END_CLASS

VQ_BEGIN_CLASS(TGStaticText)
VQ_PROP(Lines, &TGStaticText::Lines, &TGStaticText::SetLines);
VQ_PROP(LineHeight, &TGStaticText::LineHeight, &TGStaticText::SetLineHeight);
VQ_PROP(ScrollBarWidth, &TGStaticText::ScrollBarWidth, &TGStaticText::SetScrollBarWidth).Default(12);
VQ_PROP(HorAlign, &TGStaticText::HorAlign, &TGStaticText::SetHorAlign).Default(thLeft);
VQ_PROP(VerAlign, &TGStaticText::VerAlign, &TGStaticText::SetVerAlign).Default(tvTop);
VQ_PROP(PanelStyle, &TGStaticText::PanelStyle, &TGStaticText::SetPanelStyle);
VQ_PROP(OnTradeObject, &TGStaticText::OnTradeObject, &TGStaticText::OnTradeObject);
VQ_PROP(OnTradeObjectScript, &TGStaticText::OnTradeObjectScript, &TGStaticText::OnTradeObjectScript);
VQ_PROP(WordWrap, &TGStaticText::WordWrap, &TGStaticText::SetWordWrap).Default(false);
VQ_PROP(OnScroll, &TGStaticText::OnScroll, &TGStaticText::OnScroll);
VQ_PROP(OnScrollScript, &TGStaticText::OnScrollScript, &TGStaticText::OnScrollScript);
VQ_END_CLASS

}  // namespace vq
