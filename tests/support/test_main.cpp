#include "support/test_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rtl/processstate.h"

namespace {

class TRestoreStartUpState : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    vq::ResetProcessState();
    vq::test::StartTestProgram();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  vq::test::StartTestProgram();
  ::testing::UnitTest::GetInstance()->listeners().Append(new TRestoreStartUpState);
  return RUN_ALL_TESTS();
}
