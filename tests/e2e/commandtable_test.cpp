// The stations' command table: what reaches a row's handler, and the one
// line every other command line gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/commandtable.h"
#include "support/childprocess.h"
#include "support/tempfolder.h"

extern const char VQ7TESTSTATION_PATH[];
extern const char VQ7EDITSTATION_PATH[];

namespace vq::test {
namespace {

using tools::TCommandTable;

// Each handler answers its name and the line it was given, so a case shows
// which row ran.
TCommandTable<const std::string&> Table() {
  const auto ran = [](const char* name) {
    return [name](const std::string& line) { return std::string("RAN ") + name + ": " + line; };
  };
  return {
      {"print", "<collection> <ident:int> [<property>]", "a property of an item", ran("print")},
      {"call", "<function> ...", "a server function", ran("call")},
      {"answer", "yes|no", "the answer from now on", ran("answer")},
      {"quiet", "", "no arguments", ran("quiet")},
      {"range", "<from:int> [<to:int>] ...", "integers where given", ran("range")},
  };
}

TEST(StationCommandTable, RunsARowOnlyWithTheArgumentsItTakes) {
  const TCommandTable<const std::string&> table = Table();
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"print MENUITEMS 1", "RAN print: print MENUITEMS 1"},
      {"print MENUITEMS -7 Name", "RAN print: print MENUITEMS -7 Name"},
      {"  print\tMENUITEMS 1  ", "RAN print:   print\tMENUITEMS 1  "},
      {"print MENUITEMS", "ERR 0 usage: print <collection> <ident:int> [<property>]"},
      {"print MENUITEMS 1 Name extra", "ERR 0 usage: print <collection> <ident:int> [<property>]"},
      {"print MENUITEMS one", "ERR 0 not an integer: one; usage: print <collection> <ident:int> [<property>]"},
      {"print MENUITEMS 1x", "ERR 0 not an integer: 1x; usage: print <collection> <ident:int> [<property>]"},
      {"call RPCGetManVersions", "RAN call: call RPCGetManVersions"},
      {"call RefZapTable CURRENCIES A 1 2 3", "RAN call: call RefZapTable CURRENCIES A 1 2 3"},
      {"call", "ERR 0 usage: call <function> ..."},
      {"answer yes", "RAN answer: answer yes"},
      {"answer yes no", "ERR 0 usage: answer yes|no"},
      {"quiet", "RAN quiet: quiet"},
      {"quiet please", "ERR 0 usage: quiet"},
      {"range 1", "RAN range: range 1"},
      {"range 1 2 x y", "RAN range: range 1 2 x y"},
      {"range 1 x", "ERR 0 not an integer: x; usage: range <from:int> [<to:int>] ..."},
      {"prnt MENUITEMS 1", "ERR 0 unknown command prnt (help lists them)"},
      {"PRINT MENUITEMS 1", "ERR 0 unknown command PRINT (help lists them)"},
      {"", "ERR 0 empty command"},
      {"   ", "ERR 0 empty command"},
  };
  for (const auto& c : cases) EXPECT_EQ(table.Dispatch(c.line, c.line), c.answer) << '"' << c.line << '"';
}

TEST(StationCommandTable, HelpListsEveryRowAndTellsOne) {
  const TCommandTable<const std::string&> table = Table();
  EXPECT_EQ(table.Dispatch("help", "help"),
            "OK help [<command>] | print <collection> <ident:int> [<property>] | call <function> ... | "
            "answer yes|no | quiet | range <from:int> [<to:int>] ... | quit");
  EXPECT_EQ(table.Dispatch("help call", "help call"), "OK call <function> ...: a server function");
  EXPECT_EQ(table.Dispatch("help quiet", "help quiet"), "OK quiet: no arguments");
  EXPECT_EQ(table.Dispatch("help nothing", "help nothing"), "ERR 0 unknown command nothing");
}

// The stations' own tables: every usage their help lists is one the table
// can check (a word per argument), and a wrong line gets its one answer
// without a server to talk to.
TEST(StationCommandTable, TheStationsTablesAreWellFormed) {
  TTempFolder folder("vq_commandtable");
  const std::string ini = folder.File("station.ini");
  // A server nobody listens on: these commands never call it.
  std::ofstream(ini) << "[Network]\nStationName=T\nCredential=x\nListen=0\n[NetServers]\nS=127.0.0.1:1\n";
  const std::regex argument(R"(<[a-z0-9]+(:int)?>|\[<[a-z0-9]+(:int)?>\]|[a-z]+(\|[a-z]+)*|\[[a-z]+\]|\.\.\.)");
  for (const char* program : {VQ7TESTSTATION_PATH, VQ7EDITSTATION_PATH}) {
    TChildProcess station(program, {ini}, 30000);
    ASSERT_EQ(station.ReadLine().value_or(""), "READY") << program;
    const std::string help = station.Ask("help");
    ASSERT_EQ(help.rfind("OK help [<command>] | ", 0), 0u) << help;
    int rows = 0;
    for (std::size_t at = 3, end = 0; at < help.size(); at = end + 3) {
      end = std::min(help.find(" | ", at), help.size());
      std::istringstream words(help.substr(at, end - at));
      std::string name;
      words >> name;
      for (std::string word; words >> word;)
        EXPECT_TRUE(std::regex_match(word, argument)) << program << ": " << name << " " << word;
      ++rows;
    }
    EXPECT_GT(rows, 30) << program;
    EXPECT_EQ(station.Ask("no-such-command 1"), "ERR 0 unknown command no-such-command (help lists them)");
    EXPECT_EQ(station.Ask("help login").rfind("OK login <user> [<password>]", 0), 0u);
    EXPECT_EQ(station.Ask("login").rfind("ERR 0 usage: login <user> [<password>]", 0), 0u);
    station.Send("quit");
    EXPECT_EQ(station.Wait(), 0) << program;
  }
}

}  // namespace
}  // namespace vq::test
