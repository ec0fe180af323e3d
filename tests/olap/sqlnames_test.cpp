// Names spliced into statements and secrets kept out of logs.
#include <gtest/gtest.h>

#include "localdb/base/sqlcallbacks.h"
#include "olap/sql/sqlnames.h"

namespace vq::test {
namespace {

TEST(SQLNames, OnlyPlainIdentifiersPassUnquoted) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {
      {"sales", true}, {"VQ7_SALES_2", true}, {"dbo.sales", true}, {"_x", true},    {"", false},
      {"a b", false},  {"a;drop", false},     {"a'b", false},      {"a\"b", false}, {".sales", false},
      {"dbo.", false}, {"a..b", false},       {"x--", false},      {"x/*", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(IsPlainIdentifier(c.name), c.plain) << c.name;
    if (c.plain)
      EXPECT_EQ(CheckPlainIdentifier(c.name), c.name);
    else
      EXPECT_THROW(CheckPlainIdentifier(c.name), ESQLSuppException) << c.name;
  }
}

TEST(SQLNames, LiteralsDoubleTheirQuotes) {
  EXPECT_EQ(EscapeSQLString("plain"), "plain");
  EXPECT_EQ(EscapeSQLString("o'neil''s"), "o''neil''''s");
  EXPECT_EQ(SQLStringLiteral("it's"), "'it''s'");
  EXPECT_EQ(SQLStringLiteral(""), "''");
}

TEST(SQLNames, PasswordLiteralsAreMaskedWhereverTheStatementIsShown) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"CREATE USER bob WITH PASSWORD 'pw'", "CREATE USER bob WITH PASSWORD '******'"},
      {"CREATE LOGIN bob WITH PASSWORD = 'p''w'", "CREATE LOGIN bob WITH PASSWORD = '******'"},
      {"CREATE USER bob IDENTIFIED BY \"secret\"", "CREATE USER bob IDENTIFIED BY \"******\""},
      {"alter role x password 'a' valid until 'b'", "alter role x password '******' valid until 'b'"},
      {"select password from t where n = 'pw'", "select password from t where n = 'pw'"},
      {"select 'PASSWORD' from t", "select 'PASSWORD' from t"},
      {"update t set mypassword = 'x'", "update t set mypassword = 'x'"},
      {"CREATE USER a WITH PASSWORD 'unterminated", "CREATE USER a WITH PASSWORD '******'"},
  };
  for (auto& c : cases) EXPECT_EQ(MaskSQLSecrets(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vq::test
