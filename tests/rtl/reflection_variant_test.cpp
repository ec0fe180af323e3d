#include <gtest/gtest.h>

#include "rtl/classes.h"
#include "rtl/variant.h"

namespace vq::test {
namespace {

class TVarHolder : public TPersistent {
  VQ_OBJECT(TVarHolder, TPersistent)
 public:
  Variant FValue;
  int FCode = 0;
};

}  // namespace

VQ_BEGIN_CLASS(TVarHolder)
VQ_PROP(Value, &TVarHolder::FValue, &TVarHolder::FValue);
VQ_PROP(Code, &TVarHolder::FCode, &TVarHolder::FCode);
VQ_END_CLASS

namespace {

TEST(ReflectionVariant, VariantPropertiesReadAndWriteThroughTheRecord) {
  TVarHolder h;
  const TPropInfo* value = h.ClassType()->FindProperty("Value");
  EXPECT_EQ(value->Kind, tkVariant);
  EXPECT_EQ(value->PropType->Name, "Variant");
  SetVariantProp(&h, value, Variant(42));
  EXPECT_EQ(h.FValue.AsInteger(), 42);
  h.FValue = Variant("text");
  EXPECT_EQ(GetVariantProp(&h, value).AsString(), "text");
  EXPECT_THROW(GetOrdProp(&h, value), EPropertyError);
  EXPECT_THROW(GetVariantProp(&h, h.ClassType()->FindProperty("Code")), EPropertyError);
}

}  // namespace
}  // namespace vq::test
