// The start-up routine of the programs without a user (the reference server,
// the test station): every required hook set, the domain's questions
// answered No and written to the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "domain/model/domaindialogs.h"
#include "refload/startup.h"
#include "refs/sync/netsecrets.h"
#include "refserv/refservmodules.h"
#include "rtl/requiredhook.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

TEST(UnattendedStartUp, SetsEveryRequiredHookAndNamesOneLeftUnset) {
  ResetHooks();
  // Every required hook the programs without a user link.
  EXPECT_EQ(UnsetRequiredHooks(TRequiredOf::EveryProgram),
            (std::vector<std::string>{"CallerSeesSecretsHook", "ClassCaptionHook", "ClassCaptionPluralHook",
                                      "ConfirmYesNoHook", "EditCheckHook", "InformationBoxHook", "NamesUniqueHook",
                                      "PrivilegeHook", "ReferringPropsHook", "RestrictionHook", "RightsCheckHook"}));
  EXPECT_NO_THROW(StartUnattendedProgram("vq7refserv", CallerSeesParamSecrets));
  EXPECT_EQ(UnsetRequiredHooks(TRequiredOf::EveryProgram), std::vector<std::string>{});
  InformationBoxHook.Reset();
  ConfirmYesNoHook.Reset();
  try {
    CheckRequiredHooks("vq7refserv", TRequiredOf::EveryProgram);
    ADD_FAILURE() << "no complaint";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "vq7refserv: required hooks are not set: ConfirmYesNoHook, InformationBoxHook");
  }
}

// Who sees the secrets of the items a program serves is each program's own
// rule, given at its start: with none the start stops by name, and nobody
// sees them meanwhile.
TEST(UnattendedStartUp, EachProgramGivesItsRuleForSecretsOrDoesNotStart) {
  ResetHooks();
  try {
    StartUnattendedProgram("vq7-xmlq", nullptr);
    ADD_FAILURE() << "no complaint";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "vq7-xmlq: required hooks are not set: CallerSeesSecretsHook");
  }
  EXPECT_FALSE(CallerSeesSecrets(nullptr));
  struct Case {
    const char* program;
    bool (*rule)(TReferentItem*);
  };
  const Case cases[] = {{"vq7refserv", CallerSeesParamSecrets}, {"vq7-teststation", OnlyOwnWorkSeesSecrets}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ResetHooks();
    StartUnattendedProgram(c.program, c.rule);
    EXPECT_EQ(UnsetRequiredHooks(TRequiredOf::EveryProgram), std::vector<std::string>{});
    EXPECT_TRUE(CallerSeesSecrets(nullptr)) << "the program's own work";
  }
}

TEST(UnattendedStartUp, AQuestionIsLoggedAndAnsweredNo) {
  auto log = std::make_shared<test::LogCapture>();
  SetLogWriter(0, log);
  StartUnattendedProgram("vq7-teststation", OnlyOwnWorkSeesSecrets);
  EXPECT_FALSE(ConfirmYesNoHook("Replace the charsets?"));
  InformationBoxHook("Codes above 99 are not supported");
  SetLogWriter(0, nullptr);
  EXPECT_EQ(log->Count("Answered No without a user: Replace the charsets?"), 1);
  EXPECT_EQ(log->Count("Notice: Codes above 99 are not supported"), 1);
}

}  // namespace
}  // namespace vq
