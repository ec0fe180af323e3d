// The reference database's configuration from the ini and the structure
// check of an existing reference database.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "core/data/resources.h"
#include "core/system/errors.h"
#include "refload/dbsync/refdbconfig.h"
#include "rtl/inifiles.h"
#include "support/errorcode.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

TEST(RefDatabaseConfig, FileAndCheckLibraryFromTheIni) {
  const auto defaults = MakeDatabaseConfig("/data/refsdata.qdb.SQLite", "key", "refsdata.qdb", kRefsStructureVersion);
  struct Case {
    const char* name;
    std::vector<std::array<const char*, 3>> ini;  // section, key, value
    const char* fallback;
    std::string file, library;
  };
  const Case cases[] = {
      {"defaults", {}, "", "/data/refsdata.qdb.SQLite", ""},
      {"a .qdb file gets the SQLite ending", {{"CONFIG", "QDBFILE", "/x/refs.QDB"}}, "", "/x/refs.QDB.SQLite", ""},
      {"relative names become absolute",
       {{"CONFIG", "QDBFILE", "rel/a.db"}},
       "",
       (std::filesystem::current_path() / "rel/a.db").string(),
       ""},
      {"the library from the fallback section",
       {{"OLD", "ExternalCheckLib", "libcheck.so"}, {"OLD", "QDBFILE", "/y/b.db"}},
       "OLD",
       "/y/b.db",
       "libcheck.so"},
      {"the section wins",
       {{"OLD", "ExternalCheckLib", "old.so"}, {"CONFIG", "ExternalCheckLib", "new.so"}},
       "OLD",
       "/data/refsdata.qdb.SQLite",
       "new.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemIniFile ini("");
    for (const auto& [section, key, value] : c.ini) ini.WriteString(section, key, value);
    auto config = TvqRefDatabaseConfig::ReadRefConfigFromIni(ini, "CONFIG", c.fallback, defaults);
    EXPECT_EQ(config->FileName(), c.file);
    EXPECT_EQ(config->Password(), "key");
    EXPECT_EQ(config->Tag(), kRefsStructureVersion);
    EXPECT_EQ(dynamic_cast<const IDBCheckLibConfig&>(*config).CheckLibraryName(), c.library);
  }
  TMemIniFile ini("");
  EXPECT_THROW(TvqRefDatabaseConfig::ReadRefConfigFromIni(ini, "CONFIG", "", nullptr), Exception);
}

TEST(RefDatabaseConfig, TheProgramsOwnCheckLibraryNameWinsOverTheIni) {
  const auto defaults = MakeDatabaseConfig("/data/refsdata.qdb.SQLite", "key", "refsdata.qdb", kRefsStructureVersion);
  TMemIniFile ini("");
  ini.WriteString("CONFIG", "ExternalCheckLib", "fromini.so");
  static constexpr std::string_view kFixed = "libchainchecks.so";
  const auto name = [&] {
    auto config = TvqRefDatabaseConfig::ReadRefConfigFromIni(ini, "CONFIG", "", defaults);
    return dynamic_cast<const IDBCheckLibConfig&>(*config).CheckLibraryName();
  };
  RegisterResource(RT_RCDATA, "VQ7FIXEDCHECKDATABASEDLL",
                   {reinterpret_cast<const std::uint8_t*>(kFixed.data()), kFixed.size()});
  EXPECT_EQ(name(), kFixed);
  // An empty resource names nothing: the ini's name counts again.
  RegisterResource(RT_RCDATA, "VQ7FIXEDCHECKDATABASEDLL", {});
  EXPECT_EQ(name(), "fromini.so");
}

class RefsDataVersionTest : public LocalDbTest {};

TEST_F(RefsDataVersionTest, AnOlderStructureCannotBeLoaded) {
  for (const std::int32_t number : {kRefsStructureVersion - 1, kRefsStructureVersion}) {
    SCOPED_TRACE(number);
    const std::string file = "refs" + std::to_string(number) + ".db";
    const auto& drv = OpenNew(file, "make");
    CreateBookkeeping(drv, "make");
    drv.executeCommand("make", "INSERT INTO VERSION (QDBNAME, NUMBER, MINCOMPATIBLE) VALUES ('refsdata.qdb', ?, 0)",
                       {number});
    drv.CloseDBAlias("make");
    if (number < kRefsStructureVersion) {
      const int code = CodeOf([&] { CheckRefsDataVersion(drv, Path(file), "", "refs", "REFSERVER", true); });
      EXPECT_EQ(code, 2042);
    } else {
      EXPECT_NO_THROW(CheckRefsDataVersion(drv, Path(file), "", "refs", "REFSERVER", true));
    }
    drv.CloseDBAlias("refs");
  }
}

}  // namespace
}  // namespace vq::test
