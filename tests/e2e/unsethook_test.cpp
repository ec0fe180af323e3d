// Each program, started with a required hook that its start-up routine does
// not set, stops before it serves anything and names that hook alone: every
// hook the program needs (the manager's answers to the lower libraries among
// them) its start-up sets.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

#include "support/childprocess.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7MAN_UNSET_PATH[];
extern const char VQ7REFSERV_UNSET_PATH[];
extern const char VQ7TESTSTATION_UNSET_PATH[];

namespace vq::test {
namespace {

TEST(ProgramStartUp, ARequiredHookLeftUnsetStopsEachProgramAndIsNamed) {
  TTempFolder folder;
  const std::string ini = folder.File("absent.ini");
  struct Case {
    const char* program;
    std::string command;
  };
  const Case cases[] = {
      {"vq7man", std::string("QT_QPA_PLATFORM=offscreen timeout 60 ") + VQ7MAN_UNSET_PATH},
      {"vq7refserv", std::string("timeout 60 ") + VQ7REFSERV_UNSET_PATH + " '" + ini + "'"},
      {"vq7refserv", std::string("timeout 60 ") + VQ7REFSERV_UNSET_PATH + " --init-demo '" + folder.File("demo") + "'"},
      {"vq7-teststation", std::string("timeout 60 ") + VQ7TESTSTATION_UNSET_PATH + " '" + ini + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto [status, output] = RunShell(c.command);
    EXPECT_EQ(status, 1);
    const std::string complaint = std::string(c.program) + ": required hooks are not set: ";
    const size_t at = output.find(complaint);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.substr(at, output.find('\n', at) - at), complaint + "DeliberatelyUnsetHook") << output;
    EXPECT_EQ(output.find("PORT"), std::string::npos) << "served before its start-up was complete";
    EXPECT_EQ(output.find("READY"), std::string::npos) << "served before its start-up was complete";
  }
}

}  // namespace
}  // namespace vq::test
