// A small class hierarchy with one published property of every kind, shared
// by the reflection tests.
#pragma once

#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/datetime.h"

namespace vq::test {

VQ_TYPE(TMoney, std::int64_t);
VQ_LINK(TLinkToEmployee);
VQ_TYPE(tDynIntegerArray, std::vector<std::int32_t>);
VQ_SHORTSTRING(String40, 40);
VQ_WIDESTRING(TGeneratedWIDEPropValue);
VQ_ENUM(TTestColor, tcRed, tcGreen, tcBlue);
VQ_SET(TTestColors, TTestColor);

class TSub : public TPersistent {
  VQ_OBJECT(TSub, TPersistent)
 public:
  int Size = 0;
};

class TBase : public TPersistent {
  VQ_OBJECT(TBase, TPersistent)
 public:
  int FCode = 5;
  std::string FName;
  int Code() const { return FCode; }
  void SetCode(int value) { FCode = value; }
  int setCodeCalls = 0;
};

class TFoo : public TBase {
  VQ_OBJECT(TFoo, TBase)
 public:
  TFoo() : FSub(new TSub) {}
  ~TFoo() override { delete FSub; }

  char FChar = 'x';
  TTestColor FColor = tcGreen;
  TTestColors FColors{tcRed};
  double FRatio = 0;
  TDateTime FWhen;
  double FSpan = 0;
  String40 FShort;
  std::string FLong;
  TGeneratedWIDEPropValue FWide;
  TSub* FSub;
  TNotifyEvent FOnChange;
  std::int64_t FBig = 0;
  TMoney FPrice;
  TLinkToEmployee FEmployee;
  std::int32_t FPlain = 0;
  tDynIntegerArray FList;
  bool FFlag = true;
  char16_t FWideChar = u'w';
  int FSlots[3] = {10, 20, 30};

  int Slot(int index) const { return FSlots[index]; }
  void SetSlot(int index, int value) { FSlots[index] = value; }
  bool LongStored() const { return !FLong.empty(); }
  int ReadOnly() const { return 42; }

  void Changed(TObject* sender) {
    lastSender = sender;
    ++changes;
  }
  TObject* lastSender = nullptr;
  int changes = 0;
};

}  // namespace vq::test
