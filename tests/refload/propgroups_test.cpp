// The grouped-properties enumerator: groups from system parameter 292, the
// groups of a class, their captions and the virtual properties it adds.
#include <gtest/gtest.h>

#include "domain/periphery/guests.h"
#include "domain/settings/parameters.h"
#include "kernel/kernel_test_support.h"
#include "refload/propgroups.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class PropGroupsTest : public KernelFixture {
 protected:
  PropGroupsTest() {
    StartBaseReferenceManager(false, "STATION1");
    RefCollectionNames()[kParametersRefNo] = "PARAMETERS";
    RefCollectionNames()[kGuestTypesRefNo] = "GUESTSTYPES";
    params_ = new TParameters;
    params_->SetName("PARAMETERS");
    groups_ = static_cast<TParameter*>(params_->CreateItem(kPropGroupsParameter));
    groups_->FStringValue = dynstr255("^MinGuests$\n^(max|min)\nNoSuchProperty\n[unclosed");
    params_->MarkLoaded();
    guests_ = new TReferentCollection(TGuestsType::StaticClass(), 4, 4);
    guests_->SetName("GUESTSTYPES");
    guests_->MarkLoaded();
    ResetPropGroups();
  }
  ~PropGroupsTest() override {
    ResetPropGroups();
    PropertyCaptionHook.Reset();
    StopBaseReferenceManager();
  }

  TParameters* params_ = nullptr;
  TParameter* groups_ = nullptr;
  TReferentCollection* guests_ = nullptr;
};

TEST_F(PropGroupsTest, GroupsOfAClassAndTheirCaptions) {
  PropertyCaptionHook.Set(
      [](TClass, const std::string& name) { return name == "MaxGuests" ? std::string("Most guests") : std::string(); });
  // Groups 0 and 1 match properties of guest types; 2 matches none and 3 does not compile.
  EXPECT_EQ(TPropsAsGroupPropEnumerator::GroupsOf(TGuestsType::StaticClass()), (std::vector<int>{0, 1}));
  // Only a group with a captioned property gets a caption: its letters.
  EXPECT_EQ(TPropsAsGroupPropEnumerator::GroupCaption(0), "");
  EXPECT_EQ(TPropsAsGroupPropEnumerator::GroupCaption(1), "maxmin");
  // A class without matching properties gets no group.
  EXPECT_TRUE(TPropsAsGroupPropEnumerator::GroupsOf(TReferentItem::StaticClass()).empty());
  // The list is read once: a changed parameter counts only after a reset.
  groups_->FStringValue = dynstr255("^Labels$");
  EXPECT_EQ(TPropsAsGroupPropEnumerator::GroupsOf(TGuestsType::StaticClass()).size(), 2u);
  ResetPropGroups();
  EXPECT_EQ(TPropsAsGroupPropEnumerator::GroupsOf(TGuestsType::StaticClass()), (std::vector<int>{0}));
}

TEST_F(PropGroupsTest, EnumerationAddsEmptyStringPropertiesWithCaptions) {
  TPropsAsGroupPropEnumerator enumerator;
  TGuestsType item(3);
  TStringList captions;
  TPropList list;
  enumerator.Enumerate(TGuestsType::StaticClass(), &item, &captions, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Name, "viewpropsgroups_0");
  EXPECT_EQ(list[1]->Name, "viewpropsgroups_1");
  EXPECT_EQ(list[1]->Index, 1);
  std::vector<std::string> lines;
  for (int i = 0; i < captions.Count(); ++i) lines.push_back(captions.Get(i));
  EXPECT_EQ(lines, (std::vector<std::string>{"[Grouped Properties=Grouped properties]//", "viewpropsgroups_0=//",
                                             "viewpropsgroups_1=//"}));
  SetStrProp(&item, list[0], "ignored");
  EXPECT_EQ(GetStrProp(&item, list[0]), "");
  // Without a caption list only the properties are added.
  TPropList bare;
  enumerator.Enumerate(TGuestsType::StaticClass(), nullptr, nullptr, bare);
  EXPECT_EQ(bare, list);
}

}  // namespace
}  // namespace vq::test
