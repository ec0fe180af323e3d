// Test support for the local database suites: a temporary folder per test and
// the bookkeeping tables that a reference database's creation script makes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "localdb/sqlitekinds.h"

namespace vq::test {

class LocalDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vq_localdb_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    for (const auto& a : opened_) TvqdbSQLiteCMN::Class().CloseDBAlias(a);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Creates a plain database file and opens it under the alias.
  const TVQDBIntf& OpenNew(const std::string& file, const std::string& alias) {
    const auto& drv = TvqdbSQLiteCMN::Class();
    drv.createVQDataBase(Path(file), "");
    drv.OpenDBAlias(Path(file), "", alias);
    opened_.push_back(alias);
    return drv;
  }

  // The bookkeeping tables as the creation script makes them.
  static void CreateBookkeeping(const TVQDBIntf& drv, const std::string& alias) {
    drv.executeScript(alias,
                      {"CREATE TABLE [TRANSACTIONS] ([TRANSIFR] INT64 PRIMARY KEY, [TRANGUID] CHARACTER(38),",
                       " [TRANTILL] CHARACTER(23), [DBTABLES] INT32, [DBSTATUS] INT32)", "GO",
                       "CREATE TABLE [TRANDBSTRUCT] ([STRUCTVERS] INT32, [TABLESCODE] INT64, [TABLESNAME] CHARACTER(64))",
                       "GO",
                       "CREATE TABLE [TRANDBTABLES] ([TRANDBCODE] INT64, [STRUCTVERS] INT32, [TABLESCODE] INT64)", "GO",
                       "CREATE TABLE [VERSION] ([QDBNAME] CHARACTER(64), [NUMBER] INT32, [MINCOMPATIBLE] INT32,",
                       " [DataVersion] INT64, [TransactionGUID] CHARACTER(38))"},
                      {});
  }

  std::filesystem::path dir_;
  std::vector<std::string> opened_;
};

}  // namespace vq::test
