#include "print/pdprnt.h"

#include <gtest/gtest.h>

#include <fstream>

#include "print/esc_fixture.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

constexpr char kTable[] =
    "; control codes of the test printer\n"
    "W1 = #20 ; single width\n"
    "W2 = #15 ; double width\n"
    "H1 = #21;\n"
    "H2 = #16;\n"
    "Color1 = #22;\n"
    "Color2 = #17;\n"
    "Drawer = #7;\n"
    "DrawerNum = #112 ; drawer with a number\n"
    "EndRoll = #24;\n"
    "Cut = #25 // paper cut\n"
    "Bell = #263;\n"  // low byte 7
    "cut = #99;\n";   // a later line of the same name is ignored

// Each test starts without a table; the process reset clears what one loads.
class Printer : public ::testing::Test {
 protected:
  void SetUp() override { LoadPrinterCodesFromText(kTable, "test table"); }
  void TearDown() override { ClearPrinterCodes(); }
};

TEST_F(Printer, CodeTableLines) {
  struct Case {
    const char* line;
    const char* name;
    int code;  // -1: not defined
  } cases[] = {
      {"W2=#15", "W2", -1},            // no terminator
      {"W2 = #15 // wide", "W2", 15},  // "//" ends it when there is no ";"
      {"; W2 = #15;", "W2", -1},       // a comment
      {"W2 = 15;", "W2", -1},          // no "#" before the terminator
      {"W2 = #15 ; a // b", "W2", 15},
      {"w2 = #271;", "W2", 15},      // names ignore case; low byte
      {"A = #1;\nA = #2;", "A", 1},  // first match wins
      {"Beep = #7;", "Cut", -1},
  };
  for (const Case& c : cases) {
    LoadPrinterCodesFromText(c.line, "t");
    std::string v = GetCodeValue(c.name);
    if (c.code < 0)
      EXPECT_EQ(v, "") << c.line;
    else
      EXPECT_EQ(v, std::string(1, static_cast<char>(c.code))) << c.line;
  }
  LoadPrinterCodesFromText("Beep = #7;", "t");
  EXPECT_EQ(PrinterCodes().Cut, ' ');  // a missing named code is a space
  EXPECT_EQ(PrinterCodes().Beep, 7);
  EXPECT_EQ(PrinterCodes().Esc, 27);
  EXPECT_EQ(PrinterCodes().ParamThreshold, 80);
  EXPECT_EQ(PrinterCodes().ParamTerminator, ';');
}

TEST_F(Printer, BadCodeValuesRaiseWhenLookedUp) {
  LoadPrinterCodesFromText("Extra = #x1;", "t");
  EXPECT_EQ(GetCodeValue("Other"), "");
  EXPECT_THROW(GetCodeValue("Extra"), EConvertError);
  try {
    LoadPrinterCodesFromText("W1 = #14;\nCut = #abc;", "escape.txt");
    FAIL() << "a bad named code must stop loading";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.Message()).find("escape.txt, line 2"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(PrinterCodes().Esc, 0);  // nothing half-loaded stays
}

TEST_F(Printer, TableFilesInTheFolder) {
  test::TTempFolder dir("print");
  const std::string oldFolder = PrinterCodesFolder();
  PrinterCodesFolder() = dir.Path();
  LoadPrinterCodes();
  EXPECT_EQ(PrinterCodes().Esc, 0);  // neither file
  std::ofstream(dir.File("escape.txt")) << "W2 = #15;\n";
  LoadPrinterCodes();
  EXPECT_EQ(PrinterCodes().W2, 15);
  std::ofstream(dir.File("escape.dat")) << "W2 = #14;\n";
  LoadPrinterCodes();
  EXPECT_EQ(PrinterCodes().W2, 14);  // ".dat" first
  PrinterCodesFolder() = oldFolder;
}

TEST_F(Printer, WithoutATableTagsStayTextAndLinesHaveNoPrefix) {
  ClearPrinterCodes();
  EXPECT_EQ(TagToCodes("W2"), "<W2>");
  EXPECT_FALSE(IsCodeTag("<W2>"));
  TOutBuffer b(40, 1);
  b.PutText(0, 0, "<W2>Total");
  b.SetLineAttr(0, laW2);
  EXPECT_EQ(b.GetRawLine(0).substr(0, 9), "<W2>Total");
  // No byte is an escape: a NUL is a visible character.
  b.PutText(0, 0, std::string("a\0b", 3));
  EXPECT_EQ(b.ColumnPos(0, 2), 2);
}

TEST_F(Printer, TagsBecomeSequences) {
  EXPECT_EQ(TagToCodes("W2"), Esc(15));
  EXPECT_EQ(TagToCodes("w2"), Esc(15));
  EXPECT_EQ(TagToCodes("Nothing"), "<Nothing>");
  EXPECT_EQ(TagToCodes("DrawerNum 1"), Esc(112) + "1" + Esc(';'));
  EXPECT_EQ(TagToCodes("Drawer 1"), "<Drawer 1>");  // below the threshold: no parameter
  EXPECT_TRUE(IsCodeTag("<Cut>"));
  EXPECT_FALSE(IsCodeTag("<Cut"));
  EXPECT_FALSE(IsCodeTag("<Dish>"));
  EXPECT_EQ(GetCodeChar("Unknown"), ' ');
  EXPECT_EQ(GetCodeChar("Bell"), 7);
}

TEST_F(Printer, VisibleCharacterHelpers) {
  const std::string param = Esc(112) + "12" + Esc(';');
  struct Case {
    std::string text;
    int count;
    bool wrap;
    std::string head, rest;
  } cases[] = {
      {"hello world", 8, true, "hello", " world"},
      {" world", 8, true, "world", ""},
      {"hello world", 8, false, "hello wo", "rld"},
      {"ab" + Esc(15) + "cdef", 3, false, "ab" + Esc(15) + "c", "def"},
      {param + "abc", 2, false, param + "ab", "c"},
      {"one-two three", 6, true, "one-", "two three"},
      {"abc(def", 5, true, "abc", "(def"},
      {"abcdefgh", 4, true, "abcd", "efgh"},  // no break: a hard cut
      {"   ", 2, true, " ", ""},              // the last character is never trimmed
      {"ab", 5, true, "ab", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CutVisible(text, c.count, c.wrap), c.head) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  EXPECT_EQ(ExtractCodes("a" + Esc(15) + "b" + param + "c", 100), Esc(15) + param);
  EXPECT_EQ(ExtractCodes("a" + Esc(15) + "b", 2), std::string(1, '\x1b'));
  EXPECT_EQ(FitLine("abc" + Esc(25) + "   x" + Esc(16), 5, true), "abc" + Esc(25) + Esc(16));
  EXPECT_EQ(FitLine("abc  ", 5, false), "abc  ");
}

TEST_F(Printer, WriteAtKeepsSequencesBeforeTheirCharacter) {
  TOutBuffer b(40, 1);
  b.PutText(0, 0, "ab" + Esc(17) + "cd");
  const std::string raw = b.GetRawLine(0);
  EXPECT_EQ(raw.substr(0, 8), "ab" + Esc(17) + "cd  ");
  EXPECT_EQ(raw.size(), 4048u);
  const int expected[] = {0, 1, 4, 5, 6, 7};
  for (int col = 0; col < 6; ++col) EXPECT_EQ(b.ColumnPos(0, col), expected[col]) << col;
  // Overwriting column 2 keeps the sequence in front of it.
  b.PutText(2, 0, "X");
  EXPECT_EQ(b.GetLineText(0), "ab" + Esc(17) + "Xd\r\n");
  // Text beyond the width is dropped, and so is a sequence after the last column.
  TOutBuffer n(4, 1);
  n.PutText(0, 0, "abcdefg");
  EXPECT_EQ(n.GetLineText(0), "abcd\r\n");
  n.PutText(2, 0, "xy" + Esc(112) + "3" + Esc(';'));
  EXPECT_EQ(n.GetLineText(0), "abxy\r\n");
}

TEST_F(Printer, LineTextRules) {
  TOutBuffer b(40, 3);
  b.PutText(0, 0, std::string(40, 'x'));
  b.SetLineAttr(0, laW2);
  b.PutText(0, 1, "Total   ");
  b.SetLineAttr(1, laColor2);
  b.SetLineAttr(1, laH2);
  EXPECT_EQ(b.GetLineText(0), Esc(15) + std::string(20, 'x') + "\r\n");  // 20 of 40 in double width
  EXPECT_EQ(b.GetLineText(1), Esc(16) + Esc(17) + "Total\r\n");          // prefix order W, H, Color
  EXPECT_EQ(b.GetLineText(2), "");                                       // an empty last line gets no CR LF
  b.PutText(0, 2, "bye" + Esc(25));
  EXPECT_EQ(b.GetLineText(2), "bye" + Esc(25));  // nor one holding the cut
  b.PutText(0, 2, "end");
  b.SetLineCount(3);
  TOutBuffer plain(10, 1);
  plain.PutText(0, 0, "end");
  EXPECT_EQ(plain.GetLineText(0), "end\r\n");
  // A single-size bit wins over its double partner, and setting the double one clears it.
  b.SetLineAttr(0, laW1);
  EXPECT_EQ(b.LineAttr(0), laW1 | laW2);
  EXPECT_EQ(b.GetRawLine(0).substr(0, 2), Esc(20));
  b.SetLineAttr(0, laW2);
  EXPECT_EQ(b.LineAttr(0), laW2);
  b.ClearLineAttr(0);
  EXPECT_EQ(b.LineAttr(0), 0);
}

TEST_F(Printer, PlacingRespectsBoundsOriginAndGrowth) {
  TOutBuffer b(10, 0);
  b.PutText(-1, 0, "a");
  b.PutText(10, 0, "a");
  EXPECT_EQ(b.LineCount(), 0);
  b.PutText(2, 3, "hi");
  EXPECT_EQ(b.LineCount(), 4);
  EXPECT_EQ(b.GetLineText(3), "  hi\r\n");
  b.OriginX = 1;
  b.OriginY = 2;
  b.FillRect(0, 0, 3, 3, '=');  // grows to 5 lines (0 + 3 + origin 2)
  EXPECT_EQ(b.LineCount(), 5);
  EXPECT_EQ(b.GetLineText(2), " ===\r\n");
  EXPECT_EQ(b.GetLineText(4), " ===\r\n");
  b.FillRect(-2, 0, 4, 1, '-');  // clipped at column 0
  EXPECT_EQ(b.GetLineText(2), " --=\r\n");
  b.Growable = false;
  b.PutText(0, 9, "x");
  EXPECT_EQ(b.LineCount(), 5);
  int w, h;
  b.GetSize(w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 5);
}

TEST_F(Printer, LineBaseContinuesADocumentBelowTheFirst) {
  TOutBuffer b(10, 0);
  b.PutText(0, 0, "first");
  b.LineBase = b.LineCount();
  b.FillRect(0, 0, 10, 1, ' ');
  b.PutText(0, 0, "second");
  b.SetLineAttr(0, laW2);
  EXPECT_EQ(b.LineCount(), 2);
  EXPECT_EQ(b.GetLineText(0), "first\r\n");
  EXPECT_EQ(b.GetLineText(1), Esc(15) + "secon\r\n");
  b.Clear();
  EXPECT_EQ(b.LineBase, 0);
}

TEST_F(Printer, CopyAndInsertLines) {
  TOutBuffer a(10, 4);
  for (int i = 0; i < 4; ++i) a.PutText(0, i, std::string(1, static_cast<char>('a' + i)) + Esc(17) + "z");
  a.SetLineAttr(3, laW2);
  a.CopyLines(a, 0, 1, 10);  // overlapping, forward: copied from the end; grows to 5
  EXPECT_EQ(a.LineCount(), 5);
  const char* expected[] = {"a", "a", "b", "c"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.GetRawLine(i).substr(0, 1), expected[i]) << i;
  EXPECT_EQ(a.LineAttr(4), laW2);
  EXPECT_EQ(a.GetLineText(4), Esc(15) + "d" + Esc(17) + "z\r\n");

  TOutBuffer t(10, 2);
  t.PutText(0, 0, "top");
  t.PutText(0, 1, "bottom");
  TOutBuffer s(10, 1);
  s.PutText(0, 0, "x" + Esc(17) + "yz");
  t.InsertLines(s, 0, 1, 1);
  ASSERT_EQ(t.LineCount(), 3);
  EXPECT_EQ(t.GetLineText(0), "top\r\n");
  EXPECT_EQ(t.GetLineText(1), "x" + Esc(17) + "yz\r\n");
  EXPECT_EQ(t.ColumnPos(1, 1), 3);  // the map is rebuilt from the sequences
  EXPECT_EQ(t.GetLineText(2), "bottom\r\n");
}

TEST_F(Printer, PageListText) {
  TOutBufferList list;
  list.SetText("one\r\ntwo\nthree\r\n");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Width(), 100);
  EXPECT_EQ(list.Items(0)->LineCount(), 3);
  EXPECT_EQ(list.GetText(), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(Printer, DocumentLifecycle) {
  TPDPrinter p;
  EXPECT_EQ(p.PrntName(), "Star 600");
  EXPECT_EQ(p.LeftMargin(), 37);
  p.SetLeftMargin(10);
  EXPECT_EQ(p.LeftMargin(), 37);
  p.SetLeftMargin(50);
  EXPECT_EQ(p.LeftMargin(), 50);
  EXPECT_EQ(p.PaperWidth(), (40 + 1) * 12 * 254 / 203);
  p.Abort();  // idle: nothing
  EXPECT_EQ(p.CurrentBuffer(), nullptr);
  p.BeginDoc();
  p.NewPage();
  ASSERT_EQ(p.OutBufList()->Count(), 2);
  EXPECT_EQ(p.OutBufList()->Items(0)->LineCount(), 1);
  EXPECT_EQ(p.OutBufList()->Items(1)->LineCount(), 0);
  EXPECT_EQ(p.CurrentBuffer(), p.OutBufList()->Items(1));
  EXPECT_EQ(p.CurrentBuffer()->Printer, &p);
  p.BeginDoc();  // ends the first document, starts a new first page
  EXPECT_EQ(p.OutBufList()->Count(), 3);
  EXPECT_TRUE(p.Started());
  p.Abort();
  EXPECT_EQ(p.OutBufList()->Count(), 0);
  EXPECT_FALSE(p.Started());
  p.NewPage();  // idle: nothing
  EXPECT_EQ(p.OutBufList()->Count(), 0);
  p.Width = 200000000;
  EXPECT_THROW(p.PaperWidth(), EIntOverflow);

  TPDPrinter q;
  q.Assign(&p);
  EXPECT_EQ(q.LeftMargin(), 50);
  EXPECT_EQ(p.DrawBuffer(TOutBuffer(10, 1), 100), nullptr);
}

}  // namespace
}  // namespace vq
