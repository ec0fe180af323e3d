#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TEST(BaseTypes, NamedTypesHaveDistinctRecords) {
  const TTypeInfo* records[] = {
      TypeInfo_TMoney(),       TypeInfo_TPriceValue(),     TypeInfo_TPriceValueMain(),
      TypeInfo_TQuantity(),    TypeInfo_TRate(),           TypeInfo_TPercent(),
      TypeInfo_TSmallWeight(), TypeInfo_TPasswordString(), TypeInfo_dynstr040(),
      TypeInfo_TxsString(),    TypeInfo_TRoundRule(),      TypeInfo_TMoneyRoundRule(),
      TypeInfo_String40(),     TypeInfo_SNString(),        TypeInfo_TGeneratedWIDEPropValue(),
  };
  std::set<const TTypeInfo*> unique(std::begin(records), std::end(records));
  EXPECT_EQ(unique.size(), std::size(records));
  EXPECT_EQ(TypeInfo_TMoney()->Name, "TMoney");
  EXPECT_EQ(TypeInfo_TMoney()->Kind, tkInt64);
  EXPECT_EQ(TypeInfo_TPercent()->Kind, tkInteger);
  EXPECT_EQ(TypeInfo_SNString()->MaxLength, 31);
  EXPECT_EQ(TypeInfo_TFormat()->MaxLength, 255);
  EXPECT_EQ(TypeInfo_TRoundRule()->Kind, tkEnumeration);
  EXPECT_EQ(TypeInfo_TRoundRule()->Names().size(), 6u);
  EXPECT_EQ(GetEnumName(TypeInfo_TMoneyRoundRule(), rr1000Rubles), "rr1000Rubles");
}

TEST(BaseTypes, XsTypeByNameIgnoresCase) {
  const TTypeInfo* type = nullptr;
  EXPECT_TRUE(XsTypeByName("XS:STRING", type));
  EXPECT_EQ(type, TypeInfo_TxsString());
  EXPECT_TRUE(XsTypeByName("vq:Enum", type));
  EXPECT_EQ(type, TypeInfo_TxsEnum());
  EXPECT_TRUE(XsTypeByName("xs:normalizedstring", type));
  EXPECT_EQ(type, TypeInfo_TxsNormStr());
  EXPECT_FALSE(XsTypeByName("xs:dateTime", type));
  EXPECT_EQ(type, nullptr);
}

class Priced : public TPersistent {
  VQ_OBJECT(Priced, TPersistent)

 public:
  TRate Rate;
  TSmallWeight Small;
  TMoney Price;
  TQuantity Amount;
  TDateTime When;
  TPercent Discount() const { return discount; }
  void SetDiscount(TPercent value) { discount = value; }
  TPercent discount;
};

// The ordinary registration finds each named type's own record.
VQ_BEGIN_CLASS(Priced)
VQ_PROP(Rate, &Priced::Rate, &Priced::Rate);
VQ_PROP(Small, &Priced::Small, &Priced::Small);
VQ_PROP(Price, &Priced::Price, &Priced::Price);
VQ_PROP(Amount, &Priced::Amount, &Priced::Amount);
VQ_PROP(When, &Priced::When, &Priced::When);
VQ_PROP(Discount, &Priced::Discount, &Priced::SetDiscount);
VQ_END_CLASS

TEST(BaseTypes, OrdinaryRegistrationRecordsTheNamedType) {
  TClass cls = Priced::StaticClass();
  const TPropInfo* price = cls->FindProperty("Price");
  const TPropInfo* when = cls->FindProperty("When");
  const TPropInfo* discount = cls->FindProperty("Discount");
  EXPECT_EQ(price->PropType, TypeInfo_TMoney());
  EXPECT_EQ(price->PropType->Name, "TMoney");
  EXPECT_EQ(price->PropType->Decimals, 2);
  EXPECT_EQ(price->Kind, tkInt64);
  EXPECT_EQ(when->PropType, TypeInfo_TDateTime());
  EXPECT_EQ(when->PropType->Name, "TDateTime");
  EXPECT_EQ(discount->PropType, TypeInfo_TPercent());

  // Values pass through the property helpers as their base.
  Priced obj;
  SetInt64Prop(&obj, price, 123456);
  EXPECT_EQ(obj.Price, TMoney(123456));
  SetFloatProp(&obj, when, 45000.25);
  EXPECT_EQ(obj.When, TDateTime(45000.25));
  EXPECT_EQ(GetFloatProp(&obj, when), 45000.25);
  SetOrdProp(&obj, discount, 1550);
  EXPECT_EQ(obj.discount, TPercent(1550));
  EXPECT_EQ(GetOrdProp(&obj, discount), 1550);
}

TEST(BaseTypes, DecimalsFollowTheDeclaredType) {
  TClass cls = Priced::StaticClass();
  int64_t scale = -1;
  EXPECT_EQ(PropDecimalPlaces(cls->FindProperty("Rate"), &scale), 4);
  EXPECT_EQ(scale, 10000);
  scale = -1;
  EXPECT_EQ(PropDecimalPlaces(cls->FindProperty("Small"), &scale), 0);
  EXPECT_EQ(scale, -1);
  EXPECT_EQ(PropDecimalPlaces(cls->FindProperty("Amount")), 3);
  EXPECT_EQ(PropDecimalPlaces(cls->FindProperty("Discount")), 2);
  EXPECT_EQ(PropDecimalPlaces(cls->FindProperty("When")), 0);
  EXPECT_TRUE(IsMoneyTypeInfo(cls->FindProperty("Price")->PropType));
  EXPECT_FALSE(IsMoneyTypeInfo(cls->FindProperty("Amount")->PropType));
  EXPECT_FALSE(IsMoneyTypeInfo(TypeInfoOf<int64_t>()));
}

template <class A, class B>
concept Summable = requires(A a, B b) {
  a + b;
};

TEST(BaseTypes, FixedPointValuesAddWithinTheirOwnType) {
  static_assert(TMoney::kDecimals == 2 && TQuantity::kDecimals == 3 && TPercent::kDecimals == 2);
  static_assert(Summable<TMoney, TMoney> && !Summable<TMoney, TQuantity> && !Summable<TMoney, int64_t>);
  static_assert(!std::is_convertible_v<TMoney, TPriceValue> && sizeof(TPercent) == 4);
  TMoney total(1050);
  total += TMoney(250);
  total -= TMoney(100);
  EXPECT_EQ(total, TMoney(1200));
  EXPECT_EQ(-total, TMoney(-1200));
  EXPECT_EQ(total * 3, TMoney(3600));
  EXPECT_EQ(2 * TPercent(1500), TPercent(3000));
  EXPECT_GT(TMoney(1), TMoney(-1));
  // A date-time moves by days; two of them differ by days.
  const TDateTime t(45000.5);
  EXPECT_EQ(t + 1.5, TDateTime(45002.0));
  EXPECT_EQ(TDateTime(45002.0) - t, 1.5);
  static_assert(!Summable<TDateTime, TDateTime>);
  EXPECT_EQ(::testing::PrintToString(TMoney(1250)), "1250");
}

TEST(BaseTypes, OperationReferenceNumbers) {
  EXPECT_EQ(GetOperationParamRefNum(423), 64);
  EXPECT_EQ(GetOperationParamRefNum(419), 90);
  EXPECT_EQ(GetOperationParamRefNum(1), 0);
  EXPECT_EQ(GetRefNumOperation(64), 403);
  EXPECT_EQ(GetRefNumOperation(90), 0);
  EXPECT_EQ(GetRefNumOperation(162), 929);
}

TEST(BaseTypes, ExceptionInfoNeverFreesTheException) {
  try {
    throw tInterfacedException("broken");
  } catch (tInterfacedException& e) {
    void* p = nullptr;
    ASSERT_EQ(e.QueryInterface(IExceptionInfo::IID, &p), S_OK);
    auto* info = static_cast<IExceptionInfo*>(p);
    EXPECT_EQ(info->_Release(), 1);
    EXPECT_EQ(info->_Release(), 1);
    EXPECT_EQ(info->GetErrorCode(), -1);
    EXPECT_STREQ(info->GetMessageText(), "broken");
    EXPECT_STREQ(info->GetExceptionClassName(), "tInterfacedException");
    EXPECT_EQ(e.Message(), "broken");  // still alive
  }
}

TEST(TTempStream, SizeRewindAndRawPointer) {
  auto data = std::make_unique<streamut::TMemoryStream>();
  data->WriteBuffer("abcdef", 6);
  IPtr<ITempStream> keep(new TTempStream(std::move(data), -1));
  EXPECT_EQ(keep->GetStream()->Size(), 6);
  EXPECT_EQ(keep->GetStream()->Position(), 6);
  EXPECT_EQ(keep->GetStreamAtStart()->Position(), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(keep->RawPointer()), 6), "abcdef");

  IPtr<ITempStream> emptied(new TTempStream(std::make_unique<TStringStream>("xyz"), 0));
  EXPECT_EQ(emptied->GetStream()->Size(), 0);
  try {
    emptied->RawPointer();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TTempStream.RAWPTR: unable to load RAWPTR");
  }
}

// Records the capacities its growth rule hands to the class library.
class RecordingStream : public streamut::TMemoryStream {
 public:
  ~RecordingStream() override { Clear(); }
  int64_t lastAsked = -1;

 protected:
  void* Realloc(int64_t& newCapacity) override {
    const int64_t asked = newCapacity;
    void* p = streamut::TMemoryStream::Realloc(newCapacity);
    lastAsked = asked;
    return p;
  }
};

TEST(StreamutMemoryStream, GrowsByHalfOnceItHoldsData) {
  streamut::TMemoryStream empty;
  vq::TMemoryStream library;
  empty.SetCapacity(80000);
  library.SetCapacity(80000);
  EXPECT_EQ(empty.Capacity(), library.Capacity());

  streamut::TMemoryStream holding;
  holding.WriteBuffer("x", 1);
  holding.SetCapacity(80000);
  vq::TMemoryStream asked;
  asked.SetCapacity(120000);
  EXPECT_EQ(holding.Capacity(), asked.Capacity());
  std::string bytes(100000, 'q');
  holding.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  EXPECT_EQ(holding.Size(), 100001);
  EXPECT_EQ(static_cast<const char*>(holding.Memory())[0], 'x');
}

TEST(SaveStreamToFile, WritesAllAndRestoresThePosition) {
  test::TTempFolder folder("vq_save");
  const std::filesystem::path path = folder.File("saved");
  TStringStream s("hello world");
  s.SetPosition(4);
  SaveStreamToFile(s, path.string());
  EXPECT_EQ(s.Position(), 4);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "hello world");
  EXPECT_THROW(SaveStreamToFile(s, "/nonexistent-dir/x/y"), EFCreateError);
  EXPECT_EQ(s.Position(), 4);
}

}  // namespace
}  // namespace vq::test
