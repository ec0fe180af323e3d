// The static link properties after a real login on the demo chain: the demo
// writes a REFLINKS record for every one the manager registers, so the
// loader's check after the login reports nothing; without a record the
// check names the property.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "refload/staticrefs.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"
#include "shell/menus/menuregs.h"
#include "support/demologin.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class StaticRefsChain : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogWriter(0, log_);
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override {
    chain_.Stop();
    ClearStaticRefProps();
  }
  int Reports() const {
    return log_->Count("Static reference property") + log_->Count("has no corresponding record in ClassInfos");
  }
  std::shared_ptr<LogCapture> log_ = std::make_shared<LogCapture>();
  TDemoLogin chain_{"MANS"};
};

TEST_F(StaticRefsChain, TheDemoHasARecordForEveryStaticLinkAndAMissingOneIsNamed) {
  ASSERT_GT(RegisterStaticLinkProperties(), 0);
  CheckStaticRefProperties();
  for (const std::string& line : log_->Lines())
    EXPECT_EQ(line.find("Static reference property"), std::string::npos) << line;
  EXPECT_EQ(Reports(), 0);

  // The first registered property of a described class loses its record.
  auto* links = dynamic_cast<TRefLinks*>(CollectionByRefNo(kRefLinksRefNo));
  ASSERT_NE(links, nullptr);
  const TStaticRefProp* removed = nullptr;
  TRefLink* link = nullptr;
  for (const TStaticRefProp& p : StaticRefProps()) {
    TClassInfoItem* info = FindClassInfo(p.Owner);
    if (info == nullptr) continue;
    link = links->FindLink(info->GetRefNo(), p.Prop->Name);
    ASSERT_NE(link, nullptr) << p.Owner->ClassName() << "." << p.Prop->Name;
    removed = &p;
    break;
  }
  ASSERT_NE(removed, nullptr);
  links->DeleteAndFree(link);
  CheckStaticRefProperties();
  EXPECT_EQ(log_->Count("Static reference property '" + removed->Prop->Name + "' of class '" +
                        removed->Owner->ClassName() + "' has no record in RefLinks table"),
            1);
  EXPECT_EQ(Reports(), 1);
}

}  // namespace
}  // namespace vq::test
