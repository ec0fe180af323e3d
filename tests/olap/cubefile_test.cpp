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

#include "core/errors.h"
#include "domain/codes.h"
#include "kernel/clock.h"
#include "kernel/taskkernel.h"
#include "olap/cubefile.h"
#include "refs/refregistry.h"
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

}  // namespace
}  // namespace vq::test
