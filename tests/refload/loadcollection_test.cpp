// One collection's load: the server's permission asked first (its refusals
// told apart), and the file-cache road through the local provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/system/rpc.h"
#include "kernel/net_support.h"
#include "loader_classes.h"
#include "loader_fixture.h"
#include "refload/reftable.h"
#include "refload/staticrefs.h"
#include "refs/fake_refserver.h"

namespace vq::test {
namespace {

constexpr TRefCreationEntry kTwo[] = {
    {102, "REFTABLES", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr, 0, piNone},
    {230, "GLOBALSHIFTS", "TLoaderCounting", "TLoaderLeaf", "", 0, kUnset, kUnset, kUnset, false, nullptr,
     cfSourceMode1, piNone},
};

class LoadCollectionTest : public LoaderFixture {
 protected:
  LoadCollectionTest() {
    server_ = std::make_unique<TFakeRefServer>();
    client_ = std::make_unique<TNetKernel>(Station("A"));
    client_->SetServerAddress("S", Address(server_->Kernel()));
    client_->Start();
    SetNetKernel(client_.get());
    TLoaderCounting::SkipRealLoad = true;
  }
  ~LoadCollectionTest() override {
    TLoaderCounting::SkipRealLoad = false;
    ResetReferenceLoader();
    {
      TBatonRelease release;
      client_->Stop();
    }
    SetNetKernel(nullptr);
    server_.reset();
    client_.reset();
  }
  void Create() {
    TRefCreationOptions options;
    options.ServerName = "S";
    options.Table = kTwo;
    CreateReferencesEx(options);
  }
  TLoaderCounting* Counting(const std::string& name) {
    return dynamic_cast<TLoaderCounting*>(FindCollectionByName(name, false, false));
  }

  std::unique_ptr<TFakeRefServer> server_;
  std::unique_ptr<TNetKernel> client_;
};

TEST_F(LoadCollectionTest, TheServerIsAskedByNumberAndOnlyAMissingCollectionIsTolerated) {
  Create();
  LoadCollection("REFTABLES");
  auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Function, "RefCanLoadCollection");
  EXPECT_EQ(calls[0].Args, (std::vector<std::string>{"102"}));
  EXPECT_EQ(Counting("REFTABLES")->Loads, 1);

  server_->Script("RefCanLoadCollection", TFakeRefServer::TAnswer{{}, 405});
  LoadCollection("REFTABLES");
  EXPECT_EQ(Counting("REFTABLES")->Loads, 2);
  EXPECT_EQ(log_->Count("RPCExecWArgsVarRecE at LoadCollection REFTABLES failed: ERPCRunCdeclException("), 1);

  server_->Script("RefCanLoadCollection", TFakeRefServer::TAnswer{{}, 221});
  try {
    LoadCollection("REFTABLES");
    ADD_FAILURE() << "a refusal passed";
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.InnerCode, 221);
  }
  EXPECT_EQ(Counting("REFTABLES")->Loads, 2);
}

TEST_F(LoadCollectionTest, ACollectionWithoutNumberIsAskedForByName) {
  Create();
  CreateCollection(TLoaderCounting::StaticClass(), TLoaderLeaf::StaticClass(), "EXTRAS", 0, true);
  LoadCollection("EXTRAS");
  auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Function, "RefCanLoadCollectionStrName");
  EXPECT_EQ(calls[0].Args, (std::vector<std::string>{"'EXTRAS'"}));
  EXPECT_EQ(Counting("EXTRAS")->Loads, 1);
}

TEST_F(LoadCollectionTest, TheFileCacheLoadsFromTheProviderAndRaisesOnlyInModeThree) {
  RefLoader().SourceMode = TReferentCollection::smDBSync;
  RefLoader().CollFileCache = true;
  Create();
  Counting("REFTABLES")->FailProvider = true;
  Counting("GLOBALSHIFTS")->FailProvider = true;
  EXPECT_THROW(LoadCollection("REFTABLES"), EConvertError);
  EXPECT_NO_THROW(LoadCollection("GLOBALSHIFTS"));
  EXPECT_EQ(log_->Count("LoadCollection GLOBALSHIFTS failed: EConvertError(no cache)"), 1);
  // Neither asked the server nor loaded from it.
  EXPECT_TRUE(server_->Calls().empty());
  EXPECT_EQ(Counting("GLOBALSHIFTS")->Loads, 0);
}

TEST_F(LoadCollectionTest, SyncAfterLoginChecksTheStaticReferences) {
  Create();
  ClearStaticRefProps();
  RegisterStaticRefProp(TLoaderLeaf::StaticClass(), "Node", 33, TLoaderNode::StaticClass());
  SyncAfterLogin(nullptr);
  ClearStaticRefProps();
  // No class infos are loaded here, so the class has none.
  EXPECT_EQ(log_->Count("Class 'TLoaderLeaf' has no corresponding record in ClassInfos table"), 1);
  EXPECT_TRUE(server_->Calls().empty());
}

}  // namespace
}  // namespace vq::test
