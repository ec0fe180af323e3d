// The routines every script has (IntToStr, Copy, Pos, Format ...): their ids,
// their checking in the compiler and their run-time bodies. Private to the engine.
#pragma once

#include <string_view>

namespace vq::script {

enum TBuiltin : int {
  bLength,
  bSetLength,
  bHigh,
  bLow,
  bInc,
  bDec,
  bOrd,
  bChr,
  bSucc,
  bPred,
  bIntToStr,
  bStrToInt,
  bStrToIntDef,
  bCopy,
  bPos,
  bDelete,
  bInsert,
  bUpperCase,
  bLowerCase,
  bTrim,
  bFormat,
  bFloatToStr,
  bStrToFloat,
  bRound,
  bTrunc,
  bAbs,
  bStringOfChar,
  bAssigned,
  bFree,
  bCount
};

// The id of a built-in routine by upper-case name, or -1.
int FindBuiltin(std::string_view upperName);

}  // namespace vq::script
