#include "reflection_fixture.h"

namespace vq::test {

VQ_BEGIN_CLASS(TSub)
VQ_PROP(Size, &TSub::Size, &TSub::Size).Default(0);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBase)
VQ_PROP(Code, &TBase::Code, &TBase::SetCode).Default(5);
VQ_PROP(Name, &TBase::FName, &TBase::FName);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFoo)
VQ_PROP(Char, &TFoo::FChar, &TFoo::FChar);
VQ_PROP(Color, &TFoo::FColor, &TFoo::FColor).Default(tcGreen);
VQ_PROP(Colors, &TFoo::FColors, &TFoo::FColors).Default(TTestColors{tcRed});
VQ_PROP(Ratio, &TFoo::FRatio, &TFoo::FRatio);
VQ_PROP(When, &TFoo::FWhen, &TFoo::FWhen);
VQ_PROP_T(Span, VQ_TYPEINFO(TDTInterval), &TFoo::FSpan, &TFoo::FSpan);
VQ_PROP(Short, &TFoo::FShort, &TFoo::FShort);
VQ_PROP(Long, &TFoo::FLong, &TFoo::FLong).Stored<&TFoo::LongStored>();
VQ_PROP(Wide, &TFoo::FWide, &TFoo::FWide);
VQ_PROP(Sub, &TFoo::FSub, nullptr);
VQ_PROP(OnChange, &TFoo::FOnChange, &TFoo::FOnChange);
VQ_PROP(Big, &TFoo::FBig, &TFoo::FBig);
VQ_PROP(Price, &TFoo::FPrice, &TFoo::FPrice);
VQ_PROP(Employee, &TFoo::FEmployee, &TFoo::FEmployee);
VQ_PROP(Plain, &TFoo::FPlain, &TFoo::FPlain).Stored(false);
VQ_PROP(List, &TFoo::FList, &TFoo::FList);
VQ_PROP(Flag, &TFoo::FFlag, &TFoo::FFlag).Default(true);
VQ_PROP(WideChar, &TFoo::FWideChar, &TFoo::FWideChar);
VQ_PROP(Slot1, &TFoo::Slot, &TFoo::SetSlot).Index(1);
VQ_PROP(ReadOnly, &TFoo::ReadOnly, nullptr);
VQ_METHOD(Changed);
VQ_END_CLASS

}  // namespace vq::test
