// System parameters: bounds, the switches that scan every collection, and the
// readers other units use.
#include <gtest/gtest.h>

#include "domain/settings/parameters.h"
#include "domain_fixture.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/netsecrets.h"

namespace vq::test {
namespace {

class ParametersTest : public DomainFixture {
 protected:
  ParametersTest() {
    RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
    auto fresh = std::make_unique<TParameters>();
    fresh->SetName("PARAMETERS");
    params_ = fresh.release();
    params_->MarkLoaded();
  }
  TParameter* Add(int32_t ident, int32_t minValue = 0, int32_t maxValue = 0) {
    auto* p = static_cast<TParameter*>(params_->CreateItem(ident));
    p->FMinValue = minValue;
    p->FMaxValue = maxValue;
    return p;
  }
  TParameters* params_ = nullptr;
};

TEST_F(ParametersTest, Bounds) {
  TParameter* free = Add(1);
  EXPECT_EQ(CodeOf([&] { free->SetShortValue(-5); }), 0);
  EXPECT_EQ(free->FShortValue, -5);
  TParameter* bounded = Add(2, 1, 10);
  struct Case {
    int32_t value;
    int32_t code;
  };
  const Case cases[] = {{0, 640}, {1, 0}, {10, 0}, {11, 641}, {-1, 640}};
  for (const Case& c : cases) {
    bounded->FShortValue = 5;
    EXPECT_EQ(CodeOf([&] { bounded->SetShortValue(c.value); }), c.code) << c.value;
    EXPECT_EQ(bounded->FShortValue, c.code ? 5 : c.value) << c.value;
  }
  // The other checked views go through the same test.
  EXPECT_EQ(
      CodeOf([&] { SetOrdProp(bounded, TReferentItem::FindItemProperty(TParameter::StaticClass(), "EnumValue"), 12); }),
      641);
  // While loading any value is taken.
  bounded->SetFlag(TReferentItem::rfLoading, true);
  bounded->SetShortValue(0);
  EXPECT_EQ(bounded->FShortValue, 0);
}

// The kinds a parameter's exceptions may be told apart by, as the
// parameter filter editor offers them.
TEST_F(ParametersTest, ExceptionFilterKindsFollowRestaurantOrderAndTableFlags) {
  struct Case {
    TParameterFlags flags;
    bool withOrder;
    uint32_t kinds;
  };
  const Case cases[] = {
      {{pfWithRestaurant}, false, 0x708000},
      {{pfWithRestaurant, pfWithTable}, true, 0x708000},
      {{}, true, 0xFFFEFF},                           // WithOrder counts as WithTable
      {{pfWithTable}, false, 0xFFFEFF & ~0x840023u},  // less the order kinds
      {{}, false, 0xFFFEFF & ~0x840023u & ~0x1880u},  // less the order and the table kinds
  };
  int32_t ident = 100;
  for (const Case& c : cases) {
    TParameter* p = Add(++ident);
    p->FFlags = c.flags;
    p->FWithOrder = c.withOrder;
    EXPECT_EQ(p->GetExceptionFilterKinds().Bits(), c.kinds)
        << "flags " << c.flags.Bits() << " with order " << c.withOrder;
  }
}

TEST_F(ParametersTest, NameUniqueSwitchScansActiveItems) {
  TParameter* unique = Add(kParamCheckItemNameUnique);
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  c->Add(1, "Soup", 1, rsActive);
  TTestNamed* twin = c->Add(2, "soup", 2, rsActive);
  EXPECT_EQ(CodeOf([&] { unique->SetBoolValue(true); }), 646);
  EXPECT_FALSE(unique->GetBoolValue());
  twin->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { unique->SetBoolValue(true); }), 0);
  EXPECT_TRUE(GetParamBool(kParamCheckItemNameUnique, false));
  twin->FStatus = rsActive;
  EXPECT_EQ(CodeOf([&] { unique->SetBoolValue(false); }), 0);  // switching off never checks
}

TEST_F(ParametersTest, AltNameSwitchScansActiveItems) {
  TParameter* alt = Add(kParamAltNameNotEmpty);
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  TTestNamed* item = c->Add(1, "Soup", 1, rsActive);
  EXPECT_EQ(CodeOf([&] { alt->SetBoolValue(true); }), 5060);
  item->SetAltName(dynstr040("Sup"));
  EXPECT_EQ(CodeOf([&] { alt->SetBoolValue(true); }), 0);
}

TEST_F(ParametersTest, ReadersAndFlags) {
  EXPECT_EQ(GetParameterShortValue(5, 42), 42);
  EXPECT_FALSE(GetParamBool(5, false));
  TParameter* p = Add(5);
  p->FShortValue = 7;
  p->FParameter = String25("Key");
  EXPECT_EQ(GetParameterShortValue(5, 42), 7);
  EXPECT_EQ(p->GetCaption(false), "Key");
  p->FFlags = TParameterFlags{pfWithTable};
  EXPECT_TRUE(p->GetWithTable());
  p->FFlags = {};
  p->FWithOrder = true;
  EXPECT_TRUE(p->GetWithTable());
  EXPECT_EQ(IsPresetProtected(p), 0x1C);
  p->FExceptionAllowed = true;
  EXPECT_EQ(IsPresetProtected(p), 0x14);
}

// A server-only parameter's text stays on the server: the collection's net
// stream carries "[N/A]" in its place, while the server itself reads it.
TEST_F(ParametersTest, ServerOnlyTextsLeaveTheServerAsNotAvailable) {
  TParameter* hidden = Add(1);
  hidden->FParType = ptString;
  hidden->FStringValue = dynstr255("hidden-text");
  hidden->FFlags = {pfServerSideOnly};
  TParameter* shown = Add(2);
  shown->FParType = ptString;
  shown->FStringValue = dynstr255("shown-text");
  std::string out;
  {
    TNetWriter writer(out, "*");
    writer.WriteObject(params_);
    writer.Finish();
  }
  EXPECT_EQ(out.find("hidden-text"), std::string::npos);
  EXPECT_NE(out.find("[N/A]"), std::string::npos);
  EXPECT_NE(out.find("shown-text"), std::string::npos);
  EXPECT_EQ(hidden->GetStringValue().Value(), "hidden-text");
  EXPECT_EQ(GetParameterStringValue(1, ""), "hidden-text");
}

TEST_F(ParametersTest, RestaurantFullCode) {
  EXPECT_EQ(GetRestaurantFullCode(17), 17);  // no prefix parameter
  Add(kParamRestaurantPrefix)->FShortValue = 3;
  EXPECT_EQ(GetRestaurantFullCode(17), 30017);
  EXPECT_EQ(GetRestaurantFullCode(10000), -1);
  GetParameter(kParamRestaurantPrefix)->FShortValue = 300000;
  EXPECT_THROW(GetRestaurantFullCode(17), EIntOverflow);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// Every program that starts the domain model knows a password parameter's
// texts as secrets, so they go masked to stations and sealed into a local
// database whichever program writes them.
TEST_F(ParametersTest, APasswordParametersTextsAreSecretsInEveryProgram) {
  TParameter* password = Add(7);
  password->FStringValue = dynstr255("s3cret");
  password->FAltStringValue = dynstr255("alt-s3cret");
  TParameter* plain = Add(8);
  plain->FStringValue = dynstr255("visible");
  std::vector<std::string> secrets;
  CollectItemSecrets(plain, secrets);
  EXPECT_TRUE(secrets.empty());
  password->FFlags.Include(pfPassword);
  CollectItemSecrets(password, secrets);
  EXPECT_EQ(secrets, (std::vector<std::string>{"s3cret", "alt-s3cret"}));
}

}  // namespace
}  // namespace vq::test
