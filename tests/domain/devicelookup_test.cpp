// Device-data look-ups: the substitutions before and after processing, the
// block list, keys of 255 characters, and the bar codes of dishes with their
// duplicate rule and quantity coefficient.
#include <gtest/gtest.h>

#include <string>

#include "collection_fixture.h"
#include "domain/menu/menuitems.h"
#include "domain/stations/devicelookup.h"
#include "domain_fixture.h"
#include "refs/items/leafcollections.h"

namespace vq::test {
namespace {

class DeviceLookUps : public DomainFixture {
 protected:
  DeviceLookUps() {
    IsRefServer = true;
    lookups_ = RegisterLoaded<TDeviceDataLookUpItems>(kDeviceDataLookUpItemsRefNo, "DEVICEDATALOOKUPITEMS");
    lookups_->SetIdentRange(1, 1 << 30);
  }
  // A new posted item of that class.
  TDeviceDataLookUpItem* Post(TClass cls, const std::string& raw, const std::string& decoded, int32_t ident = 0) {
    auto* item = static_cast<TDeviceDataLookUpItem*>(lookups_->CreateNewItem(0, cls));
    item->FRAWInputData = raw;
    item->FDecodedData = decoded;
    item->FObjIdent = ident;
    try {
      item->Post();
    } catch (...) {
      item->Cancel();
      throw;
    }
    return item;
  }
  TDeviceDataLookUpItems* lookups_ = nullptr;
};

TEST_F(DeviceLookUps, SubstitutionsAndTheBlockListFindTheirOwnKindOnly) {
  Post(TDeviceDataBefSubsts::StaticClass(), "RAW1", "BEFORE");
  Post(TDeviceDataAftSubstEmployee::StaticClass(), "RAW1", "AFTER", 63);
  Post(TDeviceDataBlockList::StaticClass(), "RAW2", "stolen");
  // Two replacements of one input are both kept; a look-up finds one of them.
  ASSERT_NO_THROW(Post(TDeviceDataBefSubsts::StaticClass(), "RAW3", "first"));
  ASSERT_NO_THROW(Post(TDeviceDataBefSubsts::StaticClass(), "RAW3", "second"));

  std::string text;
  EXPECT_TRUE(SubstituteBeforeProcessing("RAW1", text));
  EXPECT_EQ(text, "BEFORE");
  EXPECT_FALSE(SubstituteBeforeProcessing("RAW2", text));
  EXPECT_EQ(text, "RAW2") << "no match gives the raw input back";
  EXPECT_TRUE(SubstituteBeforeProcessing("RAW3", text));
  EXPECT_TRUE(text == "first" || text == "second") << text;

  int32_t ident = -1;
  text = "kept";
  EXPECT_FALSE(SubstituteAfterProcessing("RAW2", text, ident));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(ident, -1);
  EXPECT_TRUE(SubstituteAfterProcessing("RAW1", text, ident));
  EXPECT_EQ(text, "AFTER");
  EXPECT_EQ(ident, 63);

  EXPECT_TRUE(FindBlockListEntry("RAW2", text));
  EXPECT_EQ(text, "stolen");
  EXPECT_FALSE(FindBlockListEntry("RAW1", text));
}

TEST_F(DeviceLookUps, KeysCompareAsTheirFirst255Characters) {
  const std::string key(255, 'k');
  Post(TDeviceDataBefSubsts::StaticClass(), key + "tail", "long");
  std::string text;
  EXPECT_TRUE(SubstituteBeforeProcessing(key, text));
  EXPECT_TRUE(SubstituteBeforeProcessing(key + "other", text));
  EXPECT_EQ(text, "long");
  EXPECT_FALSE(SubstituteBeforeProcessing(key.substr(1), text));
}

TEST_F(DeviceLookUps, AnItemWithoutInputIsNotStored) {
  EXPECT_EQ(CodeOf([&] { Post(TDeviceDataBlockList::StaticClass(), "", "why"); }), 7017);
  EXPECT_EQ(CodeOf([&] { Post(TDeviceDataBlockList::StaticClass(), "x", "why"); }), 0);
}

class DishBarCodes : public DeviceLookUps {
 protected:
  DishBarCodes() {
    RefCollectionNames()[kCategListRefNo] = "CATEGLIST";
    RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
    cats_ = new TCategListItems;
    cats_->SetName("CATEGLIST");
    menu_ = new TVQ7MenuItems;
    menu_->SetName("MENUITEMS");
    cats_->GetLeafCollections().AddCollection(menu_);
    for (int32_t ident : {0, 1}) {
      auto* c = static_cast<TCategListItem*>(cats_->CreateItem(ident));
      c->FName = dynstr040(ident == 0 ? "Root" : "Food");
      c->FStatus = rsActive;
    }
    cats_->FindRoot();
    cats_->MarkLoaded();
    menu_->MarkLoaded();
    RefCollectionNames()[kTaxDishTypesRefNo] = "TAXDISHTYPES";
    NewCollection(kTaxDishTypesRefNo, "TAXDISHTYPES")->Add(1, "VAT", 1, rsActive);
    for (int32_t ident : {100, 101}) {
      auto* dish = static_cast<TVQ7MenuItem*>(menu_->CreateItem(ident));
      dish->SetFlag(TReferentItem::rfLoading, true);
      dish->FName = dynstr040(ident == 100 ? "Borscht" : "Soljanka");
      dish->SetParent(TLinkToCategListItem(1));
      dish->FTaxDishType = TLinkToTaxDishType(1);
      dish->FCode = ident;
      dish->FStatus = rsActive;
      dish->SetFlag(TReferentItem::rfLoading, false);
    }
  }
  TVQ7MenuItem* Dish(int32_t ident) { return static_cast<TVQ7MenuItem*>(FindItem(menu_, ident, true)); }
  TCategListItems* cats_ = nullptr;
  TVQ7MenuItems* menu_ = nullptr;
};

TEST_F(DishBarCodes, OneCodeServesOneLiveDish) {
  ASSERT_NE(CreateBarCodeItem(kMenuItemsRefNo, 100, "1000", "4711"), nullptr);
  ASSERT_NE(FindLookUpItemByInput(TDeviceDataRIBarCode::StaticClass(), "4711"), nullptr);
  try {
    CreateBarCodeItem(kMenuItemsRefNo, 101, "1000", "4711");
    FAIL() << "a live dish holds the code";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 463);
    const std::string text = e.what();
    EXPECT_NE(text.find("Can not assign bar code '4711' to "), std::string::npos) << text;
    EXPECT_NE(text.find("'Soljanka' (101): same code already used for "), std::string::npos) << text;
    EXPECT_NE(text.find("'Borscht' (100)"), std::string::npos) << text;
  }
  // A deactivated dish frees its code for another one.
  Dish(100)->FStatus = rsInactive;
  lookups_->RebuildIndexes();
  EXPECT_NE(CreateBarCodeItem(kMenuItemsRefNo, 101, "1000", "4711"), nullptr);
  std::string text;
  int32_t ident = 0;
  EXPECT_TRUE(SubstituteAfterProcessing("4711", text, ident));
  EXPECT_EQ(ident, 101);
}

TEST_F(DishBarCodes, TheQuantityCoefficientReadsTheDecodedData) {
  auto* code = static_cast<TDeviceDataLookUpItem*>(lookups_->CreateNewItem(0, TDeviceDataRIBarCode::StaticClass()));
  EXPECT_EQ(code->FDecodedData, "1000");
  EXPECT_EQ(code->GetBarCodeQntCoef().Value(), 1000);
  code->FDecodedData = "x";
  EXPECT_EQ(code->GetBarCodeQntCoef().Value(), 0);
  code->SetBarCodeQntCoef(TWeight(2500));
  EXPECT_EQ(code->FDecodedData, "2500");
  code->Cancel();
  // A replacement is no bar code: it reads 0 and ignores writes.
  auto* other = static_cast<TDeviceDataLookUpItem*>(lookups_->CreateNewItem(0, TDeviceDataBefSubsts::StaticClass()));
  other->FDecodedData = "7";
  other->SetBarCodeQntCoef(TWeight(5));
  EXPECT_EQ(other->GetBarCodeQntCoef().Value(), 0);
  EXPECT_EQ(other->FDecodedData, "7");
  other->Cancel();
}

}  // namespace
}  // namespace vq::test
