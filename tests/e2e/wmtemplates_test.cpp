// Templates of work-module parameter values kept by the reference server, end
// to end: vq7refserv on a copy of the demo data and stations of the test
// station program logged in as the demo's manager Maria (who may change cash
// stations) and the waiter Anna (who may only look).
#include <gtest/gtest.h>

#include "demoserver.h"

namespace vq::test {
namespace {

class ParameterTemplates : public DemoServerSuite {
 protected:
  ParameterTemplates() : DemoServerSuite("vqe2ewmt") {}
};

TEST_F(ParameterTemplates, AModulesValuesSavedUnderANameLoadBackAndOutliveTheServer) {
  auto maria = Station("A", "Maria");
  ExpectAnswers(*maria, {
                            {"paramtemplate UniFR.DLL:Kitchen save 1=COM1 3=9600", "OK 1"},
                            {"paramtemplate UniFR.DLL save 1=COM4", "OK 1"},
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM1,3=9600"},
                            // A second save under the name replaces the values whole.
                            {"paramtemplate UniFR.DLL:Kitchen save 1=COM2", "OK 1"},
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM2"},
                            // The module file is compared without case, the template name with it.
                            {"paramtemplate unifr.dll:Kitchen load", "OK 1=COM2"},
                            {"paramtemplate UniFR.DLL:kitchen load", "ERR 5132 "},
                            {"paramtemplate UniFR.DLL load", "OK 1=COM4"},
                            {"paramtemplate Other.dll load", "ERR 5132 "},
                            {"paramtemplate Other.dll:Kitchen load", "ERR 5132 "},
                            {"paramtemplate - list", "OK UniFR.DLL|UniFR.DLL:Kitchen"},
                        });
  maria.reset();
  StartServer();
  auto again = Station("B", "Maria");
  ExpectAnswers(*again, {
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM2"},
                            {"paramtemplate - list", "OK UniFR.DLL|UniFR.DLL:Kitchen"},
                        });
}

TEST_F(ParameterTemplates, NamesArePlainTextOfAtMost64Characters) {
  auto maria = Station("A", "Maria");
  std::string accented;
  for (int i = 0; i < 64; ++i) accented += "\xc3\xa9";  // 64 characters in 128 bytes
  const struct {
    std::string line;
    const char* answer;
  } cases[] = {
      {"UniFR.DLL:" + std::string(64, 'k'), "OK 1"},
      {"UniFR.DLL:" + std::string(65, 'k'), "ERR 5131 "},
      {"UniFR.DLL:" + accented, "OK 1"},
      {"UniFR.DLL:" + accented + "e", "ERR 5131 "},
      {std::string(65, 'm') + ".dll", "ERR 5131 "},
      {"UniFR.DLL:", "ERR 5131 "},
      {":Kitchen", "ERR 5131 "},
      {"", "ERR 5131 "},
      {"UniFR.DLL:Kit\nchen", "ERR 5131 "},
      {"UniFR.DLL:Kit\tchen", "ERR 5131 "},
      {"UniFR.DLL:Kit\xff", "ERR 5131 "},  // not UTF-8
      {"UniFR.DLL:Kit\xc3", "ERR 5131 "},  // a cut character
      {"UniFR.DLL:Kit chen: 2", "OK 1"},   // spaces and later colons are the name's own
  };
  for (const auto& c : cases) {
    const std::string answer = maria->Ask("paramtemplate " + Hex(c.line) + " save 1=COM1");
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.line << ": " << answer;
  }
  const std::string list = maria->Ask("paramtemplate - list");
  EXPECT_NE(list.find("UniFR.DLL:Kit chen: 2"), std::string::npos) << list;
  EXPECT_EQ(list.find(std::string(65, 'k')), std::string::npos) << list;
  EXPECT_EQ(maria->Ask("paramtemplate " + Hex("UniFR.DLL:Kit chen: 2") + " load"), "OK 1=COM1");
}

TEST_F(ParameterTemplates, OnlyAUserWhoMayChangeStationsSavesOrLoads) {
  auto maria = Station("A", "Maria");
  ASSERT_EQ(maria->Ask("paramtemplate UniFR.DLL:Kitchen save 1=COM1"), "OK 1");
  auto anna = Station("B", "Anna");
  ExpectAnswers(*anna, {
                           {"paramtemplate UniFR.DLL:Kitchen save 1=COM9", "ERR 221 "},
                           {"paramtemplate UniFR.DLL:Kitchen load", "ERR 221 "},
                       });
  // Her refused save changed nothing; an unknown kind is no request.
  ExpectAnswers(*maria, {
                            {"paramtemplate UniFR.DLL:Kitchen load", "OK 1=COM1"},
                            {"call RefDefaultWMParametersOP UniFR.DLL:Kitchen 7", "ERR 5114 "},
                            // A save without values is no request either.
                            {"call RefDefaultWMParametersOP UniFR.DLL:Kitchen 0", "ERR 5114 "},
                        });
}

}  // namespace
}  // namespace vq::test
