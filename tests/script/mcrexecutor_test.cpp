// Card-reader algorithm processing over fixture algorithms: masks, prefixes,
// script functions compiled into one program (and one by one when they
// clash), parser plug-ins, the block list, look-ups, onlyLonely, the run's
// time-out on an injected clock and the generated program text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "domain/found_fixture.h"
#include "domain/halls/restaurants.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devicelookup.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "script/mcrexecutor.h"

extern const char VQ_MCR_STUB_PARSER[];
extern const char VQ_SCRIPT_FIXTURES[];

namespace vq::test {
namespace {

using script::MatchMask;
using script::TMcrExecutor;
using script::TMCRParseResult;

class McrExecutorTest : public FoundFixture {
 protected:
  McrExecutorTest() {
    algorithms_ = Register(new TMcrAlgorithms, kMcrAlgorithmsRefNo, "MCRALGORITHMS");
    types_ = Register(NewCardReaderCollection(kInpDevTypesRefNo), kInpDevTypesRefNo, "INPDEVTYPES");
    lookups_ = Register(new TDeviceDataLookUpItems, kDeviceDataLookUpItemsRefNo, "DEVICEDATALOOKUPITEMS");
    Item<TInpDevType>(types_, 1, [](TInpDevType* t) { t->FDeviceSignalConst = "DEV_MCR"; });
    Item<TInpDevType>(types_, 2, [](TInpDevType* t) { t->FDeviceSignalConst = "DEV_SCANNER"; });
  }
  // A usable algorithm of device type 1.
  TMcrAlgorithm* Algorithm(int32_t ident, TMcrType type, const std::function<void(TMcrAlgorithm*)>& init = {}) {
    return Item<TMcrAlgorithm>(algorithms_, ident, [&](TMcrAlgorithm* a) {
      a->FStatus = rsActive;
      a->FCode = ident * 10;
      a->SetName(dynstr040("Alg" + std::to_string(ident)));
      a->FAlgType = type;
      a->FObjType = mtEmployee;
      a->GetMcrDevTypes()->SetBit(1, true);
      if (init) init(a);
    });
  }
  TMcrAlgorithm* Script(int32_t ident, const std::string& text) {
    return Algorithm(ident, mcrScript70, [&](TMcrAlgorithm* a) { a->GetMcrScrpt()->SetText(text); });
  }
  TDeviceDataLookUpItem* LookUp(int32_t ident, TLookUpSubstitudeMode mode, const std::string& raw,
                                const std::string& decoded, int32_t object = 0) {
    auto* item = Item<TDeviceDataLookUpItem>(lookups_, ident, [&](TDeviceDataLookUpItem* l) {
      l->FSubstitudeMode = mode;
      l->FRAWInputData = raw;
      l->FDecodedData = decoded;
      l->FObjRefNo = int16_t(kEmployeesRefNo);
      l->FObjIdent = object;
    });
    lookups_->AddToIndexes(item);  // the key came after the item joined the indexes
    return item;
  }
  // The result lines of one input on a new executor.
  std::vector<std::string> Process(const std::string& input, int32_t type = 1, int32_t device = 0) {
    TMcrExecutor executor;
    TMCRParseResult results(input, int16_t(device));
    EXPECT_TRUE(executor.ProcessInput(type, device, &results, input));
    std::vector<std::string> lines;
    for (int i = 0; i < results.Count(); ++i) lines.push_back(results.Get(i));
    return lines;
  }
  TReferentCollection* algorithms_ = nullptr;
  TReferentCollection* types_ = nullptr;
  TReferentCollection* lookups_ = nullptr;
};

TEST_F(McrExecutorTest, MasksExtractTheirFields) {
  const struct {
    const char* Mask;
    const char* Input;
    bool Match;
    const char* Parameter;
  } cases[] = {
      {"AB??ii", "AB..42", true, "42"},
      {"AB??ii", "AB..4x", false, ""},
      {"AB??ii", "ab..42", false, ""},  // capitals are literal
      {"AB??ii", "AB..421", false, ""},
      {"AB;?", "AB;1", false, ""},  // ";" is no mask character
      {"AAiiii*ccc", "AA0042zzzz", true, "42"},
      {"AAiiii*ccc", "AA004", false, ""},
      {"", "anything", true, "anything"},
      {"*AB", "anything", true, ""},
      {"ab-ii=j", "xy-07=3", true, "x;y;7;3"},
      {"9??+", "9ab+", true, "9ab+"},  // no fields: the compared part
      {"rr?", "05x", false, ""},       // no restaurant of the user
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Mask) + " / " + c.Input);
    std::string parameter;
    EXPECT_EQ(MatchMask(c.Mask, c.Input, parameter), c.Match);
    if (c.Match) {
      EXPECT_EQ(parameter, c.Parameter);
    }
  }
}

TEST_F(McrExecutorTest, AMaskChecksTheUsersRestaurant) {
  auto* restaurants = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
  Item<TVQ7Restaurant>(restaurants, 7, [](TVQ7Restaurant* r) {
    r->FStatus = rsActive;
    r->FCode = 5;
  });
  auto* employees = Register(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
  Item<TEmployee>(employees, 4, [](TEmployee* e) { e->FDefaultRestaurant = TLinkToRestaurant(7); });
  const int32_t user = CurrentManUser().FIdent;
  CurrentManUser().FIdent = 4;
  ScopeExit restore([user] { CurrentManUser().FIdent = user; });
  std::string parameter;
  EXPECT_TRUE(MatchMask("rr-iii", "05-123", parameter));
  EXPECT_EQ(parameter, "123");
  EXPECT_FALSE(MatchMask("rr-iii", "06-123", parameter));
}

TEST_F(McrExecutorTest, PrefixesAndMasksOfTheDeviceTypeRecognise) {
  Algorithm(1, mcrCheckPrefix, [](TMcrAlgorithm* a) { a->FPrefix = String35(";77"); });
  Algorithm(2, mcrCheckMask, [](TMcrAlgorithm* a) { a->FMCRMask = String35("???iiii"); });
  Algorithm(3, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35(";7");
    a->FMCRDeviceIdent = 9;  // another reader only
  });
  Algorithm(4, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35(";");
    a->FStatus = rsInactive;
  });
  Algorithm(5, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35(";");
    a->GetMcrDevTypes()->SetBit(1, false);
    a->GetMcrDevTypes()->SetBit(2, true);
  });
  EXPECT_EQ(Process(";771234"), (std::vector<std::string>{"1/1234", "2/1234"}));
  EXPECT_EQ(Process(";771234", 1, 9), (std::vector<std::string>{"1/1234", "2/1234", "3/71234"}));
  EXPECT_EQ(Process(";771234", 2), (std::vector<std::string>{"5/771234"}));
  EXPECT_EQ(Process("nothing"), std::vector<std::string>{});

  // A device type of 256 or more runs nothing.
  TMcrExecutor executor;
  TMCRParseResult results;
  EXPECT_FALSE(executor.ProcessInput(256, 0, &results, ";771234"));
  EXPECT_EQ(results.Count(), 0);
}

TEST_F(McrExecutorTest, ScriptsGetTheRawInputAndOthersTheReplacement) {
  LookUp(1, lsmBefProcess, "RAW", ";99REPLACED");
  Algorithm(1, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35(";99");
    a->FLookUpTableMode = ltmBefProcess;
  });
  Script(2, "begin\n  Result := DeviceSignal = DEV_MCR;\n  Parameter := Parameter + IntToStr(DeviceIdent);\nend;");
  Script(3,
         "function MCR3(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;\n"
         "begin Result := False; end;");
  EXPECT_EQ(Process("RAW", 1, 4), (std::vector<std::string>{"1/REPLACED", "2/RAW4"}));
}

TEST_F(McrExecutorTest, ScriptsReachTheCashScreenHelperAndTheirDevice) {
  Script(1,
         "begin\n  Result := (CASHSCREEN <> nil) and (_EXEC_DEVICE_SIGNAL = DEV_MCR);\n"
         "  Parameter := _EXEC_DEVICE_INPUT + IntToStr(_EXEC_DEVICE_IDENT);\nend;");
  EXPECT_EQ(Process("x", 1, 2), (std::vector<std::string>{})) << "no helper installed: nil";
  TPersistent helper;
  script::CashScreenHelperHook.Set([&helper]() -> TObject* { return &helper; });
  ScopeExit reset([] { script::CashScreenHelperHook.Reset(); });
  EXPECT_EQ(Process("x", 1, 2), (std::vector<std::string>{"1/x2"}));
}

TEST_F(McrExecutorTest, ClashingScriptsAreCheckedOneByOne) {
  const char* helper = "\nfunction Helper: string; begin Result := 'h'; end;";
  Script(1, "begin Parameter := 'h1'; Result := True; end;" + std::string(helper));
  Script(2,
         "function MCR2(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;\n"
         "begin Parameter := 'h2'; Result := True; end;" +
             std::string(helper));
  EXPECT_EQ(Process("x"), (std::vector<std::string>{"1/h1", "2/h2"}));
}

TEST_F(McrExecutorTest, AScriptThatNeverCompilesIsLeftOut) {
  // Each of the first two compiles alone, not together; the third never does.
  Script(1, "begin Parameter := 'one'; Result := True; end;\nvar Shared: integer;");
  Script(2, "begin Parameter := 'two'; Result := True; end;\nvar Shared: integer;");
  Script(3, "begin Result := Undeclared; end;");
  EXPECT_EQ(Process("x"), (std::vector<std::string>{"1/one", "2/two"}));
}

TEST_F(McrExecutorTest, ARunTimeErrorEndsTheInputAndClearsTheProgram) {
  Algorithm(1, mcrCheckPrefix, [](TMcrAlgorithm* a) { a->FPrefix = String35("x"); });
  Script(2, "var z: integer; begin z := 0; Result := 1 div z = 1; end;");
  TMcrExecutor executor;
  TMCRParseResult results;
  EXPECT_FALSE(executor.ProcessInput(1, 0, &results, "x1"));
  EXPECT_TRUE(executor.ScriptText().empty());
  EXPECT_EQ(results.Count(), 1) << "results made before stay";
}

TEST_F(McrExecutorTest, AnEndlessScriptStopsAfterTenSeconds) {
  Script(1, "var i: integer; begin i := 0; while True do i := i + 1; Result := False; end;");
  TMcrExecutor executor;
  int64_t now = 0;
  executor.NowMs = [&now] { return now += 100; };
  TMCRParseResult results;
  try {
    executor.ProcessInput(1, 0, &results, "x");
    FAIL() << "the run ends with the time-out";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 3505);
    EXPECT_STREQ(e.what(), "MCR Script execution timeout elapsed.");
  }
  EXPECT_GT(now, TMcrExecutor::kRunTimeoutMs);
  EXPECT_LT(now, TMcrExecutor::kRunTimeoutMs + 1000) << "stopped as soon as the time was up";
}

TEST_F(McrExecutorTest, BlockedCardsRaiseWithTheirLastFourCharacters) {
  LookUp(1, lsmBlockList, "12345678", "stolen");
  Algorithm(1, mcrCheckPrefix, [](TMcrAlgorithm* a) { a->FLookUpTableMode = ltmBlockList; });
  try {
    Process("12345678");
    FAIL() << "blocked";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 3525);
    EXPECT_STREQ(e.what(), "Card data '****5678' is locked by MCR Algorithm 'Alg1' with reason: 'stolen'");
  }
  EXPECT_EQ(Process("87654321"), (std::vector<std::string>{"1/87654321"}));
}

class McrLogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard<std::mutex> g(m_);
    all_ += std::string(line) + "\n";
  }
  std::string All() const {
    std::lock_guard<std::mutex> g(m_);
    return all_;
  }

 private:
  mutable std::mutex m_;
  std::string all_;
};

// Card data reaches the log with its last four characters only.
TEST_F(McrExecutorTest, LogLinesMaskTheCardData) {
  auto log = std::make_shared<McrLogLines>();
  for (int level = 0; level <= 5; ++level) ErrorKernel().SetLogFileInterface(level, log);
  ScopeExit detach([] {
    for (int level = 0; level <= 5; ++level) ErrorKernel().SetLogFileInterface(level, nullptr);
  });
  Algorithm(1, mcrCheckPrefix, [](TMcrAlgorithm* a) { a->FPrefix = String35(";77"); });
  Script(2, "begin Result := True; end;");
  Process(";7712345678");
  const std::string all = log->All();
  EXPECT_NE(all.find("Prefix:;77 Parameter=****5678 Algorithm.Code=10"), std::string::npos) << all;
  EXPECT_NE(all.find("Script: Parameter=*******5678 Algorighm.Code=20"), std::string::npos) << all;
  EXPECT_EQ(all.find("12345678"), std::string::npos) << all;
}

TEST_F(McrExecutorTest, LookUpsAfterProcessingReplaceOrDropResults) {
  LookUp(1, lsmAftProcess, "12345", "decoded", 63);
  LookUp(2, lsmAftProcess, "999", "nine", 64);
  Algorithm(1, mcrCheckMask, [](TMcrAlgorithm* a) {
    a->FMCRMask = String35("aaaaa-ii");
    a->FLookUpTableMode = ltmAftProcess;
  });
  Algorithm(2, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35("99");
    a->FLookUpTableMode = ltmAftProcess;
  });
  Algorithm(3, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35("1");
    a->FLookUpTableMode = ltmAftProcess;
    a->FObjType = mtScriptHeader;  // no object collection: no look-up
  });
  TMcrExecutor executor;
  TMCRParseResult results;
  ASSERT_TRUE(executor.ProcessInput(1, 0, &results, "12345-77"));
  // 12345;77 is no key but 12345 is: its object, and the rest as parameter.
  ASSERT_EQ(results.Count(), 2);
  EXPECT_EQ(results.Get(0), "1/77");
  EXPECT_EQ(results.Info(0)->ObjIdent, 63);
  EXPECT_EQ(results.Info(0)->Key, "12345");
  EXPECT_EQ(results.Get(1), "3/2345-77");
  EXPECT_EQ(Process("99999"), (std::vector<std::string>{"2/nine"}));
  EXPECT_EQ(Process("99123"), (std::vector<std::string>{})) << "found by neither key: dropped";
}

TEST_F(McrExecutorTest, LonelyResultsGiveWayToOrdinaryOnes) {
  Algorithm(1, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35("A");
    a->FonlyLonely = true;
  });
  Algorithm(2, mcrCheckPrefix, [](TMcrAlgorithm* a) {
    a->FPrefix = String35("AB");
    a->FonlyLonely = true;
  });
  Algorithm(3, mcrCheckPrefix, [](TMcrAlgorithm* a) { a->FPrefix = String35("ABC"); });
  EXPECT_EQ(Process("ABCD"), (std::vector<std::string>{"3/D"}));
  EXPECT_EQ(Process("ABX"), (std::vector<std::string>{"1/BX"})) << "all lonely: the first stays";
}

TEST_F(McrExecutorTest, ParserNamesStayInsideThePluginFolder) {
  for (const char* bad : {"", ".", "..", "../x.dll", "/lib/x.so", "sub/x.dll", "a\\b.dll", "c:x.dll", "x..so"})
    EXPECT_EQ(script::McrParserFileName(bad), "") << bad;
  EXPECT_EQ(script::McrParserFileName(std::string("a\0b.so", 6)), "");
  EXPECT_EQ(script::McrParserFileName("Parser.DLL"), "Parser.so");
  EXPECT_EQ(script::McrParserFileName("libparse.so"), "libparse.so");
}

// The stub answers the input's length for "ok..." inputs and 300 otherwise.
TEST_F(McrExecutorTest, AParserPluginRecognisesThroughItsEntryPoint) {
  const auto folders = LibraryFolders();
  ScopeExit restore([folders] { SetLibraryFolders(folders); });
  const std::filesystem::path stub(::VQ_MCR_STUB_PARSER);
  SetLibraryFolders({stub.parent_path()});
  Algorithm(1, mcrDLL70, [&](TMcrAlgorithm* a) { a->FDLLName = String35(stub.filename().string()); });
  Algorithm(2, mcrDLL70, [](TMcrAlgorithm* a) { a->FDLLName = String35("../" + std::string("escape.so")); });
  EXPECT_EQ(Process("ok1234"), (std::vector<std::string>{"1/ok1234"}));
  EXPECT_EQ(Process("long"), (std::vector<std::string>{})) << "an answer of 300 recognises nothing";
  SetLibraryFolders({});
  EXPECT_EQ(Process("ok1234"), (std::vector<std::string>{})) << "outside the plug-in folders nothing loads";
}

TEST_F(McrExecutorTest, TheProgramTextMatchesTheGoldenFile) {
  Script(1, "begin Parameter := 'a'; Result := True; end;");
  Script(2, "begin Result := False; end;")->FMCRDeviceIdent = 3;
  TMcrExecutor executor;
  TMCRParseResult results;
  ASSERT_TRUE(executor.ProcessInput(1, 3, &results, "x"));
  std::ifstream golden(std::string(::VQ_SCRIPT_FIXTURES) + "/mcrprogram.txt", std::ios::binary);
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(executor.ProgramText(), expected.str());
  int lines = 0;
  EXPECT_EQ(script::McrConstantSection(lines), "const\r\nDEV_MCR = 1;\r\nDEV_SCANNER = 2;\r\n");
  EXPECT_EQ(lines, 3);
}

TEST_F(McrExecutorTest, ExecuteFunctionChecksAndRunsOneAlgorithm) {
  TMcrExecutor executor;
  executor.SetScriptText(
      "function MCR7(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;\r\n"
      "begin\r\n  Result := Parameter = '';\r\nend;");
  EXPECT_TRUE(executor.ExecuteFunction("MCR7"));
  EXPECT_TRUE(executor.LastFunctionResult());
  // Errors count lines from the script's first line, below the constants.
  executor.SetScriptText(
      "function MCR7(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;"
      "\r\nbegin\r\n  Result := Nope;\r\nend;");
  try {
    executor.ExecuteFunction("MCR7");
    FAIL() << "does not compile";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("at line 3."), std::string::npos) << e.what();
  }
  // A script header runs as the program it is.
  executor.SetScriptText("var Counter: integer;\r\nbegin\r\nend.");
  EXPECT_TRUE(executor.ExecuteFunction(""));
}

}  // namespace
}  // namespace vq::test
