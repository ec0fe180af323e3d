// The inspector captions of an item's own properties: the alias lines of
// its custom properties and, when asked for all of them, its generated
// properties in the band of their collection's entry, captioned by the
// linked item.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "domain/money/currencies.h"
#include "inspector/base/propaliases.h"
#include "refedit/window/aliascache.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "rtl/typinfo.h"
#include "support/fakeinspectordata.h"

namespace vq::test {

// An item with one value per tax of collection 12.
class TTaxedItem : public TReferentItem {
  VQ_OBJECT(TTaxedItem, TReferentItem)

 public:
  std::map<int32_t, int32_t> Values;
  static int64_t GetValue(const TObject* o, const TPropInfo* p) {
    const auto& values = static_cast<const TTaxedItem*>(o)->Values;
    auto it = values.find(p->Index);
    return it == values.end() ? 0 : it->second;
  }
  static void SetValue(TObject* o, const TPropInfo* p, int64_t v) {
    static_cast<TTaxedItem*>(o)->Values[p->Index] = int32_t(v);
  }
  int GetRefPropTypes(TRefPropTypes& types) const override {
    TRefPropType type;
    type.RefNo = 12;
    type.TypeInfo = TypeInfoOf<int32_t>();
    type.Getter = reinterpret_cast<TPropThunk>(&GetValue);
    type.Setter = reinterpret_cast<TPropThunk>(&SetValue);
    type.NameSuffix = ".v";
    types.push_back(type);
    return static_cast<int>(types.size());
  }
};

VQ_BEGIN_CLASS(TTaxedItem)
VQ_END_CLASS

namespace {

// Captions of a custom property the item's class describes.
class TWeightEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject*, TStrings* captions, TPropList&) override {
    if (captions == nullptr) return;
    captions->Add("[Extended=Extended]//");
    captions->Add("Weight=Weight//in kg");
  }
};

class GeneratedAliases : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAliasesCache();
    StartBaseReferenceManager(false, "MAN1");
    RefCollectionNames()[12] = "TAXES";
    taxes_ = new TReferentCollection(TCurrency::StaticClass(), 16, 16);
    taxes_->SetName("TAXES");
    for (auto [ident, name] : {std::pair{3, "Alpha"}, std::pair{1, "Gamma"}}) {
      TObject* tax = taxes_->CreateItem(ident);
      SetStrProp(tax, tax->ClassType()->FindProperty("Name"), name);
    }
    taxes_->MarkLoaded();
    RegisterEnumerator<TWeightEnumerator>(TTaxedItem::StaticClass());
    aliasData_.Language = [] { return std::string("English"); };
    aliasData_.Aliases = [this](TvqAliasGroupRec& rec) {
      ++queries_;
      level_.SetAsText(settings_);
      rec.Entries[0] = &level_;
      return true;
    };
  }
  void TearDown() override {
    UnregisterEnumerator<TWeightEnumerator>(TTaxedItem::StaticClass());
    ClearAliasesCache();
    StopBaseReferenceManager();
    RefCollectionNames()[12].clear();
  }
  std::string settings_ = "[Main=Main]\nCode=Code\n[Rates=Rates]\nTAXES^=Taxes\n";
  TvqAliases level_;
  TFakeInspectorData aliasData_;
  TReferentCollection* taxes_ = nullptr;
  int queries_ = 0;
};

std::string BandOf(const TvqAliases& aliases, const std::string& name) {
  TvqBandItem* band = nullptr;
  return aliases.FindProperty(name, &band) && band ? band->Name : "(none)";
}

TEST_F(GeneratedAliases, AllGeneratedPropertiesJoinTheirCollectionsBandCaptionedByTheLinkedItem) {
  TTaxedItem item;
  TvqAliases aliases;
  LoadObjectAliases(&item, aliases, true);
  struct Case {
    const char* name;
    const char* band;
    const char* caption;
  } cases[] = {
      {"TAXES^3.v", "Rates", "Alpha .v"},
      {"TAXES^1.v", "Rates", "Gamma .v"},
      {"TAXES^0.v", "Rates", ""},        // the group entry, bare
      {"Weight", "Extended", "Weight"},  // a custom property
  };
  for (const Case& c : cases) {
    TvqPropItem* prop = aliases.FindProp(c.name);
    ASSERT_NE(prop, nullptr) << c.name << "\n" << aliases.GetAsText();
    EXPECT_EQ(BandOf(aliases, c.name), c.band) << c.name;
    EXPECT_EQ(prop->Caption, c.caption) << c.name;
    EXPECT_TRUE(prop->Visible()) << c.name;
  }
  // The class's part is cached; the item's own parts are not.
  EXPECT_EQ(queries_, 1);
  EXPECT_EQ(AliasesCacheSize(), 1);
  TvqAliases cachedOnly;
  LoadClassAliases(&item, cachedOnly);
  EXPECT_EQ(cachedOnly.FindProp("TAXES^3.v"), nullptr);
  EXPECT_EQ(cachedOnly.FindProp("Weight"), nullptr);
}

TEST_F(GeneratedAliases, WithoutAllOrWithoutTheCollectionsEntryNoGeneratedPropertyIsAdded) {
  TTaxedItem item;
  TvqAliases aliases;
  LoadObjectAliases(&item, aliases);
  EXPECT_EQ(aliases.FindProp("TAXES^3.v"), nullptr);
  EXPECT_NE(aliases.FindProp("Weight"), nullptr) << "custom properties come always";
  ClearAliasesCache();
  settings_ = "[Main=Main]\nCode=Code\n";
  LoadObjectAliases(&item, aliases, true);
  EXPECT_EQ(aliases.FindProp("TAXES^3.v"), nullptr) << aliases.GetAsText();
}

TEST_F(GeneratedAliases, AFilterRefusingTheCollectionLeavesItsEntriesHidden) {
  TTaxedItem item;
  TvqAliases aliases;
  int32_t asked = 0;
  LoadObjectAliases(&item, aliases, true, [&](TObject* object, int32_t refNo) {
    EXPECT_EQ(object, &item);
    asked = refNo;
    return false;
  });
  EXPECT_EQ(asked, 12);
  TvqPropItem* prop = aliases.FindProp("TAXES^3.v");
  ASSERT_NE(prop, nullptr);
  EXPECT_FALSE(prop->Visible());
  EXPECT_FALSE(prop->Enabled());
}

TEST_F(GeneratedAliases, SeveralObjectsTakeAllGeneratedPropertiesThroughTheFilterOneObjectNone) {
  TTaxedItem first;
  TTaxedItem second;
  struct Case {
    std::vector<TObject*> objects;
    bool shown;
    bool expectEntry;
  } cases[] = {
      {{&first, &second}, true, true},
      {{&first, &second}, false, true},
      {{&first}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<TObject*> asked;
    TvqAliases aliases;
    ASSERT_TRUE(LoadObjectsAliases(c.objects, aliases, false, [&](TObject* object, int32_t refNo) {
      EXPECT_EQ(refNo, 12);
      asked.push_back(object);
      return c.shown;
    }));
    TvqPropItem* prop = aliases.FindProp("TAXES^1.v");
    ASSERT_EQ(prop != nullptr, c.expectEntry) << c.objects.size() << "\n" << aliases.GetAsText();
    if (prop == nullptr) {
      EXPECT_TRUE(asked.empty());
      continue;
    }
    EXPECT_EQ(prop->Visible(), c.shown);
    EXPECT_EQ(BandOf(aliases, "TAXES^1.v"), "Rates");
    // Each object is asked for each of its linked items, the last object first.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), &second);
    EXPECT_EQ(asked.back(), &first);
  }
}

}  // namespace
}  // namespace vq::test
