// Price constants and their types keep their status through a save and a
// fresh load of the local database, so a constant that was active is still
// usable (and a retired one is not) when scripts look for it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "dbroundtrip.h"
#include "domain/menu/prices.h"
#include "domain_fixture.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

struct TConstantCase {
  int32_t Ident;
  int32_t Type;
  TRecordStatus Status;
  bool Usable;  // after the load
};

// Type 1 is active, type 2 inactive: a constant is usable only when it is
// active itself and under an active type.
constexpr TConstantCase kConstantCases[] = {
    {1, 1, rsActive, true},
    {2, 1, rsInactive, false},
    {3, 1, rsDraft, false},
    {4, 2, rsActive, false},
};

class PriceConstantsStoreTest : public DomainFixture {
 protected:
  PriceConstantsStoreTest() {
    RefCollectionNames()[kPriceConstantTypesRefNo] = "PRICECONSTANTTYPES";
    RefCollectionNames()[kPriceConstantsRefNo] = "PRICECONSTANTS";
    types_ = new TPriceConstantTypes;
    types_->SetName("PRICECONSTANTTYPES");
    constants_ = new TPriceConstants;
    constants_->SetName("PRICECONSTANTS");
    types_->GetLeafCollections().AddCollection(constants_);
    types_->CreateItem(0);
    const std::pair<int32_t, TRecordStatus> types[] = {{1, rsActive}, {2, rsInactive}};
    for (auto [ident, status] : types) {
      auto* type = static_cast<TPriceConstantType*>(types_->CreateItem(ident));
      type->FName = dynstr040("Fees " + std::to_string(ident));
      type->FCode = ident;
      type->FStatus = status;
    }
    for (const TConstantCase& c : kConstantCases) {
      auto* constant = static_cast<TPriceConstant*>(constants_->CreateItem(c.Ident));
      constant->FName = dynstr040("Fee " + std::to_string(c.Ident));
      constant->FCode = c.Ident;
      constant->FParent = c.Type;
      constant->FValue = TMoney(1250 * c.Ident);
      constant->FStatus = c.Status;
    }
    types_->MarkLoaded();
    constants_->MarkLoaded();
  }
  ~PriceConstantsStoreTest() override { std::filesystem::remove_all(dir_); }

  // Saves both collections into a new database and loads them back into the
  // emptied collections.
  void SaveAndLoad() {
    std::filesystem::create_directories(dir_);
    ASSERT_NO_FATAL_FAILURE(RoundTripThroughDatabase(Both(), (dir_ / "constants.db").string(), "vq7consts", 30000));
    // The root (ident 0) is no row; the classifier makes it again.
    types_->FindRoot();
  }

  std::vector<TReferentCollection*> Both() const { return {types_, constants_}; }

  TPriceConstantTypes* types_ = nullptr;
  TPriceConstants* constants_ = nullptr;
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("vq_price_constants_" + std::to_string(::getpid()));
};

TEST_F(PriceConstantsStoreTest, StatusAndUsabilitySurviveTheDatabase) {
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
  auto* inactiveType = ObjectAs<TPriceConstantType>(static_cast<TObject*>(types_->Find(2)));
  ASSERT_NE(inactiveType, nullptr);
  EXPECT_EQ(inactiveType->GetStatus(), rsInactive);
  EXPECT_TRUE(inactiveType->IsStatusStored());
  for (const TConstantCase& c : kConstantCases) {
    SCOPED_TRACE(c.Ident);
    auto* constant = ObjectAs<TPriceConstant>(static_cast<TObject*>(constants_->Find(c.Ident)));
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->GetStatus(), c.Status);
    EXPECT_EQ(constant->FValue.Value(), 1250 * c.Ident);
    EXPECT_EQ(constant->GetParent().Value(), c.Type);
    EXPECT_EQ(RefItemIsUsable(constant), c.Usable);
  }
}

}  // namespace
}  // namespace vq::test
