// The exception hierarchy of the runtime. Every failure the system reports is
// thrown by value as a descendant of Exception and caught by reference; the
// class name it reports is the one the rest of the system tests for.
// Also the small string and number conversions every layer uses.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vq {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

  // The name of the most derived exception class, as the rest of the system
  // spells it ("EConvertError", "EAbort", ...).
  virtual const char* ClassName() const noexcept { return "Exception"; }

  int HelpContext = 0;

 private:
  std::string message_;
};

}  // namespace vq

// Declares an exception class that only adds its name to its base.
#define VQ_DECLARE_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

namespace vq {

VQ_DECLARE_EXCEPTION(EAbort, Exception);
VQ_DECLARE_EXCEPTION(EConvertError, Exception);
VQ_DECLARE_EXCEPTION(EListError, Exception);
VQ_DECLARE_EXCEPTION(EStringListError, EListError);
VQ_DECLARE_EXCEPTION(EStreamError, Exception);
VQ_DECLARE_EXCEPTION(EReadError, EStreamError);
VQ_DECLARE_EXCEPTION(EWriteError, EStreamError);
VQ_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
VQ_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
VQ_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
VQ_DECLARE_EXCEPTION(EIntError, Exception);
VQ_DECLARE_EXCEPTION(EIntOverflow, EIntError);
VQ_DECLARE_EXCEPTION(ERangeError, EIntError);
VQ_DECLARE_EXCEPTION(EDivByZero, EIntError);
VQ_DECLARE_EXCEPTION(EMathError, Exception);
VQ_DECLARE_EXCEPTION(EZeroDivide, EMathError);
VQ_DECLARE_EXCEPTION(EOverflow, EMathError);
VQ_DECLARE_EXCEPTION(EOutOfMemory, Exception);
VQ_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VQ_DECLARE_EXCEPTION(EInvalidCast, Exception);
VQ_DECLARE_EXCEPTION(EVariantError, Exception);
VQ_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
VQ_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);

// A failed operating-system call; ErrorCode is the system's error number
// (errno), 0 when the system gave none.
class EOSError : public Exception {
 public:
  explicit EOSError(std::string message, int errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  int ErrorCode;
};

// Raises EOSError for code with "System Error.  Code: <code>.\n<system text>",
// or "A call to an OS function failed" when code is 0. Without code: errno.
[[noreturn]] void RaiseLastOSError(int code);
[[noreturn]] void RaiseLastOSError();

// A failed internal consistency check; carries the source file and line.
class EAssertionFailed : public Exception {
 public:
  // Message is "<message> (<file>, line <line>)"; an empty message reads
  // "Assertion failure".
  EAssertionFailed(std::string_view message, std::string file, int line);
  const char* ClassName() const noexcept override { return "EAssertionFailed"; }
  const std::string& FileName() const noexcept { return file_; }
  int LineNumber() const noexcept { return line_; }

 private:
  std::string file_;
  int line_;
};

// Raises EAssertionFailed for the given source position.
[[noreturn]] void AssertFailed(std::string_view message, std::string_view file, int line);

// Raises EAbort ("Operation aborted"): the silent exception that ends an
// operation without an error report.
[[noreturn]] void Abort();

// A currency amount: a 64-bit integer scaled by 10000 (four decimals).
struct Currency {
  int64_t Value = 0;  // amount * 10000
  friend bool operator==(Currency a, Currency b) { return a.Value == b.Value; }
  friend auto operator<=>(Currency a, Currency b) { return a.Value <=> b.Value; }
  // The nearest currency to a double; raises EOverflow when out of range.
  static Currency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(Value) / 10000.0; }
};

// Locale values used by Format, date-time and number conversions.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string CurrencyString = "$";
  // Positive currency layout: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  uint8_t CurrencyFormat = 0;
  // Negative currency layout, 0..15 as the class library numbers them.
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  std::string ShortDateFormat = "dd.mm.yyyy";
  std::string LongDateFormat = "d mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Two-digit years fall within this many years before now (0: current century).
  int TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings; set them at start-up, before other threads run.
TFormatSettings& FormatSettings();

// Decimal text of an integer.
std::string IntToStr(int64_t value);
// Upper-case hexadecimal, zero-padded to at least `digits`; negative values
// show their two's complement over 64 bits.
std::string IntToHex(int64_t value, int digits);
// Decimal (optionally signed, "$"/"0x" hexadecimal) text to an integer; raises
// EConvertError "'%s' is not a valid integer value" when it is not one or out
// of range.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
// As above, but answer `fallback` instead of raising.
int32_t StrToIntDef(std::string_view text, int32_t fallback);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);

// Shortest general text of a float, 15 significant digits, with the
// settings' decimal separator ("0.1", "1E20", "-2.5").
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
// Fixed text of a float with `digits` decimals as the class library's fixed
// float format gives it: rounded to `precision` significant digits as well,
// zeros filling the decimals ("1234567.90" for 1234567.891 at 8 and 2), and in
// the shortest general form when the integer part has more than `precision`
// digits ("1.2345679E11").
std::string FloatToStrFixed(double value, int precision, int digits);
std::string FloatToStrFixed(double value, int precision, int digits, const TFormatSettings& settings);
// Text to float with the settings' decimal separator; raises EConvertError
// "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view text, double& value);

// ASCII case rules: text inside the program is UTF-8 and other bytes compare
// as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// <0, 0, >0 comparisons, byte-wise; CompareText ignores ASCII case.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
namespace detail {
// Two loads of each side, overlapping when n is not twice their width:
// equal bytes for sizeof(W) <= n <= 2 * sizeof(W).
template <class W>
[[gnu::always_inline]] inline bool SameEnds(const char* p, const char* q, std::size_t n) noexcept {
  W p0, q0, p1, q1;
  __builtin_memcpy(&p0, p, sizeof(W));
  __builtin_memcpy(&q0, q, sizeof(W));
  __builtin_memcpy(&p1, p + n - sizeof(W), sizeof(W));
  __builtin_memcpy(&q1, q + n - sizeof(W), sizeof(W));
  return ((p0 ^ q0) | (p1 ^ q1)) == 0;
}
}  // namespace detail

// Byte-wise equality. Texts of up to 16 bytes (collection, class and station
// names) compare inline in a few loads instead of a library call: a server
// commit compares several of them per action.
[[gnu::always_inline]] inline bool EqualBytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n > 16) return __builtin_memcmp(p, q, n) == 0;
  if (n >= 8) return detail::SameEnds<std::uint64_t>(p, q, n);
  if (n >= 4) return detail::SameEnds<std::uint32_t>(p, q, n);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}
// Without leading/trailing characters up to blank (control characters too).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// The text in quote characters, inner quotes doubled.
std::string AnsiQuotedStr(std::string_view text, char quote);
std::string QuotedStr(std::string_view text);
// Reads a quoted text starting at `pos` (which must hold the quote): doubled
// quotes become one; `pos` ends after the closing quote (or at the end when
// it is missing).
std::string AnsiExtractQuotedStr(std::string_view text, size_t& pos, char quote);

// One name of a path, never a way out of the folder it is put in: not empty,
// not "." or "..", no separator of either kind and no NUL.
bool IsPlainPathComponent(std::string_view name);

}  // namespace vq
