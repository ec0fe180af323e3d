#include "checkview/checkfmt.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QImage>

#include "cashscreen/bitmaps.h"
#include "check/checkitem.h"
#include "core/system/notifications.h"
#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/visualitems.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/variant.h"

namespace vq {

namespace {

struct TFormatGlobals {
  TLineKinds Kinds;
  bool DataMode = true;
  TVwColors Current;
  std::string PicturesFolder;
};

TFormatGlobals& Globals() {
  static TFormatGlobals g;
  return g;
}

void SetLines(TLineKinds& k, std::initializer_list<std::pair<const char*, const char*>> lines) {
  int no = 1;
  for (const auto& [name, caption] : lines) {
    k.Names[no] = name;
    k.Captions[no] = caption;
    ++no;
  }
  k.HighLine = no - 1;
}

void FillReceiptKinds(TLineKinds& k) {
  SetLines(k, {{"ltEmptyLine", "Empty line"},
               {"ltSession", "Block"},
               {"ltDish", "Dish"},
               {"ltPortion", "Portion"},
               {"ltPricedModiCont", "Priced modifier"},
               {"ltFreeModiCont", "Free modifier"},
               {"ltDiscountCont", "Discount"},
               {"ltConsumCont", "Consummator"},
               {"ltVoid", "Void"},
               {"ltPostLine", "Post line"},
               {"ltSessionDiscount", "Order discount"},
               {"ltSeatDiscount", "Seat discount"},
               {"", ""},
               {"ltCashPay", "Cash"},
               {"ltCardPay", "Pay card"},
               {"ltHotelPay", "Hotel card"},
               {"ltCrCardPay", "Credit card"},
               {"ltCheck", "Receipt"},
               {"ltCheckCurrLine", "Receipt currency"},
               {"", ""},
               {"ltCaption", "Caption"},
               {"ltTransferSession", "Block (Transfered)"},
               {"cltComboComp", "Combo component"},
               {"cltMenuGroup", "Menu Group"},
               {"cltDefModiCont", "Default modifier"},
               {"cltDefComboComp", "Default component"},
               {"cltPurchaseDish", "Repurchase dish"},
               {"cltOrder", "Order"}});
  for (int n : {5, 6, 7, 8, 9, 25}) k.CycleLines.set(static_cast<size_t>(n));
}

// Lines 4 + 2N and 5 + 2N are a reservation and a paid one spanning N hours.
void FillReservationChartKinds(TLineKinds& k) {
  SetLines(k, {{"rcltEmptyLine", "Empty line"},
               {"rcltCaption", "Caption"},
               {"rcltChartLine", "Reserve item"},
               {"rcltTable", "Table"},
               {"rcltVacant", "Vacant"},
               {"rcltReserveCont", "Reserve"},
               {"rcltPaidCont", "Paid Reserve"}});
  for (int n = 2; n <= 15; ++n) {
    k.Names[static_cast<size_t>(4 + 2 * n)] = "rcltReserveCont" + std::to_string(n);
    k.Captions[static_cast<size_t>(4 + 2 * n)] = "Reserve " + std::to_string(n);
    k.Names[static_cast<size_t>(5 + 2 * n)] = "rcltPaidCont" + std::to_string(n);
    k.Captions[static_cast<size_t>(5 + 2 * n)] = "Paid Reserve " + std::to_string(n);
  }
  k.HighLine = 35;
  k.Names[0] = "rcltNone";
  k.Captions[0] = "None";
  for (int n = 4; n <= 35; ++n) k.CycleLines.set(static_cast<size_t>(n));
}

}  // namespace

TLineKinds& LineKinds() { return Globals().Kinds; }

void FillLineKinds(std::int32_t FormatKey) {
  TLineKinds& k = LineKinds();
  k = TLineKinds();
  auto none = [&k](const char* name) {
    k.Names[0] = name;
    k.Captions[0] = "None";
  };
  switch (FormatKey) {
    case 7:
    case 40:
      FillReceiptKinds(k);
      break;
    case 13:
    case 21:
    case 25:
    case 66:
      SetLines(k, {{"ltOrdBtn", "Order Button"}, {"ltDeliveryBtn", "Delivery Button"}});
      break;
    case 22:
      SetLines(k, {{"ltCheck", "Receipt"}, {"ltCurrLine", "Receipt currency"}});
      k.CycleLines.set(2);
      break;
    case 23:
    case 24:
      SetLines(k, {{"ltPayBtn", "Pay button"}});
      break;
    case 54:
      SetLines(k, {{"ltEmpty", "Empty line"}, {"ltDish", "Dish"}, {"ltPortion", "Portion"}, {"ltAbsent", "Absent"}});
      break;
    case 59:
    case 60:
      SetLines(k, {{"ltRatedDevice", "Rated Device"}});
      break;
    case 71:
      SetLines(k, {{"ltNotExpired", "Not Expired"},
                   {"ltExpired1", "Expired 1"},
                   {"ltExpired2", "Expired 2"},
                   {"ltDone", "Done"}});
      break;
    case 74:
      SetLines(k, {{"ltEmptyLine", "Empty line"}, {"ltGoods", "Goods"}});
      break;
    case 75:
    case 86:
      SetLines(k, {{"ltActiveReserves", "Active reserves"},
                   {"ltTodayReserves", "Today reserves"},
                   {"ltFutureReserves", "Future reserves"}});
      break;
    case 77:
      SetLines(k, {{"ltShelter", "Shelter"},
                   {"ltIdent", "Identifier"},
                   {"ltIdentGroup", "Identifier Group"},
                   {"ltCouponGroup", "Coupon Group"},
                   {"ltDishSumm", "Dish Discount Value"},
                   {"ltDishPercent", "Dish Discount Percent"},
                   {"ltDishPrice", "Dish New Price"}});
      break;
    case 91:
      SetLines(k, {{"ltReserv", "Reservation"}});
      break;
    case 92:
      SetLines(k, {{"miltDish", "Dish"}, {"miltDishWithRest", "Dish with rest"}});
      none("miltNone");
      return;
    case 93:
      SetLines(k, {{"aplAwardPenalty", "Awards / Penalties"}});
      none("aplNone");
      return;
    case 99:
      SetLines(k, {{"nplWaiterMessage", "Waiter message"}});
      none("nplNone");
      return;
    case 101:
      FillReservationChartKinds(k);
      return;
    default:
      // No table: the record stays cleared.
      return;
  }
  none("ltNone");
}

bool DataMode() { return Globals().DataMode; }
void SetDataMode(bool value) { Globals().DataMode = value; }
TVwColors& CurrentColors() { return Globals().Current; }
const std::string& PicturesFolder() { return Globals().PicturesFolder; }
void SetPicturesFolder(const std::string& folder) { Globals().PicturesFolder = folder; }

TColor WashOutPixel(TColor rgb) {
  if ((rgb & 0xFFFFFF) == 0xFFFFFF || (rgb & 0xFFFFFF) == 0xFF00FF) return rgb;
  TColor out = 0;
  for (int shift : {0, 8, 16}) {
    const int v = static_cast<int>((rgb >> shift) & 0xFF);
    const int washed = static_cast<int>(std::lround(v * (1.0 - 200.0 / 255.0) + 200.0));
    out |= static_cast<TColor>(std::min(washed, 255)) << shift;
  }
  return out;
}

namespace {

// Replaces every occurrence of needle (ignoring case) in text.
std::string ReplaceNoCase(const std::string& text, const std::string& needle, const std::string& with) {
  if (needle.empty()) return text;
  const std::string lowText = LowerCase(text), lowNeedle = LowerCase(needle);
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = lowText.find(lowNeedle, at)) != std::string::npos; at = hit + needle.size())
    out.append(text, at, hit - at).append(with);
  return out.append(text, at, std::string::npos);
}

// A value that would steer a picture path out of its folder.
bool UnsafePathPart(const std::string& value) {
  return value.find('/') != std::string::npos || value.find('\\') != std::string::npos ||
         value.find("..") != std::string::npos || value.find('\0') != std::string::npos;
}

std::int32_t SideWidth(const TxFormat& f, TBorderType side) {
  return f.BorderType().Contains(side) ? f.BorderWidth() : 0;
}

TDrawItem* AsDrawItem(TObject* item) { return ObjectAs<TDrawItem>(item); }

bool IsOrdinal(const TPropInfo* prop) { return prop && (IsOrdKind(prop->Kind) || prop->Kind == tkInt64); }

std::int64_t ReadOrdinal(TObject* item, const TPropInfo* prop) {
  return prop->Kind == tkInt64 ? GetInt64Prop(item, prop) : GetOrdProp(item, prop);
}

// The template with placeholders replaced; unsafe is set when a substituted
// value could steer a path.
void ExpandTemplate(TxFormat& f, const std::string& tmpl, std::string& text, bool* unsafe) {
  text.clear();
  TObject* item = f.GetCheckItem();
  IVwItem* vw = f.LineVwItem();
  if (!item || !vw) return;
  if (tmpl.find('[') == std::string::npos && vw->GetPropInfo(item, tmpl, tkProperties)) {
    // The whole template is one field: its text, as "[" + template + "]" would expand.
    f.GetFieldText(tmpl, text);
    if (unsafe && UnsafePathPart(text)) *unsafe = true;
    return;
  }
  std::string work = tmpl;
  text = work;
  for (;;) {
    const std::string name = StrBetween("[", "]", work);
    if (name.empty()) break;
    const std::string placeholder = "[" + name + "]";
    if (vw->GetPropInfo(item, name, tkProperties)) {
      std::string value;
      f.GetFieldText(name, value);
      if (unsafe && UnsafePathPart(value)) *unsafe = true;
      text = ReplaceNoCase(text, placeholder, value);
    }
    work = ReplaceNoCase(work, placeholder, "");
  }
}

}  // namespace

// --- TxFormat

TxFormat::TxFormat(TComponent* owner) : TBasePanel(owner) {
  SetEnabled(true);
  SetColor(GetDefaultColor());
}

TxFormat::~TxFormat() {
  if (container_) {
    auto& list = container_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TxFormat::SetBorderType(TBorderTypes value) {
  borderType_ = value;
  Repaint();
}

void TxFormat::SetContainer(TFormatContainer* container) {
  container_ = container;
  if (container &&
      std::find(container->children_.begin(), container->children_.end(), this) == container->children_.end())
    container->children_.push_back(this);
}

TFormatContainer* TxFormat::ContainerNow() const {
  // An element placed by setting its parent joins its container on first use.
  if (container_ != Parent())
    if (auto* parent = ObjectAs<TFormatContainer>(Parent())) parent->SyncChildren();
  return container_;
}

TLineFormat* TxFormat::GetLineFormat() const {
  TFormatContainer* c = ContainerNow();
  return c ? c->GetLineFormat() : nullptr;
}
TObject* TxFormat::GetCheckItem() const {
  TFormatContainer* c = ContainerNow();
  return c ? c->GetCheckItem() : nullptr;
}
void TxFormat::SetCheckItem(TObject* Item) {
  if (TFormatContainer* c = ContainerNow()) c->SetCheckItem(Item);
}

IVwItem* TxFormat::LineVwItem() const {
  TLineFormat* line = GetLineFormat();
  return line ? line->VwItem() : nullptr;
}

const TPropInfo* TxFormat::ItemProp(const std::string& Name, TTypeKinds kinds) const {
  TObject* item = GetCheckItem();
  IVwItem* vw = LineVwItem();
  return item && vw && !Name.empty() ? vw->GetPropInfo(item, Name, kinds) : nullptr;
}

void TxFormat::GetFieldText(const std::string& FieldName, std::string& Text) {
  Text.clear();
  TObject* item = GetCheckItem();
  if (IVwItem* vw = LineVwItem(); vw && item) vw->GetFieldValue(item, FieldName, Text);
}

void TxFormat::ScaleBounds(int divY, int mulY, int divX, int mulX) {
  auto md = [](std::int32_t v, int mul, int div) {
    return div == 0 ? v : static_cast<std::int32_t>(static_cast<std::int64_t>(v) * mul / div);
  };
  SetBounds(md(Left(), mulX, divX), md(Top(), mulY, divY), md(Width(), mulX, divX), md(Height(), mulY, divY));
}

void TxFormat::ExpandFieldTemplate(const std::string& Template, std::string& Text) {
  ExpandTemplate(*this, Template, Text, nullptr);
}

void TxFormat::PaintBordersAt(TVisualComponent* Canvas, std::int32_t x, std::int32_t y, std::int32_t w,
                              std::int32_t h) {
  const std::int32_t bw = BorderWidth();
  if (bw <= 0) return;
  const std::int32_t colour = CurrentColors().FontColor;
  if (borderType_.Contains(btLeft)) Canvas->FillRectClipped(x, y, bw, h, colour);
  if (borderType_.Contains(btRight)) Canvas->FillRectClipped(x + w - bw, y, bw, h, colour);
  if (borderType_.Contains(btTop)) Canvas->FillRectClipped(x, y, w, bw, colour);
  if (borderType_.Contains(btBottom)) Canvas->FillRectClipped(x, y + h - bw, w, bw, colour);
}

void TxFormat::PaintBorders(TVisualComponent* Canvas, bool, std::int32_t Left, std::int32_t Top) {
  PaintBordersAt(Canvas, Left + this->Left(), Top + this->Top(), Width(), Height());
}

bool TxFormat::FadeIfDisabled() const {
  if (!Enabled()) return true;
  if (TLineFormat* line = GetLineFormat(); line && !line->Enabled()) return true;
  return ContainerNow() && !ContainerNow()->Enabled();
}

namespace {

// The designer's colour of an element, washed out when it or its line is disabled.
std::int32_t DesignColour(const TxFormat& f, std::int32_t colour) {
  return f.FadeIfDisabled() ? static_cast<std::int32_t>(WashOutPixel(ResolveColor(colour))) : colour;
}

bool DesignerLineShown(const TxFormat& f) {
  TLineFormat* line = f.GetLineFormat();
  return !line || line->Visible();
}

}  // namespace

void TxFormat::PaintContent() {
  if (!DesignerLineShown(*this)) return;
  TLineFormat* line = GetLineFormat();
  const std::int32_t back = line && line->WoScheme() ? ColorValue() : GetDefaultColor();
  FillRectClipped(0, 0, Width(), Height(), DesignColour(*this, back));
  const std::int32_t bw = BorderWidth();
  const std::int32_t black = DesignColour(*this, 0);
  if (bw > 0) {
    if (borderType_.Contains(btLeft)) FillRectClipped(0, 0, bw, Height(), black);
    if (borderType_.Contains(btRight)) FillRectClipped(Width() - bw, 0, bw, Height(), black);
    if (borderType_.Contains(btTop)) FillRectClipped(0, 0, Width(), bw, black);
    if (borderType_.Contains(btBottom)) FillRectClipped(0, Height() - bw, Width(), bw, black);
  }
}

// --- TFieldFormat

TFieldFormat::TFieldFormat(TComponent* owner) : TxFormat(owner), font_(std::make_unique<TGFont>(this)) {
  SetColor(GetDefaultColor());
}

std::int32_t TFieldFormat::GetDefaultColor() const { return woScheme_ ? ColorValue() : 0xFFFFFF; }

void TFieldFormat::SetFont(TGFont* value) {
  if (value) font_->AssignFont(*value);
  Repaint();
}
void TFieldFormat::SetHorAlign(TextHorAlign value) {
  horAlign_ = value;
  Repaint();
}
void TFieldFormat::SetVerAlign(TextVerAlign value) {
  verAlign_ = value;
  Repaint();
}
void TFieldFormat::SetText(const std::string& value) {
  text_ = value;
  Repaint();
}
void TFieldFormat::SetPrefix(const std::string& value) {
  prefix_ = value;
  Repaint();
}
void TFieldFormat::SetPostFix(const std::string& value) {
  postFix_ = value;
  Repaint();
}
void TFieldFormat::SetFieldName(const std::string& value) {
  fieldName_ = value;
  Repaint();
}
void TFieldFormat::SetFormat(const std::string& value) {
  format_ = value;
  Repaint();
}
void TFieldFormat::SetHideZeros(bool value) {
  hideZeros_ = value;
  Repaint();
}

std::string TFieldFormat::Text() const {
  std::string result;
  if (!text_.empty()) {
    result = text_;
  } else if (!fieldName_.empty()) {
    if (!DataMode()) return "[" + fieldName_ + "]";
    const_cast<TFieldFormat*>(this)->ExpandFieldTemplate(fieldName_, result);
  }
  if (result.empty() && hideZeros_) return result;
  if (!prefix_.empty()) result = Translate(prefix_) + " " + result;
  if (!postFix_.empty()) result += " " + Translate(postFix_);
  return result;
}

void TFieldFormat::GetFieldText(const std::string& FieldName, std::string& Text) {
  Text.clear();
  const TPropInfo* prop = ItemProp(FieldName);
  if (!prop) return;
  std::string raw;
  TxFormat::GetFieldText(FieldName, raw);
  Text = FormatTyped(prop, raw);
}

std::string TFieldFormat::FormatTyped(const TPropInfo* prop, const std::string& raw) {
  const TTypeInfo* type = prop->PropType;
  const std::string& typeName = type ? type->Name : std::string();
  if (typeName == "TDateTime" || typeName == "TDate" || typeName == "TTime") {
    const double value = StrToFloat(raw);
    if (value == 0) return {};
    const TFormatSettings& fs = FormatSettings();
    if (TTestSupp::TestMode()) return format_.empty() ? fs.ShortTimeFormat : format_;
    const TDateTime dt{value};
    if (SameText(format_, "Time")) return FormatDateTime("hh:nn", dt);
    if (SameText(format_, "DateTime")) return FormatDateTime(fs.ShortDateFormat + " " + fs.ShortTimeFormat, dt);
    if (SameText(format_, "Date")) return FormatDateTime(fs.ShortDateFormat, dt);
    const double dayPart = value - std::floor(value);
    return dayPart <= 0.5 / 86400 ? FormatDateTime(fs.ShortDateFormat, dt) : FormatDateTime("hh:nn", dt);
  }
  switch (prop->Kind) {
    case tkInteger:
    case tkEnumeration:
    case tkChar:
    case tkWChar: {
      const std::int64_t v = StrToInt64(raw);
      if (v < INT32_MIN || v > INT32_MAX) throw ERangeError("Range check error");
      if (v == 0 && hideZeros_) return {};
      return std::to_string(v);
    }
    case tkFloat: {
      const double v = StrToFloat(raw);
      if (std::fabs(v) <= 0.00001 && hideZeros_) return {};
      return FloatToStr(v);
    }
    case tkString:
    case tkLString:
    case tkWString:
      return raw;
    case tkInt64: {
      std::int64_t v = StrToInt64(raw);
      if (v == 0 && hideZeros_) return {};
      if (typeName == "TQuantity") {
        int level = 3;
        if (!format_.empty())
          if (const TPropInfo* lp = ItemProp(format_, TTypeKinds{tkInteger}))
            level = static_cast<int>(GetOrdProp(GetCheckItem(), lp));
        return QuantityToStr(std::clamp(level, 0, 3), dotForInt_, v);
      }
      if (type && type->Decimals == 0 && type->Name != "TMoney" && !type->Underlying) return std::to_string(v);
      if (SameText(format_, "Unsigned") && v < 0) v = -v;
      const int d = typeName == "TRate" ? 4 : typeName == "TWeight" ? 3 : 2;
      return FixedToStr(v, d, SameText(format_, "As basic currency"), rr1Cent);
    }
    default:
      return raw;
  }
}

namespace {

bool IsBreakChar(char c) { return c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';'; }

// Byte length of the UTF-8 character starting at text[at].
size_t CharLen(const std::string& text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return std::min(n, text.size() - at);
}

}  // namespace

void TFieldFormat::WrapText(TVisualComponent* Canvas, const std::string& text) {
  if (splitDone_ && text == lastSplit_ && (!wordWrap_ || splitWidth_ == Width())) return;
  lastSplit_ = text;
  splitDone_ = true;
  splitWidth_ = Width();
  lines_.clear();
  std::vector<std::string> raw;
  {
    size_t at = 0;
    while (at <= text.size()) {
      size_t nl = text.find_first_of("\r\n", at);
      if (nl == std::string::npos) {
        raw.push_back(text.substr(at));
        break;
      }
      raw.push_back(text.substr(at, nl - at));
      at = nl + ((text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ? 2 : 1);
      if (at == text.size()) break;
    }
  }
  if (text.empty()) raw.clear();
  TScreenCanvas& canvas = Canvas ? Canvas->Canvas() : this->Canvas();
  auto fits = [&](const std::string& s) { return canvas.TextExtent(*font_, s).Width <= Width(); };
  for (std::string line : raw) {
    if (!wordWrap_) {
      lines_.push_back(line);
      continue;
    }
    while (!line.empty()) {
      if (fits(line)) {
        lines_.push_back(line);
        break;
      }
      size_t take = 0;
      for (size_t i = 0; i < line.size(); i += CharLen(line, i))
        if (IsBreakChar(line[i]) && i + 1 < line.size()) {
          if (!fits(line.substr(0, i + 1))) break;
          take = i + 1;
        }
      if (take == 0) {
        // No break fits: as many characters as fit, and at least one.
        size_t i = CharLen(line, 0);
        take = i;
        while (i < line.size()) {
          const size_t next = i + CharLen(line, i);
          if (!fits(line.substr(0, next))) break;
          take = i = next;
        }
      }
      lines_.push_back(line.substr(0, take));
      line.erase(0, take);
    }
  }
}

std::int32_t TFieldFormat::CalcWidth(TVisualComponent* Canvas) {
  if (autoSize_ == astNone) return Width();
  TScreenCanvas& canvas = Canvas ? Canvas->Canvas() : this->Canvas();
  std::int32_t textWidth = 0;
  const std::string text = Text();
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find_first_of("\r\n", at);
    const std::string piece = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!piece.empty()) textWidth = std::max(textWidth, canvas.TextExtent(*font_, piece).Width);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return autoSize_ == astSmart ? std::min(Width(), textWidth) : textWidth;
}

std::int32_t TFieldFormat::CalcHeight(TVisualComponent* Canvas) {
  WrapText(Canvas, Text());
  return lines_.empty() ? Height() : static_cast<std::int32_t>(lines_.size()) * Height();
}

void TFieldFormat::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  if (!Enabled()) return;
  const std::int32_t savedWidth = Width(), savedHeight = Height();
  ScopeExit restore([&] { SetBounds(this->Left(), this->Top(), savedWidth, savedHeight); });
  const std::string text = Text();
  WrapText(Canvas, text);
  // CalcHeight of the text just wrapped.
  const std::int32_t w = CalcWidth(Canvas);
  const std::int32_t h = lines_.empty() ? Height() : static_cast<std::int32_t>(lines_.size()) * Height();
  SetBounds(this->Left(), this->Top(), w, h);

  TVwColors colors{ColorValue(), font_->ColorValue()};
  if (IVwItem* vw = LineVwItem()) vw->GetColors(fieldName_, Selected, colors);
  TLineFormat* line = GetLineFormat();
  if ((line && line->WoScheme()) || woScheme_) {
    colors.FontColor = font_->ColorValue();
    if (!Selected) colors.Color = ColorValue();
  }
  TGFont font;
  font.AssignFont(*font_);
  if (IVwItem* vw = LineVwItem()) font.SetCharSet(vw->GetCharSet(fieldName_));
  font.SetColor(screen::TColor(colors.FontColor));

  const std::int32_t x = Left + this->Left(), y = Top + this->Top();
  if (colors.Color != CurrentColors().Color) Canvas->FillRectClipped(x, y, w, h, colors.Color);
  PaintBordersAt(Canvas, x, y, w, h);
  if (lines_.empty() || text.empty()) return;

  TScreenCanvas& canvas = Canvas->Canvas();
  if (autoSize_ == astNone && IsAutoFontType(font.FontType())) {
    auto type = static_cast<int>(font.FontType()) - 1;
    font.SetFontType(static_cast<TFontType>(type));
    while (type != 0 && type != 10 &&
           (canvas.TextExtent(font, lines_.front()).Width > w - 2 * BorderWidth() ||
            savedHeight < FontTypeInfo(static_cast<TFontType>(type)).NominalHeight)) {
      --type;
      font.SetFontType(static_cast<TFontType>(type));
    }
  }
  const std::int32_t bl = SideWidth(*this, btLeft), br = SideWidth(*this, btRight);
  const std::int32_t bt = SideWidth(*this, btTop), bb = SideWidth(*this, btBottom);
  for (size_t i = 0; i < lines_.size(); ++i)
    Canvas->DrawTextAligned(font, x + bl, y + static_cast<std::int32_t>(i) * savedHeight + bt, w - bl - br,
                            savedHeight - bt - bb, horAlign_, verAlign_, lines_[i]);
}

void TFieldFormat::PaintContent() {
  TxFormat::PaintContent();
  if (!DesignerLineShown(*this)) return;
  TGFont font;
  font.AssignFont(*font_);
  font.SetColor(screen::TColor(DesignColour(*this, font_->ColorValue())));
  const TScreenRect r = GetClientRect();
  DrawTextAligned(font, r.Left, r.Top, r.Width(), r.Height(), horAlign_, verAlign_, Text());
}

// --- pictures

TCustomImageFormat::TCustomImageFormat(TComponent* owner) : TxFormat(owner) {}
TCustomImageFormat::~TCustomImageFormat() = default;

tNewReusableBitmap* TCustomImageFormat::Picture() const { return picture_.Get(); }
void TCustomImageFormat::SetPicture(IPtr<tNewReusableBitmap> picture) {
  picture_ = std::move(picture);
  Repaint();
}
bool TCustomImageFormat::PictureEmpty() const { return !picture_ || PictureIsEmpty(picture_.Get()); }

void TCustomImageFormat::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  if (!Enabled() || !PreparePicture() || PictureEmpty()) return;
  const std::int32_t pw = picture_->GetWidth(), ph = picture_->GetHeight();
  std::int32_t dx = horAlign_ == thCenter ? (Width() - pw) / 2 : horAlign_ == thRight ? Width() - pw : 0;
  std::int32_t dy = verAlign_ == tvCenter ? (Height() - ph) / 2 : verAlign_ == tvBottom ? Height() - ph : 0;
  Canvas->DrawPicture(Left + this->Left() + std::max(dx, 0), Top + this->Top() + std::max(dy, 0), *picture_, true);
  PaintBorders(Canvas, Selected, Left, Top);
}

void TCustomImageFormat::PaintContent() {
  TxFormat::PaintContent();
  if (DesignerLineShown(*this) && !PictureEmpty()) DrawPicture(0, 0, *picture_, true);
}

void TImageFormat::SetFieldName(const std::string& value) {
  fieldName_ = value;
  fieldProp_ = nullptr;
  fieldPropClass_ = nullptr;
}

void TImageFormat::SetImageIndex(std::int32_t value) {
  if (value == imageIndex_) return;
  imageIndex_ = value;
  imageFileName_.clear();
  IPtr<tNewReusableBitmap> bmp;
  if (value != 0) ImageProvider(0, value, bmp);
  SetPicture(bmp && !PictureIsEmpty(bmp.Get()) ? bmp : IPtr<tNewReusableBitmap>());
}

void TImageFormat::SetImageIndexFieldName(const std::string& value) {
  if (value == imageIndexFieldName_) return;
  imageIndexFieldName_ = value;
  Repaint();
}

void TImageFormat::SetImageFileName(const std::string& value) {
  SetImageIndex(0);
  imageFileName_ = value;
}

void TImageFormat::SetHorAlign(TextHorAlign value) {
  horAlign_ = value;
  Repaint();
}
void TImageFormat::SetVerAlign(TextVerAlign value) {
  verAlign_ = value;
  Repaint();
}

bool TImageFormat::FieldShown() {
  if (Trim(fieldName_).empty()) return true;
  TObject* item = GetCheckItem();
  if (!item) return false;
  if (!fieldProp_ || fieldPropClass_ != item->ClassType()) {
    fieldProp_ = ItemProp(Trim(fieldName_));
    fieldPropClass_ = item->ClassType();
  }
  return IsOrdinal(fieldProp_) && ReadOrdinal(item, fieldProp_) != 0;
}

bool TImageFormat::PreparePicture() {
  if (!FieldShown()) return false;
  if (!imageIndexFieldName_.empty() && GetCheckItem()) {
    if (const TPropInfo* p = ItemProp(imageIndexFieldName_)) {
      try {
        SetImageIndex(static_cast<std::int32_t>(ReadOrdinal(GetCheckItem(), p)));
      } catch (const Exception&) {
        SetImageIndex(0);
        return false;
      }
    }
  }
  if (!imageFileName_.empty()) {
    std::string name;
    bool unsafe = false;
    ExpandTemplate(*this, imageFileName_, name, &unsafe);
    std::filesystem::path path(name);
    if (!name.empty() && path.is_relative() && !PicturesFolder().empty()) path = PicturesFolder() / path;
    QImage image;
    std::error_code ec;
    if (unsafe || name.empty() || !std::filesystem::is_regular_file(path, ec) ||
        !image.load(QString::fromStdString(path.string()))) {
      SetPicture(IPtr<tNewReusableBitmap>());
      return false;
    }
    IPtr<TReusableBitmap> bmp(new TReusableBitmap());
    bmp->GetBitmap()->SetImage(image);
    bmp->GetBitmap()->SetTransparent(true);
    SetPicture(IPtr<tNewReusableBitmap>(bmp.Get()));
  }
  return true;
}

std::int32_t TImageFormat::CalcWidth(TVisualComponent*) {
  if (!Trim(fieldName_).empty() && !FieldShown()) return 0;
  return PictureEmpty() ? 0 : Picture()->GetWidth();
}

// --- image rows

void TImageListItem::Assign(TPersistent* source) {
  if (auto* s = ObjectAs<TImageListItem>(source)) {
    FieldName = s->FieldName;
    ImageIndex = s->ImageIndex;
    Margin = s->Margin;
    return;
  }
  TCollectionItem::Assign(source);
}

TImageListFormat::TImageListFormat(TComponent* owner)
    : TxFormat(owner), items_(std::make_unique<TCollection>(TImageListItem::StaticClass())) {}
TImageListFormat::~TImageListFormat() = default;

void TImageListFormat::SetItems(TCollection* value) {
  if (value) items_->Assign(value);
}

bool TImageListFormat::EntryShown(const TImageListItem& entry) {
  if (entry.FieldName.empty() || entry.ImageIndex == 0) return false;
  const TPropInfo* p = ItemProp(entry.FieldName);
  return IsOrdinal(p) && (ReadOrdinal(GetCheckItem(), p) & 0xFF) != 0;
}

void TImageListFormat::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  if (!Enabled()) return;
  std::int32_t x = Left + this->Left();
  const std::int32_t y = Top + this->Top();
  const TImageListItem* previous = nullptr;
  for (int i = 0; i < items_->Count(); ++i) {
    auto* entry = static_cast<TImageListItem*>(items_->Items(i));
    if (!EntryShown(*entry)) continue;
    IPtr<tNewReusableBitmap> bmp;
    ImageProvider(0, entry->ImageIndex, bmp);
    if (!bmp || PictureIsEmpty(bmp.Get())) break;
    if (previous) x += std::max(0, entry->Margin - previous->Margin);
    Canvas->DrawPicture(x, y, *bmp, true);
    PaintBordersAt(Canvas, x, y, Width(), Height());
    x += bmp->GetWidth() + entry->Margin;
    previous = entry;
  }
}

std::int32_t TImageListFormat::CalcWidth(TVisualComponent*) {
  std::int32_t width = 0;
  const TImageListItem* previous = nullptr;
  for (int i = 0; i < items_->Count(); ++i) {
    auto* entry = static_cast<TImageListItem*>(items_->Items(i));
    if (!EntryShown(*entry)) continue;
    IPtr<tNewReusableBitmap> bmp;
    ImageProvider(0, entry->ImageIndex, bmp);
    if (!bmp) break;
    if (previous) width += std::max(0, entry->Margin - previous->Margin);
    width += bmp->GetWidth() + entry->Margin;
    previous = entry;
  }
  return width;
}

void TImageListFormat::PaintContent() {
  TxFormat::PaintContent();
  if (!DesignerLineShown(*this)) return;
  std::int32_t x = 0;
  for (int i = 0; i < items_->Count(); ++i) {
    auto* entry = static_cast<TImageListItem*>(items_->Items(i));
    if (entry->FieldName.empty() || entry->ImageIndex == 0) continue;
    IPtr<tNewReusableBitmap> bmp;
    ImageProvider(0, entry->ImageIndex, bmp);
    if (!bmp || PictureIsEmpty(bmp.Get())) continue;
    DrawPicture(x, 0, *bmp, true);
    x += bmp->GetWidth() + entry->Margin;
  }
}

TOperationButtonFormat::TOperationButtonFormat(TComponent* owner) : TImageListFormat(owner) {
  OnClick = MethodOf<&TOperationButtonFormat::IgnoreClick>(this);
}

void TOperationButtonFormat::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  if (!Enabled()) return;
  if (Items()->Count() == 0 && ImageIndex != 0) {
    IPtr<tNewReusableBitmap> bmp;
    ImageProvider(0, ImageIndex, bmp);
    if (bmp && !PictureIsEmpty(bmp.Get())) Canvas->DrawPicture(Left + this->Left(), Top + this->Top(), *bmp, true);
    return;
  }
  TImageListFormat::PaintTo(Canvas, Selected, Left, Top);
}

// --- progress bar

void TProgressBarFormat::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  IVwItem* vw = LineVwItem();
  TObject* item = GetCheckItem();
  if (!Enabled() || !vw || !item) return;
  const std::string compound = PositionFieldName + ";" + MaxValueFieldName;
  if (!vw->IsFieldAllowed(compound)) return;
  const TPropInfo* maxProp = ItemProp(MaxValueFieldName);
  const TPropInfo* posProp = ItemProp(PositionFieldName);
  if (!IsOrdinal(maxProp) || !IsOrdinal(posProp)) return;
  const std::int64_t max = ReadOrdinal(item, maxProp);
  if (max == 0) return;
  const std::int64_t pos = std::min(max, ReadOrdinal(item, posProp));
  TVwColors colors;
  vw->GetColors(compound, Selected, colors);
  const std::int32_t x = Left + this->Left(), y = Top + this->Top();
  Canvas->FillRectClipped(x, y, Width(), Height(), ColorValue());
  const std::int64_t n = std::max<std::int64_t>(1, pos * 10 / max);
  for (std::int64_t i = 0; i < n; ++i)
    Canvas->FillRectClipped(x + static_cast<std::int32_t>(11 * i), y, 10, Height(), colors.Color);
}

// --- reference-item sketch

TRefItemSketchFormat::TRefItemSketchFormat(TComponent* owner) : TxFormat(owner) {}
TRefItemSketchFormat::~TRefItemSketchFormat() = default;

void TRefItemSketchFormat::Notification(TComponent* component, TOperation operation) {
  TxFormat::Notification(component, operation);
  // The button goes with the sketch, or earlier with the view it was placed on.
  if (operation == opRemove && component == button_) button_ = nullptr;
}

void TRefItemSketchFormat::PaintTo(TVisualComponent* Canvas, bool, std::int32_t Left, std::int32_t Top) {
  if (!Enabled() || CollectionName.empty()) return;
  TReferentCollection* collection = FindCollectionByName(CollectionName, false, false);
  if (!collection) return;
  std::string identText;
  ExpandFieldTemplate(FieldName, identText);
  std::int32_t ident = 0;
  if (!TryStrToInt(Trim(identText), ident)) ident = 0;
  if (!button_) button_ = new TGButton(this);
  button_->SetVisible(false);
  if (button_->Parent() != Canvas && Canvas->AcceptsControls()) button_->SetParent(Canvas);
  button_->SetBounds(Left + this->Left(), Top + this->Top(), Width(), Height());
  button_->SetObjID(ident);
  TReferentItem* item = collection->Find(ident);
  auto* canvasButton = ObjectAs<TGCustomButton>(Canvas);
  if (canvasButton) {
    button_->SetFontType(canvasButton->FontType());
    button_->SetButtonLayout(blLabel);
  }
  if (canvasButton && canvasButton->ObjID() == ident) {
    // Both show the same item: the sketch looks as the button does, its
    // shared image or its own picture included.
    button_->SetText(canvasButton->Text());
    button_->SetColor(canvasButton->ColorValue());
    button_->SetFontColor(canvasButton->FontColor());
    button_->SetButtonStyle(canvasButton->ButtonStyle());
    button_->SetImageType(canvasButton->ImageType());
    button_->SetPicture(canvasButton->ImageIndex() == 0 ? canvasButton->Picture() : nullptr);
    button_->SetImageIndex(canvasButton->ImageIndex());
  } else if (auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(item)) {
    button_->SetText(visual->GetItemName());
    button_->SetImageIndex(visual->GetVisualType_Image().Value());
    button_->SetColor(visual->GetBColor().Value());
    std::int32_t font = visual->GetTextColor().Value();
    if (font == static_cast<std::int32_t>(clNone) && canvasButton) font = canvasButton->FontColor().Value();
    button_->SetFontColor(screen::TColor(font));
    button_->SetButtonStyle(visual->GetVisualFlags());
  } else {
    button_->SetText(item ? item->GetItemName() : std::string());
  }
  button_->SetVisible(true);
  button_->Repaint();
}

// --- containers

TFormatContainer::TFormatContainer(TComponent* owner) : TxFormat(owner) { SetAcceptsControls(true); }

TFormatContainer::~TFormatContainer() {
  // The elements go before the container's own parts do, the last first.
  while (!children_.empty()) {
    TxFormat* child = children_.back();
    children_.pop_back();
    child->container_ = nullptr;
    delete child;
  }
}

void TFormatContainer::SyncChildren() {
  // Elements may be placed or moved by setting their parent directly.
  if (std::any_of(children_.begin(), children_.end(), [this](TxFormat* f) { return f->Parent() != this; }))
    children_.erase(
        std::remove_if(children_.begin(), children_.end(), [this](TxFormat* f) { return f->Parent() != this; }),
        children_.end());
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* f = ObjectAs<TxFormat>(Controls(i)); f && f->container_ != this) f->SetContainer(this);
}

const std::vector<TxFormat*>& TFormatContainer::Children() {
  SyncChildren();
  return children_;
}

std::int32_t TFormatContainer::GetContentWidth() {
  std::int32_t w = 0;
  for (TxFormat* f : Children()) w = std::max(w, f->Left() + f->Width());
  return w;
}

std::int32_t TFormatContainer::CalcHeight(TVisualComponent* Canvas) {
  std::int32_t h = Height();
  for (TxFormat* f : Children())
    if (auto* field = ObjectAs<TFieldFormat>(f); field && field->WordWrap())
      h = std::max(h, field->Top() + field->CalcHeight(Canvas));
  return h;
}

void TFormatContainer::Loaded() {
  TxFormat::Loaded();
  SyncChildren();
  std::stable_sort(children_.begin(), children_.end(), [](TxFormat* a, TxFormat* b) { return a->Left() < b->Left(); });
}

void TFormatContainer::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  if (!Enabled()) return;
  const std::int32_t savedHeight = Height();
  ScopeExit restore([&] { SetBounds(this->Left(), this->Top(), Width(), savedHeight); });
  const std::int32_t h = CalcHeight(Canvas);
  SetBounds(this->Left(), this->Top(), Width(), h);
  if (TDrawItem* item = AsDrawItem(GetCheckItem())) {
    item->PaintLeft = Left;
    item->PaintTop = Top;
    item->PaintRight = Left + Width();
    item->PaintBottom = Top + h;
  }
  TLineFormat* line = GetLineFormat();
  const std::int32_t clipWidth = line && line->Width() < Width() ? line->Width() : Width();
  TVwColors colors{ColorValue(), 0};
  if (IVwItem* vw = LineVwItem()) vw->GetColors("", Selected, colors);
  CurrentColors() = colors;
  Canvas->ClipToRect(Left, Top, clipWidth, h);
  Canvas->FillRectClipped(Left, Top, Width(), h, colors.Color);
  const bool cycle = InheritsFrom(TCycleFormat::StaticClass());
  std::int32_t shift = 0;
  for (TxFormat* child : Children()) {
    child->PaintTo(Canvas, Selected, Left - shift, Top);
    if (cycle)
      if (auto* field = ObjectAs<TFieldFormat>(child); field && field->AutoSize() == astPure)
        shift += field->Width() - field->CalcWidth(Canvas);
  }
}

void TFormatContainer::PaintContent() { TxFormat::PaintContent(); }

TCycleFormat::TCycleFormat(TComponent* owner) : TFormatContainer(owner) { SetColor(GetDefaultColor()); }

TCycleFormat::~TCycleFormat() {
  if (auto* line = ObjectAs<TLineFormat>(Container()); line && line->cycle_ == this) line->cycle_ = nullptr;
}

void TCycleFormat::SetContainer(TFormatContainer* container) {
  auto* line = ObjectAs<TLineFormat>(container);
  if (container && !line) AssertFailed("A cycle belongs in a line format", "vq7vcl/CheckFmt", 0);
  // A cycle is its line's Cycle, not one of its Children.
  SetContainerOnly(line);
  if (line) line->cycle_ = this;
}

TLineFormat::TLineFormat(TComponent* owner) : TFormatContainer(owner) { SetColor(GetDefaultColor()); }

TLineFormat::~TLineFormat() {
  if (cycle_) {
    TCycleFormat* c = cycle_;
    cycle_ = nullptr;
    delete c;
  }
}

void TLineFormat::SetLine(std::uint8_t value) {
  if (value == line_) return;
  line_ = value;
  const TLineKinds& k = LineKinds();
  if (value <= k.HighLine) {
    const std::string& name = k.Names[value];
    if (!name.empty() && (!Owner() || !Owner()->FindComponent(name))) {
      try {
        SetName(name);
      } catch (const Exception&) {
        // A name taken by another kind of component keeps the old name.
      }
    }
  }
}

TCycleFormat* TLineFormat::Cycle() {
  SyncChildren();
  if (cycle_ && cycle_->Parent() != this) cycle_ = nullptr;
  return cycle_;
}

std::string TLineFormat::LineName() const { return LineKinds().Names[line_]; }

void TLineFormat::SetLineName(const std::string& value) {
  const TLineKinds& k = LineKinds();
  for (size_t i = 0; i < k.Names.size(); ++i)
    if (!k.Names[i].empty() && SameText(k.Names[i], value)) {
      SetLine(static_cast<std::uint8_t>(i));
      return;
    }
}

std::int32_t TLineFormat::GetContentWidth() {
  std::int32_t w = TFormatContainer::GetContentWidth();
  if (TCycleFormat* c = Cycle()) w = std::max(w, c->Left() + c->Width());
  return w;
}

void TLineFormat::PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {
  if (!Enabled()) return;
  TFormatContainer::PaintTo(Canvas, Selected, Left, Top);
  PaintBordersAt(Canvas, Left, Top, Width(), CalcHeight(Canvas));
}

// --- class records

VQ_BEGIN_CLASS(TxFormat)
VQ_PROP(BorderType, &TxFormat::BorderType, &TxFormat::SetBorderType);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFieldFormat)
VQ_PROP(AutoSize, &TFieldFormat::AutoSize, &TFieldFormat::SetAutoSize).Default(astNone);
VQ_PROP(Font, &TFieldFormat::Font, &TFieldFormat::SetFont);
VQ_PROP(HorAlign, &TFieldFormat::HorAlign, &TFieldFormat::SetHorAlign).Default(thLeft);
VQ_PROP(VerAlign, &TFieldFormat::VerAlign, &TFieldFormat::SetVerAlign).Default(tvCenter);
VQ_PROP(Text, &TFieldFormat::StoredText, &TFieldFormat::SetText);
VQ_PROP(Prefix, &TFieldFormat::Prefix, &TFieldFormat::SetPrefix);
VQ_PROP(PostFix, &TFieldFormat::PostFix, &TFieldFormat::SetPostFix);
VQ_PROP(FieldName, &TFieldFormat::FieldName, &TFieldFormat::SetFieldName);
VQ_PROP(Format, &TFieldFormat::Format, &TFieldFormat::SetFormat);
VQ_PROP(HideZeros, &TFieldFormat::HideZeros, &TFieldFormat::SetHideZeros).Default(false);
VQ_PROP(DotForInt, &TFieldFormat::DotForInt, &TFieldFormat::SetDotForInt).Default(false);
VQ_PROP(WoScheme, &TFieldFormat::WoScheme, &TFieldFormat::SetWoScheme).Default(false);
VQ_PROP(WordWrap, &TFieldFormat::WordWrap, &TFieldFormat::SetWordWrap).Default(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCustomImageFormat)
VQ_END_CLASS

VQ_BEGIN_CLASS(TImageFormat)
VQ_PROP(FieldName, &TImageFormat::FieldName, &TImageFormat::SetFieldName);
VQ_PROP(ImageIndex, &TImageFormat::ImageIndex, &TImageFormat::SetImageIndex);
VQ_PROP(ImageIndexFieldName, &TImageFormat::ImageIndexFieldName, &TImageFormat::SetImageIndexFieldName);
VQ_PROP(ImageFileName, &TImageFormat::ImageFileName, &TImageFormat::SetImageFileName);
VQ_PROP(HorAlign, &TImageFormat::HorAlign, &TImageFormat::SetHorAlign).Default(thLeft);
VQ_PROP(VerAlign, &TImageFormat::VerAlign, &TImageFormat::SetVerAlign).Default(tvTop);
VQ_END_CLASS

VQ_BEGIN_CLASS(TImageListItem)
VQ_PROP(FieldName, &Self::FieldName, &Self::FieldName);
VQ_PROP(ImageIndex, &Self::ImageIndex, &Self::ImageIndex);
VQ_PROP(Margin, &Self::Margin, &Self::Margin).Default(0);
VQ_END_CLASS

VQ_BEGIN_CLASS(TImageListFormat)
VQ_PROP(Items, &TImageListFormat::Items, &TImageListFormat::SetItems);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOperationButtonFormat)
VQ_PROP(ImageIndex, &Self::ImageIndex, &Self::ImageIndex);
VQ_PROP(Operation, &Self::Operation, &Self::Operation);
VQ_PROP(Parameter, &Self::Parameter, &Self::Parameter);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRefItemSketchFormat)
VQ_PROP(CollectionName, &Self::CollectionName, &Self::CollectionName);
VQ_PROP(FieldName, &Self::FieldName, &Self::FieldName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TProgressBarFormat)
VQ_PROP(PositionFieldName, &Self::PositionFieldName, &Self::PositionFieldName);
VQ_PROP(MaxValueFieldName, &Self::MaxValueFieldName, &Self::MaxValueFieldName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFormatContainer)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCycleFormat)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLineFormat)
VQ_PROP(Numerate, &TLineFormat::Numerate, &TLineFormat::SetNumerate).Default(true);
VQ_PROP(WoScheme, &TLineFormat::WoScheme, &TLineFormat::SetWoScheme).Default(false);
VQ_PROP(Line, &TLineFormat::Line, &TLineFormat::SetLine);
VQ_PROP(LineName, &TLineFormat::LineName, &TLineFormat::SetLineName);
VQ_END_CLASS

void RegisterCheckFormatClasses() {
  static const bool done = [] {
    RegisterClasses({TFieldFormat::StaticClass(), TImageFormat::StaticClass(), TImageListFormat::StaticClass(),
                     TRefItemSketchFormat::StaticClass(), TCycleFormat::StaticClass(), TLineFormat::StaticClass(),
                     TOperationButtonFormat::StaticClass(), TProgressBarFormat::StaticClass()});
    for (auto [cls, prop] : {std::pair{"TFieldFormat", "FieldName"},
                             {"TFieldFormat", "Format"},
                             {"TImageFormat", "FieldName"},
                             {"TImageFormat", "ImageFileName"},
                             {"TImageListItem", "FieldName"},
                             {"TRefItemSketchFormat", "CollectionName"},
                             {"TRefItemSketchFormat", "FieldName"},
                             {"TProgressBarFormat", "PositionFieldName"},
                             {"TProgressBarFormat", "MaxValueFieldName"}})
      AddNotTranslatedProperty(cls, prop);
    return true;
  }();
  (void)done;
}

}  // namespace vq
