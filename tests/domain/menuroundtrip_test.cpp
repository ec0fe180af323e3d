// A menu of 5,000 items with categories, modifier groups, modifiers and
// prices survives the net object stream and a save and fresh load through
// SQL with every stored property equal.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <random>
#include <sstream>

#include "dbroundtrip.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain_fixture.h"
#include "localdb/refsql/propconv.h"
#include "refs/items/leafcollections.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/classes.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

constexpr int kMenuItems = 5000;
constexpr int kCategories = 60;
constexpr int kModifiers = 300;

// Keeps recommended dishes as "ident:index" pairs in one column. The nested
// table of recommended dishes is not part of the SQL persistence yet.
class TRecommendedSaveLoad : public TObjectSaveLoadIntf {
  VQ_OBJECT(TRecommendedSaveLoad, TObjectSaveLoadIntf)

 public:
  TRecommendedSaveLoad() : TObjectSaveLoadIntf(TRecommendedMenuItems::StaticClass()) {}
  void Save(TObject* object, std::string& text) override {
    auto* list = static_cast<TRecommendedMenuItems*>(object);
    text.clear();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      auto* r = static_cast<TRecommendedMenuItem*>(list->GetItem(i));
      text += std::to_string(r->GetIdent()) + ":" + std::to_string(r->FPropIndex) + ";";
    }
  }
  void Load(const std::string& text, TObject* object) override {
    auto* list = static_cast<TRecommendedMenuItems*>(object);
    list->FreeAll();
    std::istringstream in(text);
    int32_t ident = 0, index = 0;
    char colon = 0, semicolon = 0;
    while (in >> ident >> colon >> index >> semicolon)
      static_cast<TRecommendedMenuItem*>(list->CreateItem(ident))->FPropIndex = index;
  }
};

VQ_BEGIN_CLASS(TRecommendedSaveLoad)
VQ_END_CLASS

// Every stored published property of an item as text, in declaration order.
std::string Snapshot(TReferentItem* item) {
  std::ostringstream out;
  out << item->GetRealClass()->ClassName() << '#' << item->GetIdent();
  for (const TPropInfo* p : item->ClassType()->Properties()) {
    if (!IsStoredProp(item, p) || !p->HasGetter()) continue;
    out << ' ' << p->Name << '=';
    switch (p->Family) {
      case TValueFamily::Ordinal:
        out << GetInt64Prop(item, p);
        break;
      case TValueFamily::Float:
        out << GetFloatProp(item, p);
        break;
      case TValueFamily::String:
        out << '[' << GetStrProp(item, p) << ']';
        break;
      case TValueFamily::Object:
        if (auto* c = ObjectAs<TSortCollection>(GetObjectProp(item, p)))
          for (int32_t i = 0; i < c->GetCount(); ++i) out << c->GetItem(i)->GetIdent() << ',';
        break;
      default:
        break;
    }
  }
  return out.str();
}

std::vector<std::string> Snapshots(TReferentCollection* c) {
  std::vector<std::string> all;
  for (int32_t i = 0; i < c->GetCount(); ++i) all.push_back(Snapshot(c->Item(i)));
  return all;
}

class MenuRoundTripTest : public DomainFixture {
 protected:
  MenuRoundTripTest() {
    const std::pair<int32_t, const char*> names[] = {
        {kCategListRefNo, "CATEGLIST"}, {kMenuItemsRefNo, "MENUITEMS"}, {kModiGroupsRefNo, "MODIGROUPS"},
        {kModifiersRefNo, "MODIFIERS"}, {kPricesRefNo, "PRICES"},       {kPriceTypesRefNo, "PRICETYPES"}};
    for (auto [refNo, name] : names) RefCollectionNames()[size_t(refNo)] = name;
    cats_ = Named(new TCategListItems, "CATEGLIST");
    menu_ = Named(new TVQ7MenuItems, "MENUITEMS");
    groups_ = Named(new TModiGroups, "MODIGROUPS");
    mods_ = Named(new tModifiers, "MODIFIERS");
    prices_ = Named(new TPrices, "PRICES");
    types_ = Named(new TPriceTypes, "PRICETYPES");
    cats_->GetLeafCollections().AddCollection(menu_);
    groups_->GetLeafCollections().AddCollection(mods_);
    Fill();
    for (TReferentCollection* c : All()) c->MarkLoaded();
  }
  ~MenuRoundTripTest() override { std::filesystem::remove_all(dir_); }

  template <class C>
  C* Named(C* c, const char* name) {
    c->SetName(name);
    return c;
  }
  std::vector<TReferentCollection*> All() const { return {cats_, menu_, groups_, mods_, types_, prices_}; }

  void Fill() {
    std::mt19937 rng(20261213);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    cats_->CreateItem(0);
    for (int i = 1; i <= kCategories; ++i) {
      auto* c = static_cast<TCategListItem*>(cats_->CreateItem(i));
      c->FParent = i <= 6 ? 0 : 1 + pick(i - 1);
      c->FName = dynstr040("Category " + std::to_string(i));
      c->FCode = i;
      c->FStatus = rsActive;
      c->FCategKind = i % 7 == 0;
      c->FComment = String100("note; 'quoted' " + std::to_string(i));
    }
    auto* type = static_cast<TPriceType*>(types_->CreateItem(1));
    type->FName = dynstr040("Main");
    type->FStatus = rsActive;
    for (int i = 1; i <= kMenuItems; ++i) {
      auto* m = static_cast<TVQ7MenuItem*>(menu_->CreateItem(i));
      m->FParent = 1 + pick(kCategories);
      m->FName = dynstr040("Dish \xD0\x96 " + std::to_string(i));
      m->FAltName = dynstr040("Alt " + std::to_string(i));
      m->FCode = i;
      m->FExtCode = 100000 + i;
      m->FStatus = TRecordStatus(1 + pick(3));
      m->FSaleObjectType = TSaleObjectType(pick(3));
      m->FFlags = TMenuItemOptions::FromBits(rng() & 0x3FF);
      m->FQntDecDigits = uint8_t(pick(4));
      m->FPortionWeight = TWeight(pick(5000));
      m->FShortName = String10("S" + std::to_string(i % 1000));
      m->FInstruct = "Boil\r\nserve";
      m->FCookMins = int16_t(pick(90));
      m->FModiScheme = pick(3);
      m->FMinTarifAmount = TMoney(pick(1000));
      m->FMaxTarifAmount = TMoney(1000 + pick(1000));
      m->FRateType = TRateType(pick(3));
      m->FMoneyRoundRule = TMoneyRoundRule(pick(11));
      m->FSalesFlag = TSalesOptions::FromBits(uint32_t(pick(4)));
      m->FStartSale = TDateTime(45000.5);
      m->FBColor = vcl::TColor(pick(0xFFFFFF));
      m->FTaxDishType = TLinkToTaxDishType(pick(5));
      m->FGuestsDishRating = TMoney(pick(500));
      for (int r = pick(3); r > 0; --r)
        static_cast<TRecommendedMenuItem*>(m->GetRecommendedMenuItems()->CreateItem(1 + pick(kMenuItems)))->FPropIndex =
            r;
      auto* price = static_cast<TCommonPriceValue*>(prices_->CreateItem(i));
      price->FPriceType = TLinkToPriceType(1);
      price->FObjectID = TLinkToSomeItem(i);
      price->FSpecies = psDish;
      price->FValue = TMoney(int64_t(pick(100000)) * (i % 11 == 0 ? -1 : 1));
      price->FModifiers = TPriceModifiers::FromBits(uint32_t(pick(8)));
    }
    groups_->CreateItem(0);
    for (int g = 1; g <= 10; ++g) {
      auto* group = static_cast<TModiGroup*>(groups_->CreateItem(g));
      group->FModiGroupType = TModiGroupType(g % 2);
      group->FName = dynstr040("Group " + std::to_string(g));
      group->FPrompt = String14("Choose");
    }
    for (int i = 1; i <= kModifiers; ++i) {
      auto* m = static_cast<TModifier*>(mods_->CreateItem(i));
      m->FParent = 1 + pick(10);
      m->FSortNum = i * 10;
      m->FName = dynstr040("Modifier " + std::to_string(i));
      m->FFlags = TModiOptions::FromBits(rng() & 0x1FF);
      m->FDish = TLinkToVQ7MenuItemUsual(1 + pick(kMenuItems));
      m->FMaxOneDish = uint8_t(pick(5));
    }
  }

  // The snapshots of every collection.
  std::vector<std::vector<std::string>> TakeAll() const {
    std::vector<std::vector<std::string>> all;
    for (TReferentCollection* c : All()) all.push_back(Snapshots(c));
    return all;
  }

  TCategListItems* cats_ = nullptr;
  TVQ7MenuItems* menu_ = nullptr;
  TModiGroups* groups_ = nullptr;
  tModifiers* mods_ = nullptr;
  TPrices* prices_ = nullptr;
  TPriceTypes* types_ = nullptr;
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("vq_menu_roundtrip_" + std::to_string(::getpid()));
};

void ExpectSame(const std::vector<std::vector<std::string>>& before,
                const std::vector<std::vector<std::string>>& after) {
  ASSERT_EQ(before.size(), after.size());
  for (size_t c = 0; c < before.size(); ++c) {
    ASSERT_EQ(before[c].size(), after[c].size()) << "collection " << c;
    for (size_t i = 0; i < before[c].size(); ++i) ASSERT_EQ(before[c][i], after[c][i]);
  }
}

TEST_F(MenuRoundTripTest, NetObjectStream) {
  const auto before = TakeAll();
  ASSERT_EQ(before[1].size(), size_t(kMenuItems));
  EXPECT_NE(before[1][0].find("CategPath=["), std::string::npos);
  std::vector<std::string> bytes;
  for (TReferentCollection* c : All()) {
    TStringStream s;
    WriteObjectToNetStream(c, nullptr, s, "*");
    bytes.push_back(s.DataString());
  }
  // Emptied and read back in place, as a load does, so the trees and links
  // stand as before.
  for (TReferentCollection* c : All()) {
    c->FreeAll();
    c->MarkUnloaded();
  }
  const std::vector<TReferentCollection*> all = All();
  for (size_t i = 0; i < all.size(); ++i) ASSERT_TRUE(NetStringToObject(*all[i], bytes[i])) << i;
  for (TReferentCollection* c : All()) c->MarkLoaded();
  ExpectSame(before, TakeAll());
}

TEST_F(MenuRoundTripTest, SqlSaveAndLoad) {
  const auto before = TakeAll();
  IPtr<IObjectSaveLoadIntf> handler(new TRecommendedSaveLoad());
  TPropConv::RegisterHandler(handler);
  ScopeExit unregister([&] { TPropConv::UnregisterHandler(handler); });
  std::filesystem::create_directories(dir_);
  ASSERT_NO_FATAL_FAILURE(RoundTripThroughDatabase(All(), (dir_ / "menu.db").string(), "vq7menu", 20000));
  // Roots (ident 0) are not rows; the classifiers make them again.
  cats_->FindRoot();
  groups_->FindRoot();
  ExpectSame(before, TakeAll());
}

}  // namespace
}  // namespace vq::test
