// The cube-file cache folder: files left for deletion at the next start are
// deleted when the next cache of the folder is made, and only inside it.
// Waiting for a rebuild on the manual clock: the wait ends when the status's
// LastStopTime moves, or with 7025 once the time limit is passed.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/system/errors.h"
#include "domain/model/codes.h"
#include "domain/olap/extbases.h"
#include "kernel/taskkernel.h"
#include "olap/cube/cubefile.h"
#include "refs/items/refregistry.h"
#include "refs/storage/memprovider.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "support/loadeditems.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

TEST(CubeFileCache, FilesListedForDeletionGoAtTheNextStart) {
  TTempFolder temp("vqcubefile");
  const std::string folder = temp.File("cubes");
  fs::create_directories(folder);
  auto touch = [](const std::string& name) { std::ofstream(name) << "cube"; };
  const std::string inside = folder + "/00000001.cub", kept = folder + "/00000002.cub";
  const std::string outside = temp.File("elsewhere.cub");
  touch(inside);
  touch(kept);
  touch(outside);

  SetCubeBufferPath(folder + "/");
  ScopeExit restore([] { SetCubeBufferPath("Cubes/"); });
  CubeFileCache();
  DeleteCubeFileAtRestart(inside);
  DeleteCubeFileAtRestart(inside);
  DeleteCubeFileAtRestart(outside);
  {
    std::ifstream list(folder + "/delete-at-start.lst");
    std::string text((std::istreambuf_iterator<char>(list)), {});
    EXPECT_EQ(text, inside + "\n" + outside + "\n") << "each file listed once";
  }
  EXPECT_TRUE(fs::exists(inside)) << "nothing goes before the next start";

  SetCubeBufferPath(folder + "/");  // as a new run of the program
  CubeFileCache();
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(outside)) << "a listed name outside the cube folder is left alone";
  EXPECT_FALSE(fs::exists(folder + "/delete-at-start.lst"));
}

class CubeRebuildWait : public ::testing::Test {
 protected:
  CubeRebuildWait() : clockScope_(clock_), task0_(std::make_unique<TTask0Scope>()) {
    CodeController().Clear();
    StartBaseReferenceManager(false, "STATION1");
    cubes_ = RegisterLoaded(new Tvq7OlapCubes, kOlapCubesRefNo, "OLAPCUBES");
    statuses_ = RegisterLoaded(new Tvq7OLAPCubeStatuses, kOlapCubeStatusesRefNo, "OLAPCUBESTATUSES");
    cube_ = LoadedItem<Tvq7OlapCube>(cubes_, 7, [](Tvq7OlapCube* c) {
      c->SetName(dynstr040("Sales"));
      c->SetCode(17);
    });
  }
  ~CubeRebuildWait() override {
    StopBaseReferenceManager();
    CodeController().Clear();
    task0_.reset();
  }
  // Runs the wait, moving the clock 100 ms each time it sleeps; the step of
  // each sleep runs before the clock moves, as a server's change event
  // arrives during the sleep. Answers the number of sleeps.
  int Sleeps(
      const std::function<void()>& wait, const std::function<void(int)>& step = [](int) {}) {
    std::atomic<bool> done{false};
    int sleeps = 0;
    std::thread helper([&] {
      while (!done) {
        if (clock_.TimedWaiters() == 0) {
          std::this_thread::yield();
          continue;
        }
        step(++sleeps);
        clock_.Advance(100);
      }
    });
    ScopeExit join([&] {
      done = true;
      helper.join();
    });
    wait();
    return sleeps;
  }

  ManualClock clock_;
  ScopedClock clockScope_;
  std::unique_ptr<TTask0Scope> task0_;  // the test thread is the trusted one
  Tvq7OlapCubes* cubes_ = nullptr;
  Tvq7OLAPCubeStatuses* statuses_ = nullptr;
  Tvq7OlapCube* cube_ = nullptr;
};

TEST_F(CubeRebuildWait, EndsWhenTheBuildStops) {
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(3, kOlapCubesRefNo, true, cube_->GetIdent());
  ASSERT_NE(status, nullptr);
  const int sleeps = Sleeps([&] { RebuildAndWait(cube_, 3, irLeaveNextTime, 10000); },
                            [&](int sleep) {
                              if (sleep == 4) status->FLastStopTime = TDateTime(46000.5);
                            });
  EXPECT_EQ(sleeps, 4);
  EXPECT_EQ(status->FImmediatly, irLeaveNextTime) << "the request was posted";
  EXPECT_EQ(statuses_->FindStatus(3, kOlapCubesRefNo, cube_->GetIdent()), status);
}

TEST_F(CubeRebuildWait, TimesOutOnceTheLimitIsPassed) {
  const struct {
    int32_t limitMs;
    int sleeps;  // before 7025
  } cases[] = {{0, 1}, {250, 3}, {300, 4}};
  for (const auto& c : cases) {
    std::string message;
    const int sleeps = Sleeps([&] {
      try {
        RebuildAndWait(cube_, 5, irChangeNextTime, c.limitMs);
      } catch (const ProcessErrorException& e) {
        message = std::to_string(e.Code) + " " + e.Message();
      }
    });
    EXPECT_EQ(sleeps, c.sleeps) << c.limitMs;
    EXPECT_NE(message.find("Cube 'Sales' (Code: 17) building: wait time out expired"), std::string::npos) << message;
    EXPECT_EQ(message.rfind("7025 ", 0), 0u) << message;
  }
}

// The statuses' store fails the first reads of the built data with a code.
class TFailingStore : public TMemoryDataProvider {
 public:
  void ReadBlobPart(TProviderKeys keys, std::string& data, bool& found, int64_t length, int64_t offset, bool& more,
                    std::string_view blobName) override {
    ++Reads;
    if (Failures > 0) {
      --Failures;
      tErrorDescr failure{.Code = FailureCode, .Raise = 1, .NoLastError = 1, .Format = "store failure %d"};
      ProcessErrorDescr(failure, {TVarRec(Reads)});
    }
    TMemoryDataProvider::ReadBlobPart(keys, data, found, length, offset, more, blobName);
  }
  int Reads = 0;
  int Failures = 0;
  int32_t FailureCode = 219;
};

class CubeFileFetch : public CubeRebuildWait {
 protected:
  CubeFileFetch() {
    IsRefServer = true;
    auto* servers = RegisterLoaded(new TVQReportServers, kReportServersRefNo, "REPORTINGSERVERS");
    LoadedItem<TVQReportServer>(servers, 3, [](TVQReportServer* s) { s->SetName(dynstr040("Reporting")); });
    store_ = new TFailingStore();
    store_->AddBlobName("Data");
    statuses_->OpenDataProvider(store_);
    status_ = FindStatus4ServAndObject(3, kOlapCubesRefNo, true, cube_->GetIdent());
    status_->FDataVer = 8;
    Data() = "built cube";
    SetCubeBufferPath(temp_.File("cubes") + "/");
  }
  ~CubeFileFetch() override {
    SetCubeBufferPath("Cubes/");
    IsRefServer = false;
  }
  std::string& Data() { return store_->Records()[status_->GetIdent()].Blobs["Data"]; }
  std::string Fetch() {
    std::ifstream in(GetCubeFile(cube_, 3), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TTempFolder temp_{"vqcubefetch"};
  TFailingStore* store_ = nullptr;
  Tvq7OLAPCubeStatus* status_ = nullptr;
};

TEST_F(CubeFileFetch, OneRetryAfter219ThenOneReportOf5058) {
  const struct {
    int failures;
    int32_t code;
    int reads;           // of the store
    const char* result;  // the file's content or the error
  } cases[] = {
      {0, 219, 1, "built cube"},
      {1, 219, 2, "built cube"},
      {2, 219, 2, "5058: Can not load cube data (cube data is empty or corrupted): store failure 1"},
      {1, 394, 1, "5058: Can not load cube data (cube data is empty or corrupted): store failure 1"},
  };
  for (const auto& c : cases) {
    ClearCubeFileCache();
    store_->Reads = 0;
    store_->Failures = c.failures;
    store_->FailureCode = c.code;
    std::string result;
    try {
      result = Fetch();
    } catch (const ProcessErrorException& e) {
      result = std::to_string(e.Code) + ": " + e.Message();
      if (const size_t at = result.find("OVALISERR("); at != std::string::npos)
        result = std::to_string(e.Code) + ": " + result.substr(result.find("):") + 3);
    }
    EXPECT_EQ(result, c.result) << c.failures << " failures of " << c.code;
    EXPECT_EQ(store_->Reads, c.reads) << c.failures << " failures of " << c.code;
  }
}

TEST_F(CubeFileFetch, TheCachedCopyServesWhileTheVersionStands) {
  EXPECT_EQ(Fetch(), "built cube");
  Data() = "rebuilt";
  EXPECT_EQ(Fetch(), "built cube");
  EXPECT_EQ(store_->Reads, 1);
  status_->FDataVer = 9;
  EXPECT_EQ(Fetch(), "rebuilt");
  status_->FDataVer = 0;
  Data() = "unversioned";
  EXPECT_EQ(Fetch(), "unversioned") << "version 0 is always fetched";
}

TEST_F(CubeFileFetch, AReferenceCubeIsRebuiltFirst) {
  cube_->FCubePurpose = caReferencesData;
  std::string content;
  const int sleeps = Sleeps([&] { content = Fetch(); },
                            [&](int sleep) {
                              if (sleep < 3) return;
                              Data() = "rebuilt now";
                              status_->FDataVer = 9;
                              status_->FLastStopTime = TDateTime(46001.0);
                            });
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(status_->FImmediatly, irLeaveNextTime);
  EXPECT_EQ(content, "rebuilt now");
}

}  // namespace
}  // namespace vq::test
