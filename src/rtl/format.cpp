#include "rtl/format.h"

#include <cmath>
#include <optional>

#include "rtl/floattext_p.h"
#include "rtl/variant.h"

namespace vq {

namespace {

// Width and precision beyond this are refused as malformed: they could only
// come from damaged data and would allocate without bound.
constexpr int64_t kMaxWidth = 1 << 20;

class Formatter {
 public:
  Formatter(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& fs)
      : fmt_(fmt), args_(args), fs_(fs) {}

  std::string Run() {
    size_t i = 0;
    while (i < fmt_.size()) {
      const size_t pct = fmt_.find('%', i);
      if (pct == std::string_view::npos) {
        out_.append(fmt_.substr(i));
        break;
      }
      out_.append(fmt_.substr(i, pct - i));
      i = pct + 1;
      if (i < fmt_.size() && fmt_[i] == '%') {
        out_ += '%';
        ++i;
        continue;
      }
      i = Specifier(i);
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(fmt_) + "' invalid or incompatible with argument");
  }
  [[noreturn]] void Missing() const { throw EConvertError("No argument for format '" + std::string(fmt_) + "'"); }

  const TVarRec& Next() {
    if (next_ >= args_.size()) Missing();
    return args_[next_++];
  }

  // A number or "*" at i; nothing when neither is there.
  std::optional<int64_t> Number(size_t& i) {
    if (i < fmt_.size() && fmt_[i] == '*') {
      ++i;
      const TVarRec& a = Next();
      int64_t v;
      if (a.VType == vtInteger)
        v = a.VInteger();
      else if (a.VType == vtInt64)
        v = a.VInt64();
      else
        Invalid();
      if (v > kMaxWidth || v < -kMaxWidth) Invalid();
      return v;
    }
    if (i >= fmt_.size() || fmt_[i] < '0' || fmt_[i] > '9') return std::nullopt;
    int64_t v = 0;
    while (i < fmt_.size() && fmt_[i] >= '0' && fmt_[i] <= '9') {
      v = v * 10 + (fmt_[i++] - '0');
      if (v > kMaxWidth) Invalid();
    }
    return v;
  }

  size_t Specifier(size_t i) {
    std::optional<int64_t> width = Number(i);
    if (i < fmt_.size() && fmt_[i] == ':') {
      next_ = static_cast<size_t>(std::max<int64_t>(0, width.value_or(0)));
      ++i;
      width.reset();
    }
    bool left = false;
    if (!width && i < fmt_.size() && fmt_[i] == '-') {
      left = true;
      ++i;
    }
    if (!width) width = Number(i);
    if (width && *width < 0) {  // a negative "*" width aligns left
      left = true;
      width = -*width;
    }
    int64_t precision = -1;
    if (i < fmt_.size() && fmt_[i] == '.') {
      ++i;
      precision = std::max<int64_t>(0, Number(i).value_or(0));
    }
    if (i >= fmt_.size()) Invalid();
    const char type = static_cast<char>(fmt_[i] >= 'a' && fmt_[i] <= 'z' ? fmt_[i] - 32 : fmt_[i]);
    ++i;
    std::string text = Convert(type, precision);
    if (width && *width > static_cast<int64_t>(text.size())) {
      const size_t pad = static_cast<size_t>(*width) - text.size();
      if (left)
        text.append(pad, ' ');
      else
        text.insert(0, pad, ' ');
    }
    out_ += text;
    return i;
  }

  static std::string MinDigits(std::string digits, int64_t precision) {
    if (precision > static_cast<int64_t>(digits.size())) digits.insert(0, precision - digits.size(), '0');
    return digits;
  }

  double Float(const TVarRec& a) const {
    if (a.VType == vtExtended) return static_cast<double>(a.VExtended());
    if (a.VType == vtCurrency) return a.VCurrency().ToDouble();
    Invalid();
  }

  std::string Convert(char type, int64_t precision) {
    switch (type) {
      case 'D': {
        const TVarRec& a = Next();
        int64_t v;
        if (a.VType == vtInteger)
          v = a.VInteger();
        else if (a.VType == vtInt64)
          v = a.VInt64();
        else
          Invalid();
        const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        return (v < 0 ? "-" : "") + MinDigits(std::to_string(m), precision);
      }
      case 'U': {
        const TVarRec& a = Next();
        uint64_t v;
        if (a.VType == vtInteger)
          v = static_cast<uint32_t>(a.VInteger());
        else if (a.VType == vtInt64)
          v = static_cast<uint64_t>(a.VInt64());
        else
          Invalid();
        return MinDigits(std::to_string(v), precision);
      }
      case 'X': {
        const TVarRec& a = Next();
        if (a.VType == vtInteger) return MinDigits(IntToHex(static_cast<uint32_t>(a.VInteger()), 1), precision);
        if (a.VType == vtInt64) return MinDigits(IntToHex(a.VInt64(), 1), precision);
        Invalid();
      }
      case 'E': {
        const double v = Float(Next());
        const int p = precision < 0 || precision > 15 ? 15 : std::max<int>(1, static_cast<int>(precision));
        return floattext::Scientific(v, p, 3, fs_.DecimalSeparator);
      }
      case 'F':
      case 'N': {
        const double v = Float(Next());
        const int p = precision < 0 ? 2 : std::min<int>(18, static_cast<int>(precision));
        return floattext::Fixed(v, p, fs_.DecimalSeparator, type == 'N' ? fs_.ThousandSeparator : 0);
      }
      case 'G': {
        const double v = Float(Next());
        const int p = precision < 0 || precision > 15 ? 15 : std::max<int>(1, static_cast<int>(precision));
        return floattext::General(v, p, 0, fs_.DecimalSeparator);
      }
      case 'M': {
        const double v = Float(Next());
        const int p = precision < 0 ? fs_.CurrencyDecimals : std::min<int>(18, static_cast<int>(precision));
        return FormatCurrency(v, p, fs_);
      }
      case 'P': {
        const TVarRec& a = Next();
        if (a.VType != vtPointer) Invalid();
        return IntToHex(static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.VPointer())), 16);
      }
      case 'S': {
        std::string s = Text(Next());
        if (precision >= 0 && static_cast<size_t>(precision) < s.size()) s.resize(precision);
        return s;
      }
      default:
        Invalid();
    }
  }

  std::string Text(const TVarRec& a) const {
    switch (a.VType) {
      case vtString:
      case vtPChar:
      case vtAnsiString:
        return a.VString();
      case vtChar:
        return std::string(1, a.VChar());
      case vtWideChar:
        return WideToUtf8(std::u16string(1, a.VWideChar()));
      case vtPWideChar:
      case vtWideString:
        return WideToUtf8(a.VWideString());
      case vtVariant:
        try {
          return VarToStr(a.VVariant());
        } catch (const EVariantError&) {
          Invalid();
        }
      default:
        Invalid();
    }
  }

  std::string_view fmt_;
  std::span<const TVarRec> args_;
  const TFormatSettings& fs_;
  size_t next_ = 0;
  std::string out_;
};

}  // namespace

std::string FormatCurrency(double value, int decimals, const TFormatSettings& fs) {
  std::string num = floattext::FixedUnsigned(value, decimals, fs.DecimalSeparator, fs.ThousandSeparator);
  const std::string& c = fs.CurrencyString;
  const bool negative = value < 0 && num.find_first_of("123456789") != std::string::npos;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1:
        return num + c;
      case 2:
        return c + " " + num;
      case 3:
        return num + " " + c;
      default:
        return c + num;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1:
      return "-" + c + num;
    case 2:
      return c + "-" + num;
    case 3:
      return c + num + "-";
    case 4:
      return "(" + num + c + ")";
    case 5:
      return "-" + num + c;
    case 6:
      return num + "-" + c;
    case 7:
      return num + c + "-";
    case 8:
      return "-" + num + " " + c;
    case 9:
      return "-" + c + " " + num;
    case 10:
      return num + " " + c + "-";
    case 11:
      return c + " " + num + "-";
    case 12:
      return c + " -" + num;
    case 13:
      return num + "- " + c;
    case 14:
      return "(" + c + " " + num + ")";
    case 15:
      return "(" + num + " " + c + ")";
    default:
      return "(" + c + num + ")";
  }
}

std::string Format(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& settings) {
  return Formatter(fmt, args, settings).Run();
}

std::string Format(std::string_view fmt, std::span<const TVarRec> args) { return Format(fmt, args, FormatSettings()); }

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
  return Format(fmt, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
  return Format(fmt, args, FormatSettings());
}

}  // namespace vq
