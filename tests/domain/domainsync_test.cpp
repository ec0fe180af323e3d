// The domain synchroniser's void events for older stations, the restaurant
// filter of collection writes, and the flat child lists of older stations.
#include <gtest/gtest.h>

#include <string>

#include "core/log_capture.h"
#include "domain/domainsync.h"
#include "domain/employees.h"
#include "domain/screenforms.h"
#include "kernel/errorkernel.h"
#include "refs/eventrecord.h"
#include "refs/regconnections.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class DomainSyncTest : public DomainFixture {
 protected:
  ~DomainSyncTest() override {
    FreeRegisteredConnects();
    ErrorKernel().Reset();
  }
  void Connect(const std::string& version, int32_t kind = 1) {
    GetRegisteredConnects().Add({"ST" + std::to_string(GetRegisteredConnects().Count()), version, kind});
  }
};

TEST_F(DomainSyncTest, ChangesOfHighRightsGoToNobodyWhileAnOlderStationIsConnected) {
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  TTestNamedCollection* rights = NewCollection(5, "RIGHTS");
  TTestNamedCollection* other = NewCollection(30, "THINGS");
  TVQ7Synchronizer rightsSync(rights), otherSync(other);

  // Only stations that read every event: nothing is void.
  Connect("7.4.21.145");
  Connect("7.5.0.0", 2);
  EXPECT_EQ(rightsSync.GetEventClients(seItemModified, 300), "");
  // A station reporting the same version with leading zeros is that version.
  Connect("7.04.21.145", 5);
  EXPECT_EQ(rightsSync.EventReceivers(seItemModified, 300), "");
  // A kind that does not read events does not count.
  Connect("7.4.0.0", 3);
  EXPECT_EQ(rightsSync.GetEventClients(seItemModified, 300), "");

  Connect("7.4.21.144", 1);
  struct Case {
    TVQ7Synchronizer* sync;
    uint8_t type;
    int32_t ident;
    bool nobody;
  };
  const Case cases[] = {
      {&rightsSync, seItemModified, 300, true},   {&rightsSync, seItemModified, 200, false},
      {&rightsSync, seItemModified, 254, false},  {&rightsSync, seItemModified, 255, true},
      {&rightsSync, seItemDeleted, 300, true},    {&rightsSync, seItemModifiedWithProps, 300, true},
      {&rightsSync, seItemBlobModified, 300, true}, {&rightsSync, seItemOtherModified, 300, true},
      {&rightsSync, seItemChildAdded, 300, false}, {&otherSync, seItemModified, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.ident));
    EXPECT_EQ(c.sync->GetEventClients(c.type, c.ident), c.nobody ? "**NOBODY**" : "");
  }
  EXPECT_EQ(log->Count("Void event: 8, ident: 300"), 1);
  // Report rights (130) and report servers (152) follow the same rule.
  for (int32_t refNo : {130, 152}) {
    EXPECT_TRUE(IsVoidEventFor(seItemModified, refNo, 300, "7.4.21.144"));
    EXPECT_FALSE(IsVoidEventFor(seItemModified, refNo, 300, "7.4.21.145"));
  }
  ErrorKernel().SetLogFileInterface(0, nullptr);
}

TEST_F(DomainSyncTest, InstallingMakesEveryNewCollectionUseTheDomainSynchroniser) {
  const TRefSynchronizerClass saved = DefaultSynchronizerClass();
  InstallVQ7Synchronizer();
  TTestNamedCollection* c = NewCollection(30, "THINGS");
  DefaultSynchronizerClass() = saved;
  ASSERT_NE(c->GetSynchronizerObject(), nullptr);
  EXPECT_STREQ(c->GetSynchronizerObject()->ClassName(), "TVQ7Synchronizer");
  EXPECT_NE(dynamic_cast<TNetSynchronizer*>(c->GetSynchronizerObject()), nullptr);
}

}  // namespace
}  // namespace vq::test
