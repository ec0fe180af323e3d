// Menu items and categories: the option-bit rules, price mode and quantity
// precision, tariff limits, barcodes, category paths and activation checks.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devicelookup.h"
#include "domain_fixture.h"
#include "refs/items/leafcollections.h"
#include "refs/streams/xmlreader.h"
#include "rtl/scopeguard.h"

#include <pugixml.hpp>

namespace vq::test {
namespace {

class MenuTest : public DomainFixture {
 protected:
  MenuTest() {
    RefCollectionNames()[kCategListRefNo] = "CATEGLIST";
    RefCollectionNames()[kMenuItemsRefNo] = "MENUITEMS";
    cats_ = new TCategListItems;
    cats_->SetName("CATEGLIST");
    menu_ = new TVQ7MenuItems;
    menu_->SetName("MENUITEMS");
    cats_->GetLeafCollections().AddCollection(menu_);
    Category(0, 0, "Root");
    Category(1, 0, "Food");
    Category(2, 1, "Soups");
    cats_->FindRoot();
    item_ = static_cast<TVQ7MenuItem*>(menu_->CreateItem(100));
    item_->FName = dynstr040("Borscht");
    item_->SetParent(TLinkToCategListItem(2));
    cats_->MarkLoaded();
    menu_->MarkLoaded();
  }
  TCategListItem* Category(int32_t ident, int32_t parent, const std::string& name) {
    auto* c = static_cast<TCategListItem*>(cats_->CreateItem(ident));
    c->FParent = parent;
    c->FName = dynstr040(name);
    c->FStatus = rsActive;
    return c;
  }
  uint32_t Bits() const { return item_->GetFlags().Bits(); }
  void Load(const std::function<void()>& f) {
    item_->SetFlag(TReferentItem::rfLoading, true);
    f();
    item_->SetFlag(TReferentItem::rfLoading, false);
  }
  TCategListItems* cats_ = nullptr;
  TVQ7MenuItems* menu_ = nullptr;
  TVQ7MenuItem* item_ = nullptr;
};

TEST_F(MenuTest, OptionBitsFollowTheirDependencies) {
  item_->SetChangeQntOnce(true);
  EXPECT_EQ(Bits(), (1u << miChangeQntOnce) | (1u << miALaCarteDish) | (1u << miDontPack));
  EXPECT_EQ(CodeOf([&] { item_->SetUseRestControl(true); }), 5064);
  EXPECT_FALSE(item_->GetUseRestControl());
  EXPECT_EQ(CodeOf([&] { item_->SetFlags(TMenuItemOptions{miChangeQntOnce, miUseRestControl}); }), 5064);
  Load([&] { item_->SetUseRestControl(true); });
  EXPECT_TRUE(item_->GetUseRestControl() && item_->GetChangeQntOnce()) << "loading accepts both";

  item_->FFlags = TMenuItemOptions{miUseScales};
  item_->SetDontPack(true);
  EXPECT_EQ(Bits(), (1u << miUseScales) | (1u << miDontPack) | (1u << miALaCarteDish));
  item_->FFlags = TMenuItemOptions{miOpenPrice, miUseScales, miUsePortionWeight, miChangeQntOnce};
  item_->SetOpenPrice(false);
  EXPECT_EQ(Bits(), 0u) << "without bit 6, bits 1, 2 and 4 go too";
  item_->SetOptionBit(20, true);
  EXPECT_EQ(Bits(), 0u) << "bits above 15 are ignored";
}

TEST_F(MenuTest, PriceModeAndQuantityPrecision) {
  struct Case {
    TMIPriceMode mode;
    uint32_t bits;
  } cases[] = {
      {pmPerPortion, (1u << 6) | (1u << 3) | (1u << 2)},
      {pmPerDose, (1u << 6) | (1u << 3) | (1u << 2) | (1u << 8)},
      {pmPerUnitOfWeight, (1u << 6) | (1u << 3)},
      {pmPerPiece, 0},
  };
  for (const Case& c : cases) {
    item_->SetPriceMode(c.mode);
    EXPECT_EQ(Bits(), c.bits) << int(c.mode);
    EXPECT_EQ(item_->GetPriceMode(), c.mode);
  }
  item_->FQntDecDigits = 0;
  item_->SetPriceMode(pmPerUnitOfWeight);
  EXPECT_EQ(item_->GetQntDecDigits(), 3);
  item_->FQntDecDigits = 0;
  item_->SetPriceMode(pmPerPiece);
  EXPECT_EQ(item_->GetQntDecDigits(), 0) << "per piece leaves the precision";

  item_->FQntDecDigits = 1;
  item_->SetPortionWeight(TWeight(250));
  EXPECT_EQ(item_->GetQntDecDigits(), 2);
  EXPECT_EQ(CodeOf([&] { item_->SetQntDecDigits(4); }), 538);
  item_->SetPriceMode(pmPerPortion);
  item_->SetPortionWeight(TWeight(125));
  item_->FQntDecDigits = 3;
  EXPECT_EQ(CodeOf([&] { item_->SetQntDecDigits(1); }), 625);
  EXPECT_EQ(item_->GetQntDecDigits(), 3);
  item_->SetSaleObjectType(sotComboMenuItem);
  EXPECT_EQ(item_->GetQntDecDigits(), 0);
  item_->SetSaleObjectType(sotTarifItem);
  EXPECT_EQ(item_->GetQntDecDigits(), 3);
  EXPECT_EQ(item_->GetRealClass(), TVQ7MenuItemTarif::StaticClass());

  item_->SetRoundTime(0);
  EXPECT_EQ(item_->FRoundTime, 1);
  item_->SetCookMins(-15);
  EXPECT_EQ(item_->FCookMins, 15);
  EXPECT_EQ(WeightDigits(TWeight(1000)), 0);
  EXPECT_EQ(WeightDigits(TWeight(1500)), 1);
}

TEST_F(MenuTest, TariffLimitsRefuseContradictions) {
  item_->SetMaximumTarifTime(tIntTime(60));
  EXPECT_EQ(CodeOf([&] { item_->SetMinimumTarifTime(tIntTime(61)); }), 4134);
  item_->SetMinimumTarifTime(tIntTime(30));
  EXPECT_EQ(CodeOf([&] { item_->SetMaximumTarifTime(tIntTime(29)); }), 4134);
  EXPECT_EQ(item_->FMaximumTarifTime.Value(), 60);
  item_->SetMaxTarifAmount(TMoney(1000));
  EXPECT_EQ(CodeOf([&] { item_->SetMinTarifAmount(TMoney(1001)); }), 4134);
  item_->SetMinTarifAmount(TMoney(500));
  EXPECT_EQ(CodeOf([&] { item_->SetMaxTarifAmount(TMoney(499)); }), 4134);
  EXPECT_EQ(CodeOf([&] { item_->SetMaxTarifAmount(TMoney(0)); }), 0) << "0 means no maximum";
  item_->FRateType = rtPerHour;
  item_->FIgnoredTarifTime = tIntTime(5);
  item_->SetRateType(rtOneTime);
  EXPECT_EQ(item_->FMinimumTarifTime.Value() + item_->FMaximumTarifTime.Value() + item_->FIgnoredTarifTime.Value(), 0);
}

// With the look-up collection present the barcodes are its bar-code items.
TEST_F(MenuTest, BarcodesLiveInTheLookUpItems) {
  IsRefServer = true;  // items are deleted locally here
  auto* lookups = RegisterLoaded<TDeviceDataLookUpItems>(kDeviceDataLookUpItemsRefNo, "DEVICEDATALOOKUPITEMS");
  lookups->SetIdentRange(1, 1 << 30);
  auto* other = static_cast<TDeviceDataLookUpItem*>(lookups->CreateItem(900));
  other->FSubstitudeMode = lsmAftProcess;  // a substitution naming the item is no barcode
  other->FObjRefNo = kMenuItemsRefNo;
  other->FObjIdent = 100;
  other->FRAWInputData = "card";
  item_->SetBarCodesText("2:ab%3Bc;xyz");
  EXPECT_TRUE(item_->Barcodes.empty()) << "nothing kept with the item";
  std::vector<TDeviceDataLookUpItem*> codes;
  ASSERT_TRUE(FindLookUpItems(TDeviceDataRIBarCode::StaticClass(), kMenuItemsRefNo, 100, codes));
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0]->FRAWInputData, "ab;c");
  EXPECT_EQ(codes[0]->FDecodedData, "2000");
  EXPECT_EQ(item_->GetBarCodesText(), "2:ab%3Bc;xyz");
  EXPECT_EQ(item_->GetBarcodesFullInfo(), "ab;c\t2.000\r\nxyz\t1.000");
  item_->SetBarCodes("[ab;c], [xyz]");
  item_->SetBarCodes("123");
  EXPECT_EQ(item_->GetBarCodes(), "[ab;c], [xyz], [123]");
  item_->SetBarCodesText("9");
  EXPECT_EQ(item_->GetBarCodesText(), "9") << "the old codes go";
  EXPECT_NE(lookups->FindItem(900), nullptr) << "other look-up items stay";
}

TEST_F(MenuTest, BarcodesLeaveAndJoinTheIndexWithTheirItem) {
  IsRefServer = true;  // items are deleted locally here
  auto* lookups = RegisterLoaded<TDeviceDataLookUpItems>(kDeviceDataLookUpItemsRefNo, "DEVICEDATALOOKUPITEMS");
  lookups->SetIdentRange(1, 1 << 30);
  RefCollectionNames()[kTaxDishTypesRefNo] = "TAXDISHTYPES";
  NewCollection(kTaxDishTypesRefNo, "TAXDISHTYPES")->Add(1, "VAT", 1, rsActive);
  Load([&] {
    item_->FTaxDishType = TLinkToTaxDishType(1);
    item_->FCode = 5;
    item_->FExtCode = 5;
    item_->FStatus = rsActive;
  });
  auto* blocked = static_cast<TDeviceDataLookUpItem*>(lookups->CreateItem(900));
  blocked->FSubstitudeMode = lsmBlockList;
  blocked->FRAWInputData = "4711";
  lookups->AddToIndexes(blocked);
  item_->SetBarCodesText("4711;0815");
  auto found = [](TClass cls, const char* code) { return FindLookUpItemByInput(cls, code); };
  const TClass barcode = TDeviceDataRIBarCode::StaticClass();
  ASSERT_NE(found(barcode, "4711"), nullptr);
  EXPECT_EQ(found(barcode, "4711")->FObjIdent, 100);
  EXPECT_EQ(found(TDeviceDataBlockList::StaticClass(), "4711"), blocked) << "each kind has its own order";
  EXPECT_EQ(found(TDeviceDataAftSubsts::StaticClass(), "4711"), nullptr);
  EXPECT_EQ(found(TVQ7MenuItem::StaticClass(), "4711"), nullptr) << "no order for other classes";
  item_->SetStatus(rsInactive);
  EXPECT_EQ(found(barcode, "4711"), nullptr);
  EXPECT_EQ(found(barcode, "0815"), nullptr);
  EXPECT_EQ(found(TDeviceDataBlockList::StaticClass(), "4711"), blocked);
  item_->SetStatus(rsActive);
  EXPECT_NE(found(barcode, "4711"), nullptr);
  EXPECT_NE(found(barcode, "0815"), nullptr);
}

TEST_F(MenuTest, BarcodesTextRoundTrip) {
  item_->SetBarCodesText("2:ab%3Bc;xyz");
  ASSERT_EQ(item_->Barcodes.size(), 2u);
  EXPECT_EQ(item_->Barcodes[0], (TMenuItemBarcode{"ab;c", 2000}));
  EXPECT_EQ(item_->Barcodes[1], (TMenuItemBarcode{"xyz", 1000}));
  EXPECT_EQ(item_->GetBarCodesText(), "2:ab%3Bc;xyz");
  EXPECT_EQ(item_->GetBarCodes(), "[ab;c], [xyz]");
  EXPECT_EQ(item_->GetBarcodesFullInfo(), "ab;c\t2.000\r\nxyz\t1.000");
  EXPECT_EQ(ParseBarCodesText("a%253A;;1:"), (std::vector<TMenuItemBarcode>{{"a%3A", 1000}}))
      << "%3A decodes before %25, so an escaped percent stays a literal text; empty codes are skipped";
  item_->SetBarCodes("[ab;c], [xyz]");
  EXPECT_EQ(item_->Barcodes.size(), 2u) << "the read text changes nothing";
  item_->SetBarCodes("123");
  EXPECT_EQ(item_->Barcodes.back(), (TMenuItemBarcode{"123", 1000}));
}

TEST_F(MenuTest, CategoryPathAndHighLevelGroups) {
  EXPECT_EQ(item_->GetCategPath(), "Food\\Soups");
  EXPECT_EQ(item_->GetHighLevelGroup1().Value(), 1);
  EXPECT_EQ(item_->GetHighLevelGroup2().Value(), 2);
  EXPECT_EQ(item_->GetHighLevelGroup3().Value(), 0) << "two categories below the root";
  item_->SetParent(TLinkToCategListItem(1));
  EXPECT_EQ(item_->GetCategPath(), "Food") << "moving clears the cache";
  EXPECT_EQ(item_->GetMainParentIdent(), 1);
}

TEST_F(MenuTest, ActivationChecksByKind) {
  RefCollectionNames()[kTaxDishTypesRefNo] = "TAXDISHTYPES";
  TTestNamedCollection* fiscal = NewCollection(kTaxDishTypesRefNo, "TAXDISHTYPES");
  fiscal->Add(1, "VAT", 1, rsInactive);
  // The tariff's one detail, inactive at first.
  auto* details = RegisterLoaded<TTariffDetails>(kTariffDetailsRefNo, "TARIFFDETAILS");
  static_cast<TTariffDetail*>(details->CreateItem(1))->FTarifMenuItem = TLinkToVQ7MenuItem(100);
  struct Case {
    const char* what;
    std::function<void(TVQ7MenuItem*)> setUp;
    int32_t code;
  } cases[] = {
      {"no fiscal group", [](TVQ7MenuItem*) {}, 550},
      {"inactive fiscal group", [](TVQ7MenuItem* m) { m->FTaxDishType = TLinkToTaxDishType(1); }, 550},
      {"per portion without weight",
       [&](TVQ7MenuItem* m) {
         fiscal->Find<TTestNamed>(1)->FStatus = rsActive;
         m->FTaxDishType = TLinkToTaxDishType(1);
         m->SetPriceMode(pmPerPortion);
       },
       643},
      {"a dish that passes", [](TVQ7MenuItem* m) { m->SetPortionWeight(TWeight(300)); }, 0},
      {"tariff without an active detail", [](TVQ7MenuItem* m) { m->FSaleObjectType = sotTarifItem; }, 5087},
      {"tariff amounts",
       [&](TVQ7MenuItem* m) {
         static_cast<TTariffDetail*>(details->FindItem(1))->FStatus = rsActive;
         m->FMinTarifAmount = TMoney(500);
         m->FMaxTarifAmount = TMoney(100);
       },
       5088},
      {"tariff times",
       [](TVQ7MenuItem* m) {
         m->FMaxTarifAmount = TMoney(0);
         m->FRateType = rtPerMinute;
         m->FMinimumTarifTime = tIntTime(60);
         m->FMaximumTarifTime = tIntTime(60);
       },
       5089},
      {"no-charge above max",
       [](TVQ7MenuItem* m) {
         m->FMinimumTarifTime = tIntTime(0);
         m->FIgnoredTarifTime = tIntTime(60);
       },
       5090},
      {"no-charge above min",
       [](TVQ7MenuItem* m) {
         m->FMaximumTarifTime = tIntTime(0);
         m->FMinimumTarifTime = tIntTime(30);
       },
       5091},
      {"one-time tariffs skip the times", [](TVQ7MenuItem* m) { m->FRateType = rtOneTime; }, 0},
      {"combo without scheme", [](TVQ7MenuItem* m) { m->FSaleObjectType = sotComboMenuItem; }, 7011},
  };
  for (const Case& c : cases) {
    c.setUp(item_);
    EXPECT_EQ(CodeOf([&] { item_->RefreshDerived(); }), c.code) << c.what;
  }
}

// Tariffs with their details (collection 140): the cycle through linked
// tariffs, the default detail that stays first, the right tariffs need.
class TariffTest : public MenuTest {
 protected:
  TariffTest() {
    details_ = RegisterLoaded<TTariffDetails>(kTariffDetailsRefNo, "TARIFFDETAILS");
    item_->FSaleObjectType = sotTarifItem;
    RefCollectionNames()[kTaxDishTypesRefNo] = "TAXDISHTYPES";
    NewCollection(kTaxDishTypesRefNo, "TAXDISHTYPES")->Add(1, "VAT", 1, rsActive);
    item_->FTaxDishType = TLinkToTaxDishType(1);
  }
  TVQ7MenuItem* Tariff(int32_t ident, const std::string& name) {
    auto* t = static_cast<TVQ7MenuItem*>(menu_->CreateItem(ident));
    t->FName = dynstr040(name);
    t->FSaleObjectType = sotTarifItem;
    return t;
  }
  TTariffDetail* Detail(int32_t ident, int32_t tariff, int32_t priority, int32_t linked, TRecordStatus status) {
    auto* d = static_cast<TTariffDetail*>(details_->CreateItem(ident));
    d->FName = dynstr040("D" + std::to_string(ident));
    d->FTarifMenuItem = TLinkToVQ7MenuItem(tariff);
    d->FPriority = priority;
    d->FLinkedTariffId = TLinkToVQ7MenuItemTarif(linked);
    d->FStatus = status;
    details_->RebuildOrder();
    return d;
  }
  // The text of the refusal f raises; empty when none.
  static std::string RefusalOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProcessErrorException& e) {
      return e.Message();
    }
    return {};
  }
  static std::string Cycle(const std::string& path) {
    return "Can not activate tariff 'Borscht': circular references detected (" + path + ")";
  }
  TTariffDetails* details_ = nullptr;
};

TEST_F(TariffTest, ACycleThroughLinkedTariffsRefusesTheActivation) {
  TVQ7MenuItem* pool = Tariff(101, "Pool");
  TVQ7MenuItem* darts = Tariff(102, "Darts");
  Detail(1, 100, 10, 0, rsActive);
  TTariffDetail* own = Detail(2, 100, 20, 100, rsActive);
  const std::string t = item_->GetFullName(), d2 = own->GetFullName();
  EXPECT_EQ(RefusalOf([&] { CheckTariffCycle(item_); }), Cycle(t + " -> " + d2 + " -> " + t))
      << "a detail naming its own tariff";
  own->FStatus = rsInactive;
  EXPECT_EQ(RefusalOf([&] { CheckTariffCycle(item_); }), "") << "an inactive detail does not count";

  // Borscht -> D2 -> Pool -> D3 -> Borscht: the path walked up to Pool.
  own->FStatus = rsActive;
  own->FLinkedTariffId = TLinkToVQ7MenuItemTarif(101);
  TTariffDetail* back = Detail(3, 101, 10, 100, rsActive);
  EXPECT_EQ(RefusalOf([&] { CheckTariffCycle(item_); }), Cycle(d2 + " -> " + pool->GetFullName()));
  EXPECT_EQ(CodeOf([&] { item_->RefreshDerived(); }), 7020) << "an activation check of the tariff";

  // Pool and Darts name each other, Borscht only leads there: no refusal, and the walk ends.
  back->FLinkedTariffId = TLinkToVQ7MenuItemTarif(102);
  Detail(4, 102, 10, 101, rsActive);
  EXPECT_EQ(RefusalOf([&] { CheckTariffCycle(item_); }), "");
  EXPECT_EQ(RefusalOf([&] { CheckTariffCycle(darts); }),
            "Can not activate tariff 'Darts': circular references detected (" + details_->Find(4)->GetFullName() +
                " -> " + pool->GetFullName() + ")")
      << "as seen from Darts, the loop comes back";

  // Activating a detail checks its tariff, the detail counting as active.
  back->FLinkedTariffId = TLinkToVQ7MenuItemTarif(100);
  own->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { own->RefreshDerived(); }), 7020);
  EXPECT_EQ(own->GetStatus(), rsInactive);
  own->FLinkedTariffId = TLinkToVQ7MenuItemTarif(0);
  EXPECT_EQ(CodeOf([&] { own->RefreshDerived(); }), 0);
}

TEST_F(TariffTest, TheDefaultDetailIsNeitherReplacedNorRemoved) {
  IsRefServer = true;  // items are deleted locally here
  TTariffDetail* first = Detail(1, 100, 10, 0, rsActive);
  TTariffDetail* second = Detail(2, 100, 20, 0, rsActive);
  TTariffDetail* third = Detail(3, 100, 30, 0, rsInactive);
  ASSERT_TRUE(first->IsDefaultDetail());
  const std::string refusal =
      "Can not replace, remove or deactivate default tariff detail '" + first->GetCaption(false) + "'";
  EXPECT_EQ(RefusalOf([&] { details_->MoveBeforeItem(second, first, true); }), refusal) << "another detail first";
  EXPECT_EQ(RefusalOf([&] { details_->MoveBeforeItem(first, nullptr, true); }), refusal) << "the default moved away";
  EXPECT_TRUE(first->IsDefaultDetail());
  EXPECT_EQ(CodeOf([&] { details_->MoveBeforeItem(third, second, true); }), 0) << "behind the default, moves go";
  EXPECT_EQ(CodeOf([&] { first->SetStatus(rsInactive); }), 5404);
  first->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { first->SetStatus(rsDeleted); }), 5404) << "an inactive default is not deleted either";
  EXPECT_EQ(CodeOf([&] { first->Delete(0, false); }), 5404);
  EXPECT_EQ(details_->FindItem(1), first);
  EXPECT_EQ(CodeOf([&] { second->SetStatus(rsDeleted); }), 0);
  EXPECT_EQ(CodeOf([&] { third->Delete(0, false); }), 0);
  // The server's word that the default went is taken.
  EXPECT_EQ(CodeOf([&] { details_->DeleteItem(first, 1, false, 0, true, "OTHER"); }), 0);
  EXPECT_EQ(details_->FindItem(1), nullptr);
}

TEST_F(TariffTest, TariffItemsNeedRightNinety) {
  TVQ7MenuItem* dish = Tariff(101, "Soup");
  dish->FSaleObjectType = sotMenuItem;
  menu_->SetDeleteRight(17);
  for (int32_t operation : {0, 2, 3, 8}) EXPECT_EQ(menu_->GetRight(operation, item_), 90) << operation;
  EXPECT_EQ(menu_->GetRight(2, dish), 17);
  EXPECT_EQ(menu_->GetRight(0, dish), 0);
}

// Deleting a dish takes its barcodes and its places in classifications
// along; a deletion another station made, which the server applies, brings
// those deletions of its own.
TEST_F(MenuTest, DeletingADishDeletesItsBarcodesAndDishGroupLinks) {
  IsRefServer = true;  // items are deleted locally here
  auto* lookups = RegisterLoaded<TDeviceDataLookUpItems>(kDeviceDataLookUpItemsRefNo, "DEVICEDATALOOKUPITEMS");
  lookups->SetIdentRange(1, 1 << 30);
  auto* links = RegisterLoaded<TDishGroupItems>(kDishGroupsRefNo, "DISHGROUPS");
  auto link = [&](int32_t ident, int32_t dish) {
    auto* l = static_cast<TDishGroupItem*>(links->CreateItem(ident));
    l->FChild = TLinkToVQ7MenuItem(dish);
    l->FParent = TLinkToClassificatorGroup(3 * 256 + ident);
  };
  auto* other = static_cast<TVQ7MenuItem*>(menu_->CreateItem(101));
  link(1, 100);
  link(2, 100);
  link(3, 101);
  item_->SetBarCodesText("4711;0815");
  CreateBarCodeItem(kMenuItemsRefNo, 101, "1000", "999");
  auto codesOf = [](int32_t dish) {
    std::vector<TDeviceDataLookUpItem*> codes;
    FindLookUpItems(TDeviceDataRIBarCode::StaticClass(), kMenuItemsRefNo, dish, codes);
    return codes.size();
  };
  ASSERT_EQ(codesOf(100), 2u);

  item_->Delete(0, false);
  EXPECT_EQ(menu_->FindItem(100), nullptr);
  EXPECT_EQ(codesOf(100), 0u);
  EXPECT_TRUE(links->LinksOf(100).empty());
  EXPECT_EQ(codesOf(101), 1u) << "another dish keeps its own";
  EXPECT_EQ(links->LinksOf(101).size(), 1u);

  menu_->DeleteItem(other, 1, false, 0, false, "OTHER");
  EXPECT_EQ(menu_->FindItem(101), nullptr);
  EXPECT_EQ(codesOf(101), 1u);
  EXPECT_EQ(links->LinksOf(101).size(), 1u);
}

// A course that usable menu items use takes neither Manually nor Draft.
TEST_F(MenuTest, ACourseInUseTakesNeitherManuallyNorDraft) {
  auto* courses = RegisterLoaded<TKurses>(kKursesRefNo, "KURSES");
  auto course = [&](int32_t ident, const char* name) {
    auto* k = static_cast<TKurs*>(courses->CreateItem(ident));
    k->FName = dynstr040(name);
    return k;
  };
  TKurs* soup = course(1, "Soup");
  TKurs* dessert = course(2, "Dessert");
  auto dish = [&](int32_t ident, const char* name, TRecordStatus status) {
    auto* m = static_cast<TVQ7MenuItem*>(menu_->CreateItem(ident));
    m->FName = dynstr040(name);
    m->SetFlag(TReferentItem::rfLoading, true);
    m->SetParent(TLinkToCategListItem(2));
    m->SetFlag(TReferentItem::rfLoading, false);
    m->FKurs = 1;
    m->FStatus = status;
  };
  item_->FKurs = 1;
  item_->FStatus = rsActive;
  dish(101, "Shchi", rsActive);
  dish(102, "Okroshka", rsInactive);
  std::string refusal;
  try {
    soup->SetKursFlag(kfDraft, true);
  } catch (const ProcessErrorException& e) {
    refusal = e.Message();
  }
  const std::string caption = Translate(item_->GetClassCaption());
  EXPECT_EQ(refusal, "Can not set flag 'Draft' while following menu items references course 'Soup': " + caption +
                         " 'Borscht', " + caption + " 'Shchi'");
  EXPECT_FALSE(soup->GetKursFlag(kfDraft));
  EXPECT_EQ(CodeOf([&] { soup->SetKursFlag(kfManually, true); }), 5534);
  EXPECT_EQ(CodeOf([&] { soup->SetKursFlag(kfAllowTimes, true); }), 0) << "other flags are free";
  EXPECT_EQ(CodeOf([&] { dessert->SetKursFlag(kfDraft, true); }), 0) << "no dish uses it";
  EXPECT_TRUE(dessert->GetKursFlag(kfDraft));
}

TEST_F(MenuTest, NewItemsAndCategoriesTakeTheirKindFromTheClass) {
  TVQ7MenuItemTarif tariff;
  tariff.InitNew();
  EXPECT_EQ(tariff.GetSaleObjectType(), sotTarifItem);
  EXPECT_EQ(tariff.FItemKind.Value(), 4);
  EXPECT_EQ(tariff.FGuestsDishRating.Value(), 300);
  EXPECT_EQ(tariff.FRoundTime, 1);
  TCategListItemTarif category;
  category.InitNew();
  EXPECT_EQ(category.FCategKind, 1);
  EXPECT_EQ(category.GetRealClass(), TCategListItemTarif::StaticClass());
}

// A dish read from an XML exchange file takes only values its properties
// hold: a start of sale 10^30 ms away and cooking minutes past a SmallInt
// are refused, the dish keeping what it had.
TEST_F(MenuTest, ADishFromAnExchangeFileTakesOnlyValuesItsPropertiesHold) {
  const struct {
    const char* property;
    const char* text;
  } refused[] = {{"SalesTerms_StartSale", "1000000000000000000000000000000"}, {"CookMins", "70000"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.property);
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("Item");
    node.append_attribute(c.property) = c.text;
    const double startSale = item_->FStartSale.Value();
    EXPECT_THROW(ReadObjectFromXML(*item_, node), EConvertError);
    EXPECT_EQ(item_->FStartSale.Value(), startSale);
    EXPECT_EQ(item_->FCookMins, 0);
  }
}

}  // namespace
}  // namespace vq::test
