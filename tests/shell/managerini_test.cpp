#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "inspector/base/inspectorstartup.h"
#include "inspector/grid/objgrid.h"
#include "kernel/errorkernel.h"
#include "olap/cube/cubefile.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "script/httpns.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/managerini.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

class ManagerIniTest : public ::testing::Test {
 protected:
  ManagerIniTest() { ErrorKernel().Reset(); }
  ~ManagerIniTest() override {
    ReleaseManagerMutex();
    SetStationLockFolder("");
    ErrorKernel().Reset();
  }
  TMemIniFile& Ini(const std::string& text) {
    const std::string file = temp_.File("vq7man.ini");
    std::ofstream(file, std::ios::trunc) << text;
    ini_ = std::make_unique<TMemIniFile>(file);
    return *ini_;
  }
  test::TTempFolder temp_{"vqshellini"};
  std::unique_ptr<TMemIniFile> ini_;
};

TEST_F(ManagerIniTest, ConfigOverridesRefEditExceptTheKeysThatReadTheOtherWay) {
  const TLoginSettings defaults = ReadLoginSettings(Ini(""), "restored");
  EXPECT_EQ(defaults.Server, "VQ7SRV");
  EXPECT_EQ(defaults.Client, "DefaultRefEditor");
  EXPECT_EQ(defaults.ShortTimeout, 20000);
  EXPECT_EQ(defaults.LongTimeout, 200000);
  EXPECT_EQ(defaults.UserName, "restored");
  EXPECT_TRUE(defaults.TerminateProcessForExit);
  EXPECT_TRUE(defaults.ManualPriceSave);
  EXPECT_EQ(defaults.ErrorLogSize, 10485760);
  EXPECT_EQ(defaults.StackFile, "vq7man.stk");

  const TLoginSettings s = ReadLoginSettings(Ini("[REFEDIT]\nServer=A\nShortTimeout=100\nErrorLogSize=5\n"
                                                 "MaxArchiveLogs=7\nStackFile=r.stk\nLongTimeout=9\n"
                                                 "ManualPriceSave=0\nAutoLogin=1\n"
                                                 "[Config]\nServer=B\nShortTimeout=200\nErrorLogSize=6\n"
                                                 "StackFile=c.stk\nLongTimeout=10\nManualPriceSave=1\n"
                                                 "UserName=cfg\n"),
                                             "restored");
  EXPECT_EQ(s.Server, "B");
  EXPECT_EQ(s.ShortTimeout, 200);
  EXPECT_EQ(s.ErrorLogSize, 5) << "REFEDIT wins for the log size";
  EXPECT_EQ(s.MaxArchiveLogs, 7);
  EXPECT_EQ(s.StackFile, "r.stk") << "REFEDIT only";
  EXPECT_EQ(s.LongTimeout, 9) << "REFEDIT only";
  EXPECT_FALSE(s.ManualPriceSave) << "REFEDIT only";
  EXPECT_TRUE(s.AutoLogin);
  EXPECT_EQ(s.UserName, "cfg");
}

TEST_F(ManagerIniTest, LoaderKeepsTheCubeFolderPartAndAppliesDebugMessages) {
  const std::string cubes = temp_.Path() + "\\Cubes\\Buffer";
  const TManagerIniSettings s = LoadManagerIni(
      Ini("[REFEDIT]\nCubeBufferPath=" + cubes + "\nCacheDataPath=cache\nDebugMessages=12, -34,x,0\n"), "SRV");
  EXPECT_EQ(s.CubeBufferPath, temp_.Path() + "/Cubes/") << "the last name is lost without a trailing separator";
  EXPECT_TRUE(std::filesystem::is_directory(temp_.Path() + "/Cubes"));
  EXPECT_EQ(s.CacheDataPath, "cache/SRV/");
  for (const char* name : {"..", "../other", "a/b", "a\\b", ""})
    EXPECT_EQ(LoadManagerIni(Ini("[REFEDIT]\nCacheDataPath=cache\n"), name).CacheDataPath, "cache/")
        << "a server name that is not one folder name stays out of the path: " << name;
  EXPECT_TRUE(s.ExecSQLRepOnServ);
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(34));
  EXPECT_TRUE(ErrorKernel().NeedProcessForCode(12));

  std::ofstream(temp_.File("file")) << "x";
  try {
    LoadManagerIni(Ini("[REFEDIT]\nCubeBufferPath=" + temp_.File("file") + "/sub/\n"), "SRV");
    ADD_FAILURE() << "no 703";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 703);
  }
}

TEST_F(ManagerIniTest, TheItalicFontFixOfTheIniReachesNewObjectGrids) {
  ScopeExit reset([] { SetObjectGridItalicFontFix(false); });
  const struct {
    const char* ini;
    bool on;
  } cases[] = {
      {"", true},  // on unless the ini says otherwise
      {"[REFEDIT]\nUseItalicFontFix=0\n", false},
      {"[Config]\nUseItalicFontFix=1\n[REFEDIT]\nUseItalicFontFix=0\n", true},
      {"[Config]\nUseItalicFontFix=0\n", false},
  };
  for (const auto& c : cases) {
    LoadManagerIniSettings(Ini(c.ini));
    EXPECT_EQ(TvqObjectGrid(test::CurrentProgramDialogs()).UseItalicFontFix, c.on) << c.ini;
  }
}

TEST_F(ManagerIniTest, TheIniSwitchesTheHttpOfScripts) {
  test::TScriptedContext context;  // the program's settings, which the loader fills
  const std::size_t defaultBody = std::size_t(16) << 20;
  const struct {
    const char* ini;
    int32_t get;  // -1: switched off; 0: asked, and the closed port gave no answer
    std::size_t body;
  } cases[] = {
      {"", -1, defaultBody},  // off unless the ini says otherwise
      {"[REFEDIT]\nScriptsAllowHTTP=1\nScriptsHTTPMaxBody=4096\n", 0, 4096},
      {"[Config]\nScriptsAllowHTTP=1\n", -1, defaultBody},  // a later file without the key turns it off again
      {"[REFEDIT]\nScriptsAllowHTTP=true\n", 0, defaultBody},
      {"[REFEDIT]\nScriptsAllowHTTP=0\n", -1, defaultBody},
  };
  for (const auto& c : cases) {
    LoadManagerIniSettings(Ini(c.ini));
    std::string text = "kept";
    EXPECT_EQ(script::ScriptHttpGet("http://127.0.0.1:1/", text), c.get) << c.ini;
    EXPECT_EQ(script::ScriptHttpBodyLimit(), c.body) << c.ini;
  }
  LoadManagerIniSettings(Ini("[REFEDIT]\nScriptsHTTPCAFile= /etc/vq7/ca.pem \n"));
  EXPECT_EQ(ProgramSettings().Value(script::kHTTPCAFileSetting), "/etc/vq7/ca.pem");
}

TEST_F(ManagerIniTest, TheCubeFolderOfTheIniHoldsTheCubeFiles) {
  ScopeExit reset([] { SetCubeBufferPath("Cubes/"); });
  const std::string cubes = temp_.File("olap") + "/";
  LoadManagerIniSettings(Ini("[REFEDIT]\nCubeBufferPath=" + cubes + "\n"));
  EXPECT_EQ(GetCubeBufferPath(), cubes);
  DeleteCubeFileAtRestart(cubes + "00000001.cub");
  EXPECT_TRUE(std::filesystem::exists(cubes + "delete-at-start.lst")) << "the cube files' list lives in that folder";
}

TEST_F(ManagerIniTest, CustomServerListKeepsElevenWithTheTypedOneFirst) {
  TMemIniFile& ini =
      Ini("[CustomSettings]\nCustomServer00=S1\nCustomServer01=\nCustomServer02=s1\nCustomServer0a=S10\n"
          "CustomServer0b=S11\n");
  EXPECT_EQ(ReadCustomServers(ini), (std::vector<std::string>{"S1", "S10"}));
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("N" + std::to_string(i));
  SaveCustomServers(ini, many, "Typed");
  EXPECT_EQ(ini.ReadString("CustomSettings", "CustomServer00", ""), "Typed");
  EXPECT_EQ(ini.ReadString("CustomSettings", "CustomServer01", ""), "N0");
  EXPECT_EQ(ini.ReadString("CustomSettings", "CustomServer0a", ""), "N9");
  EXPECT_EQ(ReadCustomServers(ini).size(), 11u);
  SaveCustomServers(ini, {"A", "B"}, "B");
  EXPECT_EQ(ini.ReadString("CustomSettings", "CustomServer00", ""), "A") << "a listed server keeps its place";
}

TEST_F(ManagerIniTest, LockFilesTellWhetherAStationRuns) {
  SetStationLockFolder(temp_.File("locks"));
  EXPECT_EQ(StationLockPath(4, "MAN/../x"), temp_.File("locks") + "/VQ7MANAGER_MAN_.._x.lock");
  EXPECT_EQ(StationLockPath(0, "A"), "");
  EXPECT_EQ(StationLockPath(4, ""), "");
  EXPECT_FALSE(IsStationRunning(kStationKindManager, "MAN1"));
  EXPECT_FALSE(CreateManagerMutex(""));
  EXPECT_TRUE(CreateManagerMutex("MAN1"));
  EXPECT_TRUE(IsStationRunning(kStationKindManager, "MAN1"));
  EXPECT_FALSE(IsStationRunning(kStationKindRefServer, "MAN1"));
  const std::string lock = StationLockPath(kStationKindManager, "MAN1");
  EXPECT_TRUE(std::filesystem::exists(lock));
  ReleaseManagerMutex();
  EXPECT_FALSE(IsStationRunning(kStationKindManager, "MAN1"));
  EXPECT_FALSE(std::filesystem::exists(lock)) << "the manager's lock file goes with it";
}

}  // namespace
}  // namespace vq
