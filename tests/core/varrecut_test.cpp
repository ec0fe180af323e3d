#include "core/values/varrecut.h"

#include <gtest/gtest.h>

#include <string>

#include "core/values/stdtypes.h"
#include "rtl/classes.h"
#include "rtl/variant.h"

namespace vq::test {
namespace {

std::string ErrorOf(auto&& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<no error>";
}

TEST(VarRecUt, StrictReadersNameTheKind) {
  const TArrayOfConst args = {TVarRec(1),   TVarRec("a"), TVarRec(2.5), TVarRec(nullptr), TVarRec(int64_t(1) << 32),
                              TVarRec(true)};
  EXPECT_EQ(VarRecInt64Value(args[0]), 1);
  EXPECT_EQ(VarRecInt64Value(args[4]), int64_t(1) << 32);
  EXPECT_TRUE(VarRecBoolValue(args[4]));
  EXPECT_TRUE(VarRecBoolValue(args[5]));
  EXPECT_EQ(VarRecToStr(args[1]), "a");
  EXPECT_EQ(VarRecExtendedValue(args[2]), 2.5);
  EXPECT_EQ(ErrorOf([&] { VarRecExtendedValue(args[0]); }), "0 is illegal variant type for extended");
  EXPECT_EQ(ErrorOf([&] { VarRecInt64Value(args[1]); }), "11 is illegal variant type for integer");
  EXPECT_EQ(ErrorOf([&] { VarRecToStr(args[0]); }), "illegal type for string");
  EXPECT_EQ(ErrorOf([&] { VarRecObjectValue(args[0]); }), "0 is illegal variant type for instance");
  EXPECT_THROW(VarRecToBinStr(args[0]), tInterfacedException);
  EXPECT_EQ(VarRecToBinStr(TVarRec::ShortString("bin")), "bin");
  EXPECT_EQ(VarRecToStr(TVarRec(Variant(42))), "42");
}

TEST(VarRecUt, ClassReferencesAndNilPointers) {
  EXPECT_EQ(VarRecClassRefValue(TVarRec(nullptr)), nullptr);
  EXPECT_EQ(VarRecClassRefValue(TVarRec(TPersistent::StaticClass())), TPersistent::StaticClass());
  int x = 0;
  EXPECT_EQ(ErrorOf([&] { VarRecClassRefValue(TVarRec(static_cast<const void*>(&x))); }),
            "VarRecClassRefValue: only null pointers acceptable");
  EXPECT_EQ(ErrorOf([&] { VarRecClassRefValue(TVarRec(1)); }), "0 is illegal variant type for class");
}

TEST(VarRecUt, InterfacesOfObjects) {
  TComponent component(nullptr);
  TVarRec asObject(static_cast<TObject*>(&component));
  EXPECT_TRUE(VarRecInterfaceValue(asObject));
  TPersistent plain;
  EXPECT_FALSE(VarRecInterfaceValue(TVarRec(static_cast<TObject*>(&plain))));
  auto intf = VarRecQueryInterface<IInterface>(asObject);
  EXPECT_TRUE(intf);
  EXPECT_EQ(ErrorOf([&] { VarRecQueryInterface(TVarRec(static_cast<TObject*>(&plain)), ITempStream::IID); }),
            "VarRecQueryInterface: interface {C6928FDE-E474-4140-8E4C-FF193BDDDA6C} not supported");
  EXPECT_EQ(ErrorOf([&] { VarRecQueryInterface(TVarRec(3), IInterface::IID); }),
            "VarRecQueryInterface: 0 is illegal variant type for interface request");
}

TEST(VarRecUt, ConstArgsWithDefaults) {
  const TArrayOfConst args = {TVarRec(7), TVarRec(int64_t(1) << 31), TVarRec("s")};
  EXPECT_EQ(GetConstArgInt(args, -1, 5), 5);
  EXPECT_EQ(GetConstArgInt(args, 3, 5), 5);
  EXPECT_EQ(GetConstArgInt(args, 0, 5), 7);
  EXPECT_THROW(GetConstArgInt(args, 1, 5), ERangeError);
  EXPECT_EQ(GetConstArgInt64(args, 1, 0), int64_t(1) << 31);
  EXPECT_EQ(GetConstArgStr(args, 2, "d"), "s");
  EXPECT_EQ(GetConstArgStr(args, 9, "d"), "d");
  EXPECT_TRUE(GetConstArgBool(args, 0, false));
}

TEST(VarRecUt, VariantsCopiesAndFrees) {
  EXPECT_EQ(ErrorOf([] { VarRecToVariant(TVarRec(1)); }), "not implemented.");
  EXPECT_EQ(ErrorOf([] { VarRecToVariant(TVarRec(true)); }), "not implemented.");
  EXPECT_EQ(VarRecToVariant(TVarRec(int64_t(5))).AsInt64(), 5);
  EXPECT_EQ(VarRecToVariant(TVarRec(char16_t(u'Z'))).VarType(), varSmallint);
  EXPECT_EQ(VarRecToVariant(TVarRec("txt")).AsString(), "txt");

  TArrayOfConst copy;
  {
    std::string temporary = "temporary";
    const TVarRec source[] = {TVarRec::PChar(temporary), TVarRec(2.5), TVarRec(int64_t(9))};
    copy = CopyConstArray(source);
    temporary.assign(9, 'x');
  }
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[0].VType, vtAnsiString);  // a C string becomes a string
  EXPECT_EQ(VarRecToStr(copy[0]), "temporary");
  FreeConstArray(copy);
  EXPECT_TRUE(copy.empty());

  TVarRec target("old");
  EXPECT_EQ(ErrorOf([&] { CopyVarRec(TVarRec(std::u16string(u"w")), target); }), "not implemented.");
  EXPECT_EQ(target.VType, vtInteger);
  TVarRec money(Currency{12345});
  FreeVarRec(money);
  EXPECT_EQ(money.VType, vtInteger);
}

TEST(VarRecUt, DisplayTextsForLogs) {
  const TVarRec list[] = {TVarRec(1), TVarRec("a"), TVarRec(2.5), TVarRec(nullptr)};
  EXPECT_EQ(OpenArrayToDisplayStr(list), "1, a, 2.5, ");
  EXPECT_EQ(OpenArrayToDisplayStr({}), "");
  TPersistent object;
  const std::string shown = VarRecToDisplayStr(TVarRec(static_cast<TObject*>(&object)));
  EXPECT_EQ(shown.rfind("TPersistent instance ", 0), 0u);
  EXPECT_GE(shown.size(), std::string("TPersistent instance ").size() + 8);
  EXPECT_EQ(VarRecToDisplayStr(TVarRec(TPersistent::StaticClass())), "TPersistent");
  EXPECT_EQ(VarRecToDisplayStr(TVarRec(std::u16string(u"wide"))), "wide");
  EXPECT_EQ(ConstArrayToDisplayStr({TVarRec(int64_t(-3))}), "-3");
  EXPECT_EQ(VarRecKind(TVarRec(nullptr)), vrkPointer);
  TVarRecScalar out;
  EXPECT_EQ(VarRecScalarValue(TVarRec(2.5), out), vrkFloat);
  EXPECT_EQ(out.Float, 2.5);
  const TClass classes[] = {TPersistent::StaticClass(), TObject::StaticClass()};
  EXPECT_EQ(MakeArrayOfClass(classes).size(), 2u);
}

}  // namespace
}  // namespace vq::test
