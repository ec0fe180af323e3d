// The four layers of banded property rights.
#include <gtest/gtest.h>

#include <map>

#include "domain/staff/bandedrights.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

// An alias dictionary stand-in: bands and properties by name.
class TTestAliases : public IBandedRightsTarget {
 public:
  struct TBand {
    TvqAliasOptions Options{aoEnabled, aoVisible};
    TvqBandBehavior Behavior = bbStored;
  };
  std::map<std::string, TBand> Bands;
  std::map<std::string, TvqAliasOptions> Props;
  TvqAliasOptions* BandOptions(const std::string& name, TvqBandBehavior*& behavior) override {
    auto it = Bands.find(name);
    if (it == Bands.end()) return nullptr;
    behavior = &it->second.Behavior;
    return &it->second.Options;
  }
  TvqAliasOptions* PropertyOptions(const std::string& name) override {
    auto it = Props.find(name);
    return it == Props.end() ? nullptr : &it->second;
  }
};

class BandedRightsTest : public DomainFixture {
 protected:
  BandedRightsTest() {
    RefCollectionNames()[kBandedPropsRightsRefNo] = "BANDEDPROPSRIGHTS";
    auto fresh = std::make_unique<TBandedPropsRightsCollection>();
    fresh->SetName("BANDEDPROPSRIGHTS");
    rights_ = fresh.release();
    rights_->MarkLoaded();
    aliases_.Bands["Main"];
    aliases_.Bands["Extra"];
    aliases_.Props["Code"] = TvqAliasOptions{aoEnabled, aoVisible};
  }
  TBandedPropsRights* Layer(int32_t ident, int32_t cls, int32_t role) {
    auto* layer = static_cast<TBandedPropsRights*>(rights_->CreateItem(ident));
    layer->FUserClass = cls;
    layer->FUserRole = role;
    return layer;
  }
  static void Hide(TBandedPropsRights* layer, const std::string& band) {
    layer->GetBands()->NewBand(band)->FExcluded = TvqAliasOptions{aoVisible};
  }
  static void Show(TBandedPropsRights* layer, const std::string& band) {
    layer->GetBands()->NewBand(band)->FIncluded = TvqAliasOptions{aoVisible};
  }
  bool Visible(const std::string& band) { return aliases_.Bands[band].Options.Contains(aoVisible); }

  TBandedPropsRightsCollection* rights_ = nullptr;
  TTestAliases aliases_;
};

TEST_F(BandedRightsTest, LaterLayersOverrideEarlierOnes) {
  // general hides Main; class 7 shows it; role 3 hides it; class 7 with role 3 shows it.
  Hide(Layer(1, 0, 0), "Main");
  Show(Layer(2, 7, 0), "Main");
  Hide(Layer(3, 0, 3), "Main");
  Show(Layer(4, 7, 3), "Main");
  struct Case {
    int32_t cls, role;
    bool visible;
  };
  const Case cases[] = {{0, 0, false}, {7, 0, true}, {0, 3, false}, {7, 3, true}, {8, 3, false}, {7, 4, true}};
  for (const Case& c : cases) {
    aliases_.Bands["Main"] = {};
    ApplyBandedRights(c.cls, c.role, &aliases_);
    EXPECT_EQ(Visible("Main"), c.visible) << c.cls << "/" << c.role;
    EXPECT_TRUE(Visible("Extra"));
  }
}

TEST_F(BandedRightsTest, LastGeneralLayerWinsAndBehaviourOnlyWhenFlagged) {
  Hide(Layer(1, 0, 0), "Main");
  TBandedPropsRights* last = Layer(2, 0, 0);
  TBandRight* band = last->GetBands()->NewBand("Extra");
  band->FBehavior = bbAutoCollapse;
  TBandRight* flagged = last->GetBands()->NewBand("Main");
  flagged->FBehavior = bbAutoExpand;
  flagged->FChanged = TvqChangeFlags{cfBehavior};
  ApplyBandedRights(0, 0, &aliases_);
  EXPECT_TRUE(Visible("Main"));  // the first general layer is not applied
  EXPECT_EQ(aliases_.Bands["Main"].Behavior, bbAutoExpand);
  EXPECT_EQ(aliases_.Bands["Extra"].Behavior, bbStored);
}

TEST_F(BandedRightsTest, RoleThatSeesEverything) {
  TBandedPropsRights* general = Layer(1, 0, 0);
  Hide(general, "Main");
  general->GetProps()->NewRight("Code")->FExcluded = TvqAliasOptions{aoEnabled, aoVisible};
  general->GetProps()->NewRight("Missing")->FExcluded = TvqAliasOptions{aoVisible};
  ApplyBandedRights(0, kAllVisibleRole, &aliases_);
  EXPECT_TRUE(Visible("Main"));
  EXPECT_EQ(aliases_.Props["Code"], (TvqAliasOptions{aoEnabled, aoVisible}));
  ApplyBandedRights(0, 5, &aliases_);
  EXPECT_FALSE(Visible("Main"));
  EXPECT_TRUE(aliases_.Props["Code"].Empty());
  EXPECT_EQ(aliases_.Props.count("Missing"), 0u);
  ApplyBandedRights(0, 5, nullptr);
}

TEST_F(BandedRightsTest, FindAndNumbering) {
  TBandedPropsRights* layer = Layer(1, 7, 3);
  EXPECT_EQ(rights_->FindRights(7, 3), layer);
  EXPECT_EQ(rights_->FindRights(7, 0), nullptr);
  EXPECT_EQ(layer->GetBands()->NewBand("A")->GetIdent(), 1000001);
  EXPECT_EQ(layer->GetBands()->NewBand("B")->GetIdent(), 1000002);
  EXPECT_EQ(layer->GetBands()->FindByName("b")->GetIdent(), 1000002);
  EXPECT_EQ(layer->GetProps()->FindByName("A"), nullptr);
}

}  // namespace
}  // namespace vq::test
