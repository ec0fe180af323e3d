// The start-up routine of the programs without a user (the reference server,
// the test station): every required hook set, the domain's questions
// answered No and written to the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/log_capture.h"
#include "domain/domaindialogs.h"
#include "refload/startup.h"
#include "rtl/requiredhook.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

TEST(UnattendedStartUp, SetsEveryRequiredHookAndNamesOneLeftUnset) {
  ResetHooks();
  // Every required hook the programs without a user link.
  EXPECT_EQ(UnsetRequiredHooks(),
            (std::vector<std::string>{"ClassCaptionHook", "ClassCaptionPluralHook", "ConfirmYesNoHook", "EditCheckHook",
                                      "InformationBoxHook", "NamesUniqueHook", "PrivilegeHook", "ReferringPropsHook",
                                      "RestrictionHook", "RightsCheckHook"}));
  EXPECT_NO_THROW(StartUnattendedProgram("vq7refserv"));
  EXPECT_EQ(UnsetRequiredHooks(), std::vector<std::string>{});
  InformationBoxHook.Reset();
  ConfirmYesNoHook.Reset();
  try {
    CheckRequiredHooks("vq7refserv");
    ADD_FAILURE() << "no complaint";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "vq7refserv: required hooks are not set: ConfirmYesNoHook, InformationBoxHook");
  }
}

TEST(UnattendedStartUp, AQuestionIsLoggedAndAnsweredNo) {
  auto log = std::make_shared<test::LogCapture>();
  SetLogWriter(0, log);
  StartUnattendedProgram("vq7-teststation");
  EXPECT_FALSE(ConfirmYesNoHook("Replace the charsets?"));
  InformationBoxHook("Codes above 99 are not supported");
  SetLogWriter(0, nullptr);
  EXPECT_EQ(log->Count("Answered No without a user: Replace the charsets?"), 1);
  EXPECT_EQ(log->Count("Notice: Codes above 99 are not supported"), 1);
}

}  // namespace
}  // namespace vq
