// The tagged value of the layout engine: what datasets hold, filters and
// aggregates compute and memos print. Conversions, parsing, number masks,
// the operators of filters and sorting, and the stream form of dataset cells.
// Plain values; the format-settings routines touch the process-wide settings
// and belong to the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/forward.h"
#include "rtl/sysutils.h"

namespace vq {

class TStream;
struct TDateTime;

// Scoped: the runtime's argument kinds already use the plain names.
enum class TPDVarType : uint8_t {
  vtNone = 0,
  vtString = 1,
  vtInteger = 2,
  vtFloat = 3,
  vtBoolean = 4,
  vtFrac = 5,
  vtDateTime = 6,
  vtLongString = 7,    // stream form only: a string of 256 bytes or more
  vtLargeInteger = 8,  // stream form only: an integer outside 32 bits
};

// Value by type: integer, double bits, 0/1, fixed point with 6 decimals
// (1.0 is 1,000,000), or milliseconds since the date-time epoch; `Text` only
// for strings.
struct VarType {
  int64_t Value = 0;
  std::string Text;
  TPDVarType Type = TPDVarType::vtNone;
};

constexpr int64_t FracOne = 1000000;
constexpr int64_t MsPerDay = 86400000;

// The text of a failed look-up, expression or aggregate.
extern const char* const ErrorValueText;

// The type names of the script layer, indexed by TPDVarType.
std::string_view VarTypeName(TPDVarType type);

// Operator codes; the texts are those of layout expressions.
enum : uint8_t {
  opNone = 0,
  opAdd = 1,
  opSub = 2,
  opMul = 3,
  opDiv = 4,
  opGreater = 5,
  opLess = 6,
  opEqual = 7,
  opNotEqual = 8,
  opGreaterEq = 9,
  opLessEq = 10,
  opInt = 11,
  opFrac = 12,
  opRound = 13,
  opAbs = 14,
  opNot = 15,
};
// "+", "-", ... "not"; empty for 0 and unknown codes.
std::string_view OperatorText(uint8_t op);

VarType NullVar();
VarType IntZeroVar();
VarType VarFromInt(int64_t value);
VarType VarFromStr(std::string text);
VarType VarFromBool(bool value);
VarType VarFromFrac(int64_t value);
// Stored as vtFrac, rounded half to even; raises EIntOverflow out of range.
VarType VarFromFloat(double value);
VarType VarFromMs(int64_t ms);
VarType VarFromDateTime(TDateTime value);

// Conversions; VarToInt64 raises EConvertError for a string that is not an
// integer, VarToMs for a text that is not a date; VarToFloat and VarToFrac
// answer 0 on any failure.
int64_t VarToInt64(const VarType& v);
double VarToFloat(const VarType& v);
bool VarToBool(const VarType& v);
int64_t VarToFrac(const VarType& v);
int64_t VarToMs(const VarType& v);
TDateTime VarToDateTime(const VarType& v);
// The display text; "Error!" for a type outside the enumeration.
std::string VarToText(const VarType& v);

// Guesses the type of a text: null, integer, fixed, boolean or string.
// Raises EConvertError for a text made only of signs.
VarType ParseVar(std::string_view text);
VarType StrToVarOfType(std::string_view text, TPDVarType type);

// Named formats ("Date", "Unsigned", ...) to their masks; other texts as they are.
std::string ResolveFormatName(std::string_view name);
std::string FormatVar(const VarType& v, std::string_view formatName);

// The result of an operator; sums, differences, products and fixed quotients
// raise EIntOverflow on 64-bit overflow.
VarType OperateVar(const VarType& left, const VarType& right, uint8_t op);
bool VarEquals(const VarType& left, const VarType& right);

// Cell stream form: a type byte, then the payload. Integers that fit 32 bits
// keep the 4-byte form that stored texts use; wider ones (an order identity
// with its visit half) take 8 bytes under their own type, so they round-trip.
// ReadVar raises EReadError on an unknown type or a short stream.
void WriteVar(TStream& stream, const VarType& v);
VarType ReadVar(TStream& stream);

// Number helpers.
std::string PDFloatToStr(double x);
// Mask "0." plus the first `decimals` characters of "00####".
std::string FormatFracDecimals(int decimals, int64_t value);
// Number mask on the exact decimal digits: "0", "#", ".", ",", quoted text and
// up to three ";" sections; rounds half away from zero.
std::string FormatFrac(std::string_view mask, int64_t value);
// The same mask language for a double (15 significant digits); a mask longer
// than 224 characters gives "Error!".
std::string PDFormatFloat(std::string_view mask, double x);
double StrToFloatZero(std::string_view text);
// Fixed value of a text, fraction truncated past 6 decimals; raises
// EIntOverflow on overflow.
int64_t StrToFrac(std::string_view text);
bool IsNumberText(std::string_view text);

// Snapshot and restore of the process-wide number and date settings.
void SaveFormatSettings(TFormatSettings& snapshot);
void RestoreFormatSettings(const TFormatSettings& snapshot);

}  // namespace vq
