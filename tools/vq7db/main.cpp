// vq7db schema|sql|check|backup|version FILE: a face for the local databases.
//   schema FILE             the DDL of every table and index in FILE
//   sql FILE STATEMENT      runs one statement; rows tab-separated, or the changed-row count
//   check FILE              the file's kind and integrity; non-zero status when it is not sound
//   backup FILE TARGET      copies the open database onto TARGET
//   version FILE            the version records (base name, structure, minimal compatible, data version)
// A keyed database takes its password from the environment variable VQ7DB_PASSWORD.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "kernel/programcontext.h"
#include "localdb/base/dbintf.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kAlias = "vq7db";

int Usage() {
  std::fprintf(stderr,
               "usage: vq7db schema FILE | sql FILE STATEMENT | check FILE | backup FILE TARGET | version FILE\n");
  return 2;
}

std::string Password() {
  const char* p = std::getenv("VQ7DB_PASSWORD");
  return p ? p : "";
}

void PrintRows(vq::TDataSet& ds, bool header) {
  if (header) {
    for (int c = 0; c < ds.FieldCount(); ++c) std::cout << (c ? "\t" : "") << ds.Fields(c).FieldName();
    std::cout << "\n";
  }
  for (ds.First(); !ds.Eof(); ds.Next()) {
    for (int c = 0; c < ds.FieldCount(); ++c) {
      const vq::TField& f = ds.Fields(c);
      std::cout << (c ? "\t" : "") << (f.IsNull() ? std::string("NULL") : f.AsString());
    }
    std::cout << "\n";
  }
}

int Run(const std::string& command, const std::string& file, int argc, char** argv) {
  using namespace vq;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    std::fprintf(stderr, "vq7db: %s: no such database file\n", file.c_str());
    return 1;
  }
  TVQDBIntfClass driver = TVQDBIntf::findVQDBFormat(file);
  if (command == "check") {
    const int problems = driver->checkVQDataBase(MakeDatabaseConfig(file, Password(), "", 0), kAlias);
    if (problems != 0) {
      std::fprintf(stderr, "vq7db: %s: the database is damaged (%d problems found)\n", file.c_str(), problems);
      return 1;
    }
    std::cout << file << ": " << driver->ClassName() << ", ok\n";
    return 0;
  }
  driver->OpenDBAlias(file, Password(), kAlias);
  struct Close {
    TVQDBIntfClass d;
    ~Close() { d->CloseDBAlias(kAlias); }
  } close{driver};
  if (command == "schema") {
    auto ds = driver->executeQuery(kAlias,
                                   "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type DESC, name", {});
    for (ds->First(); !ds->Eof(); ds->Next()) std::cout << ds->Fields(0).AsString() << ";\n";
    return 0;
  }
  if (command == "version") {
    auto ds = driver->executeQuery(kAlias, "SELECT * FROM [VERSION]", {});
    PrintRows(*ds, true);
    return 0;
  }
  if (command == "sql") {
    if (argc != 4) return Usage();
    const std::string statement = argv[3];
    auto ds = driver->executeQuery(kAlias, statement, {});
    if (ds)
      PrintRows(*ds, true);
    else
      std::cout << driver->executeCommand(kAlias, statement, {}) << " rows changed\n";
    return 0;
  }
  if (command == "backup") {
    if (argc != 4) return Usage();
    driver->backupDataBase(kAlias, argv[3]);
    std::cout << "backed up to " << argv[3] << "\n";
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command != "schema" && command != "sql" && command != "check" && command != "backup" && command != "version")
    return Usage();
  if ((command == "sql" || command == "backup") != (argc == 4)) return Usage();
  if (command != "sql" && command != "backup" && argc != 3) return Usage();
  vq::RegisterSQLiteKinds();
  try {
    return Run(command, argv[2], argc, argv);
  } catch (const vq::Exception& e) {
    std::cout.flush();
    std::fprintf(stderr, "vq7db: %s: %s\n", argv[2], e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vq7db: %s: %s\n", argv[2], e.what());
    return 1;
  }
}
