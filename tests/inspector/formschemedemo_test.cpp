// A form scheme's rows on the demo chain: one per terminal form class with
// its instances, one per selector type whose value is the scheme's selector
// group of that type, stored on vq7refserv as a child of the scheme.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/model/itemsof.h"
#include "inspector/base/domainregs.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "support/childprocess.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class FormSchemeDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterDomainLinkEditors();
  }
  void TearDown() override {
    peer_.reset();
    chain_.Stop();
  }
  static std::string RowName(int32_t refNo, int32_t ident) {
    return GetCollectionLinkPrefix(refNo) + std::to_string(ident);
  }
  // The groups a row offers, after the empty choice.
  static std::vector<int32_t> Offered(TvqInspectorRow* row) {
    std::vector<int32_t> idents;
    row->Editor->GetValues([&](const std::string&, TObject* object) {
      if (auto* item = ObjectAs<TReferentItem>(object)) idents.push_back(item->GetIdent());
    });
    return idents;
  }

  TDemoLogin chain_;
  std::unique_ptr<TChildProcess> peer_;
};

TEST_F(FormSchemeDemo, FormClassAndSelectorTypeRowsAreShownAndAChosenGroupIsStoredOnTheServer) {
  for (int32_t refNo : {kFormsRefNo, kFormDetailsRefNo, kSelectorTypesRefNo, kSelectorGroupsRefNo,
                        kFormSchemeChildsRefNo, kFormSchemesRefNo})
    ASSERT_NE(GetCollectionByRefNo(refNo, true, true), nullptr) << refNo;
  auto* scheme = RefItemOf<TFormScheme>(kFormSchemesRefNo, kDemoFormScheme);
  ASSERT_NE(scheme, nullptr);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(scheme);

  // Only the terminal order form has a row; notes and user-form groups do not.
  TvqInspectorRow* order = inspector.FindRow(RowName(kFormsRefNo, kDemoOrderForm));
  ASSERT_NE(order, nullptr) << inspector.Dump();
  EXPECT_EQ(inspector.FindRow(RowName(kFormsRefNo, kDemoNoteForm)), nullptr);
  EXPECT_EQ(inspector.FindRow(RowName(kFormsRefNo, kDemoUserForms)), nullptr);
  std::string value;
  order->Editor->GetValue(value);
  EXPECT_EQ(value, "1 form instances");

  // Each selector type offers only its own groups; none is chosen yet.
  TvqInspectorRow* menu = inspector.FindRow(RowName(kSelectorTypesRefNo, 1));
  TvqInspectorRow* payments = inspector.FindRow(RowName(kSelectorTypesRefNo, 2));
  ASSERT_NE(menu, nullptr) << inspector.Dump();
  ASSERT_NE(payments, nullptr) << inspector.Dump();
  EXPECT_EQ(Offered(menu), (std::vector<int32_t>{kDemoMainMenuGroup, 42}));
  EXPECT_EQ(Offered(payments), std::vector<int32_t>{41});
  EXPECT_EQ(scheme->FindSelectorGroupChild(1), nullptr);
  // Choosing none where nothing was chosen stores nothing.
  const int32_t children = GetCollectionByRefNo(kFormSchemeChildsRefNo, true, true)->GetCount();
  inspector.CommitValue(payments, "0");
  EXPECT_EQ(GetCollectionByRefNo(kFormSchemeChildsRefNo, true, true)->GetCount(), children);

  ASSERT_TRUE(inspector.CommitValue(menu, "42")) << inspector.Dump();
  TFormSchemeChild* child = scheme->FindSelectorGroupChild(1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->FLinkSifr, 42);
  EXPECT_EQ(scheme->FindSelectorGroupChild(2), nullptr);
  // A second choice edits the same child instead of adding one.
  ASSERT_TRUE(inspector.CommitValue(menu, std::to_string(kDemoMainMenuGroup)));
  EXPECT_EQ(scheme->FindSelectorGroupChild(1), child);
  EXPECT_EQ(child->FLinkSifr, kDemoMainMenuGroup);
  inspector.RefreshRows(false);
  menu = inspector.FindRow(RowName(kSelectorTypesRefNo, 1));
  ASSERT_NE(menu, nullptr);
  menu->Editor->GetValue(value);
  EXPECT_EQ(value, std::to_string(kDemoMainMenuGroup));

  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERS", peer_));
  const std::string ident = std::to_string(child->GetIdent());
  ASSERT_EQ(peer_->Ask("load FORMSCHEMECHILDS").rfind("OK", 0), 0u);
  EXPECT_EQ(peer_->Ask("print FORMSCHEMECHILDS " + ident + " Parent"), "OK " + std::to_string(kDemoFormScheme));
  EXPECT_EQ(peer_->Ask("print FORMSCHEMECHILDS " + ident + " LinkRefNo"), "OK " + std::to_string(kSelectorGroupsRefNo));
  EXPECT_EQ(peer_->Ask("print FORMSCHEMECHILDS " + ident + " LinkSifr"), "OK " + std::to_string(kDemoMainMenuGroup));
}

}  // namespace
}  // namespace vq::test
