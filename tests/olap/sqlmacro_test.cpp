// The SQL macro preprocessor: its edge cases as a table, errors with their
// line numbers, includes kept inside their folder, and self-reference.
#include <gtest/gtest.h>

#include <fstream>

#include "olap/sql/sqlmacro.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::string Processed(std::string text, tSQLDefines* defines = nullptr) {
  PreprocessSQL(text, defines);
  return text;
}

std::string ErrorOf(std::string text) {
  try {
    PreprocessSQL(text);
  } catch (const ePreprocess& e) {
    return e.Message();
  }
  return "no error";
}

TEST(SQLMacro, EdgeCases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"select 1", "select 1\r\n"},
      {"a\nb\rc\r\nd\te", "a\r\nb\r\nc\r\nd e\r\n"},
      // Lower-case directives; names are case-sensitive.
      {"#define x 1\n#ifdef x\nyes\n#else\nno\n#endif\nx X", "yes\r\n1 X\r\n"},
      {"#ifndef Y\nkept\n#endif", "kept\r\n"},
      {"#IFDEF A\n#IFDEF B\nin\n#ELSE\nstill skipped\n#ENDIF\n#ELSE\nout\n#ENDIF", "out\r\n"},
      // Whole words only: A is not in AB, BA or $A; A+ ends in no word character.
      {"#DEFINE A z\nA AB BA $A (A)", "z AB BA $A (z)\r\n"},
      {"#DEFINE A+ q\nA+B XA+", "qB XA+\r\n"},
      // Arguments are not trimmed.
      {"#DEFINE F(a, b) a+b\nF(1, 2)", "1+ 2\r\n"},
      {"#DEFINE F(a, b) a+b\nF (1,(2,3))", "1+(2,3)\r\n"},
      {"#DEFINE F(a, b) [a|b]\nF(1)", "[1|]\r\n"},
      {"#DEFINE F(a) a\nF(',)')", "',)'\r\n"},
      // Bodies are expanded at definition and again at use.
      {"#DEFINE ONE 1\n#DEFINE TWO ONE+ONE\nTWO", "1+1\r\n"},
      {"#DEFINE L a\\\n   b\nL", "a\r\n b\r\n"},
      {"#DEFINE X 1\n#UNDEF X\nX", "X\r\n"},
      // Comments go from directives only; quotes keep their markers.
      {"#DEFINE C '/*x*/' // tail\nC -- kept /* kept */", "'/*x*/' -- kept /* kept */\r\n"},
      {"#DEFINE D 1 /* open\nswallowed\nend */ after", " after\r\n"},
      {"#DEFINE A1 x\n#DEFINE A2 y\nA2A1 A2 A1", "A2A1 y x\r\n"},
  };
  for (auto& c : cases) EXPECT_EQ(Processed(c.in), c.out) << c.in;
}

TEST(SQLMacro, DirectivesMakeNoLinesAndTablesKeepTheirDefinitions) {
  tSQLDefines defines(false);
  EXPECT_EQ(Processed("#define Rate 10\nselect rate, RATE", &defines), "select 10, 10\r\n");
  EXPECT_TRUE(defines.IsDefined("RATE"));
  EXPECT_EQ(Processed("RATE", &defines), "10\r\n");
  EXPECT_EQ(Processed("#define rate(x) x*2\nrate(3)", &defines), "3*2\r\n");
  ASSERT_EQ(defines.Macros().size(), 1u);  // replaced in its place
}

TEST(SQLMacro, ErrorsCarryTheirLine) {
  struct Case {
    const char* in;
    const char* message;
  } cases[] = {
      {"a\nb\n#endif", "Extra #endif at 3 in line 3"},
      {"#else\nx\n#endif", "Extra #endif at 3 in line 3"},
      {"#ifdef A\nx", "Unterminated #ifdef"},
      {"#define A 1 /* never closed\nx", "Can not find terminate char */"},
      {"#define F(a) a\nF 1", "Macro F need parameters in line 2"},
      {"#define F(a) a\nF(1", "Can not find terminate )  in line 2"},
      {"#define Q 'open", "Can not find terminate char ' in line 1 in line 1"},
      {"#include <x", "Can not find > in include in line 1 in line 1"},
      // The argument loses its comments first, so an open quote fails there.
      {"#include \"x", "Can not find terminate char \" in line 1 in line 1"},
      {"#include missing.sql", "Can not Open file missing.sql to include in line 1 in line 1"},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.in), c.message) << c.in;
  std::string text = "kept\n#endif\nlost";
  EXPECT_THROW(PreprocessSQL(text), ePreprocess);
  EXPECT_EQ(text, "kept\r\n");  // the output before the failing line
}

TEST(SQLMacro, IncludesStayInsideTheirFolder) {
  TTempFolder dir("vqmacro");
  std::ofstream(dir.File("defs.sql"), std::ios::binary) << "#define T sales\r\nfrom T";  // no final line break
  std::filesystem::create_directory(dir.File("sub"));
  std::ofstream(dir.File("sub/more.sql"), std::ios::binary) << "where 1=1\n";
  std::ofstream(dir.File("self.sql"), std::ios::binary) << "#include self.sql\n";
  SetSQLIncludeFolder(dir.Path());
  EXPECT_EQ(Processed("select *\n#include <defs.sql>\n#INCLUDE \"sub/more.sql\"\nT"),
            "select *\r\nfrom sales\r\nwhere 1=1\r\nsales\r\n");
  for (const std::string& bad :
       std::vector<std::string>{"../outside.sql", "sub/../../x.sql", dir.File("defs.sql"), "a\\b.sql"})
    EXPECT_NE(ErrorOf("#include <" + bad + ">").find("outside the include folder"), std::string::npos) << bad;
  EXPECT_NE(ErrorOf("#include self.sql").find("Too many includes"), std::string::npos);
  SetSQLIncludeFolder("");
}

TEST(SQLMacro, AMacroReachingItselfStops) {
  for (const char* text : {"#define A A\nA", "#define A B\n#define B A\nB", "#define F(x) F(x)\nF(1)"})
    EXPECT_NE(ErrorOf(text).find("expands without end in line"), std::string::npos) << text;
}

}  // namespace
}  // namespace vq::test
