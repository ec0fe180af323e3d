// The bit set, streams and parser scripts get from the common namespace.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rtl/streams.h"
#include "script/classesunit.h"
#include "script/commonns.h"
#include "script/engine/engine.h"

namespace vq::script {
namespace {

void CommonTypes(TScriptEngine& e) { CommonNameSpace().RegisterCompileTimeTypes(e); }

TEST(ScriptClassesUnit, BitsGrowOnWriteAndForgetWhatShrinkingCut) {
  TBits bits;
  bits.SetBits(70, true);
  EXPECT_EQ(bits.Size(), 71);
  EXPECT_TRUE(bits.Bits(70));
  EXPECT_EQ(bits.OpenBit(), 0);
  bits.SetSize(65);
  bits.SetSize(100);
  EXPECT_FALSE(bits.Bits(70));
  for (int i = 0; i < 100; ++i) bits.SetBits(i, true);
  EXPECT_EQ(bits.OpenBit(), 100);
  bits.SetBits(64, false);
  EXPECT_EQ(bits.OpenBit(), 64);
  EXPECT_THROW(bits.Bits(100), EBitsError);
  EXPECT_THROW(bits.Bits(-1), EBitsError);
  EXPECT_THROW(bits.SetBits(-1, true), EBitsError);
  EXPECT_THROW(bits.SetSize(-1), EBitsError);
}

std::vector<std::pair<int, std::string>> Tokens(const std::string& text) {
  TStringStream stream(text);
  TParser parser(stream);
  std::vector<std::pair<int, std::string>> out;
  while (parser.Token() != TParser::toEOF) {
    out.emplace_back(parser.Token(), parser.TokenString());
    parser.NextToken();
  }
  return out;
}

TEST(ScriptClassesUnit, ParserSplitsComponentText) {
  using P = TParser;
  const std::vector<std::pair<int, std::string>> want = {{P::toSymbol, "object"}, {P::toSymbol, "Form1"},   {':', ":"},
                                                         {P::toSymbol, "TForm"},  {P::toSymbol, "Left"},    {'=', "="},
                                                         {P::toInteger, "-12"},   {P::toSymbol, "Caption"}, {'=', "="},
                                                         {P::toString, "It's!"},  {P::toSymbol, "Mask"},    {'=', "="},
                                                         {P::toInteger, "$1F"},   {P::toSymbol, "Scale"},   {'=', "="},
                                                         {P::toFloat, "1.5e2"},   {P::toSymbol, "end"}};
  EXPECT_EQ(Tokens("object Form1: TForm\n  Left = -12\n  Caption = 'It''s'#33\n  Mask = $1F\n  Scale = 1.5e2\nend"),
            want);

  TStringStream stream("A.B.C 42 -7 $ff 0.5 x");
  TParser p(stream);
  EXPECT_EQ(p.TokenComponentIdent(), "A.B.C");
  p.NextToken();
  EXPECT_EQ(p.TokenInt(), 42);
  p.NextToken();
  EXPECT_EQ(p.TokenInt(), -7);
  p.NextToken();
  EXPECT_EQ(p.TokenInt(), 255);
  p.NextToken();
  EXPECT_EQ(p.TokenFloat(), 500000);
  p.NextToken();
  EXPECT_TRUE(p.TokenSymbolIs("X"));
  EXPECT_EQ(p.SourcePos(), 20);
  EXPECT_EQ(p.NextToken(), TParser::toEOF);
}

TEST(ScriptClassesUnit, ParserErrorsNameTheirLine) {
  const struct {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"a\n'open", "Unterminated string on line 2"},
      {"#999", "Invalid string constant on line 1"},
      {"#", "Invalid string constant on line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      Tokens(c.Text);
      ADD_FAILURE() << "no error";
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), c.Error);
    }
  }
  TStringStream stream("12\n99999999999999999999 x");
  TParser p(stream);
  try {
    p.CheckToken(TParser::toSymbol);
    ADD_FAILURE() << "no error";
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), "Identifier expected on line 1");
  }
  p.NextToken();
  EXPECT_THROW(p.TokenInt(), EParserError);
  p.NextToken();
  EXPECT_THROW(p.CheckTokenSymbol("y"), EParserError);
}

TEST(ScriptClassesUnit, ScriptsUseBitsStreamsAndTheParser) {
  const struct {
    const char* Name;
    const char* Program;
    const char* Expected;
  } cases[] = {
      {"bits",
       "var b: TBits; r: string;\nbegin b := TBits.Create; b.Bits[0] := True; b.Bits[5] := True;"
       " r := IntToStr(b.Size) + ' ' + IntToStr(b.OpenBit);"
       " try if b.Bits[6] then r := 'set'; except on E: Exception do r := r + ' ' + E.ClassName; end; b.Free; end.",
       "6 1 EBitsError"},
      {"memory stream reads back what was written",
       "var m: TMemoryStream; t: TMemoryStream; s, r: string; n: integer;\n"
       "begin m := TMemoryStream.Create; m.Write('hello world', 5); m.Position := 0; n := m.Read(s, 3);"
       " r := s + IntToStr(n); n := m.Read(s, 100); r := r + '|' + s + IntToStr(n);"
       " r := r + '|' + IntToStr(m.Seek(-1, soFromEnd));"
       " t := TMemoryStream.Create; m.Position := 1; r := r + '|' + IntToStr(t.CopyFrom(m, 0)) + IntToStr(t.Size);"
       " try m.Position := 0; m.ReadBuffer(s, 6); except on E: EReadError do r := r + '|' + E.Message; end;"
       " m.Free; t.Free; end.",
       "hel3|lo2|4|55|Stream read error"},
      {"parser over a stream",
       "var m: TMemoryStream; p: TParser; r: string;\n"
       "begin m := TMemoryStream.Create; m.WriteBuffer('Left = 12', 9); m.Position := 0; p := TParser.Create(m);"
       " while p.Token <> toEOF do begin if p.Token = toInteger then r := r + IntToStr(p.TokenInt * 2)"
       " else r := r + p.TokenString; p.NextToken; end;"
       " try p.CheckToken(toSymbol); except on E: Exception do r := r + '|' + E.Message; end;"
       " p.Free; m.Free; end.",
       "Left=24|Identifier expected on line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptEngine e;
    CommonTypes(e);
    ASSERT_TRUE(e.Compile(c.Program)) << (e.Messages().empty() ? "" : e.Messages()[0].Text);
    ASSERT_TRUE(e.RunMain()) << e.LastErrorText();
    ASSERT_NE(e.Global("r"), nullptr);
    EXPECT_EQ(e.Global("r")->Text(), c.Expected);
  }
}

TEST(ScriptClassesUnit, GrowingBitsOrStreamsPastTheLimitEndsTheRun) {
  const char* programs[] = {
      "var b: TBits;\nbegin b := TBits.Create; b.Size := 100000000; end.",
      "var b: TBits;\nbegin b := TBits.Create; b.Bits[100000000] := True; end.",
      "var m: TMemoryStream;\nbegin m := TMemoryStream.Create; m.Size := 50000000; end.",
      ("var m: TMemoryStream; i: integer;\nbegin m := TMemoryStream.Create;"
       " for i := 1 to 100000 do m.Write('0123456789012345678901234567890123456789', 40); end."),
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    TScriptEngine e;
    e.Limits.MaxMemory = 1 << 20;
    CommonTypes(e);
    ASSERT_TRUE(e.Compile(program));
    EXPECT_FALSE(e.RunMain());
    EXPECT_EQ(e.LastError().Code, erMemoryLimit);
  }
}

// The strings a script keeps in its string lists count against its memory
// limit, whichever way they get in; what a list lets go is given back.
TEST(ScriptClassesUnit, StringListsCountAgainstTheLimit) {
  const std::string head = "var l: TStringList; s: string; i: integer;\nbegin s := StringOfChar('x', 100000);";
  struct TCase {
    const char* Name;
    const char* Body;
    bool Fits;
  } cases[] = {
      {"Add", " l := TStringList.Create; for i := 1 to 12 do l.Add(s);", false},
      {"Strings", " l := TStringList.Create; for i := 1 to 12 do l.Add(''); for i := 0 to 11 do l.Strings[i] := s;",
       false},
      {"Values", " l := TStringList.Create; for i := 1 to 12 do l.Values['k' + IntToStr(i)] := s;", false},
      {"Text", " for i := 1 to 12 do begin l := TStringList.Create; l.Text := s; end;", false},
      {"CommaText", " for i := 1 to 12 do begin l := TStringList.Create; l.CommaText := s; end;", false},
      {"Clear gives back", " l := TStringList.Create; for i := 1 to 50 do begin l.Add(s); l.Add(s); l.Clear; end;",
       true},
      {"Delete gives back", " l := TStringList.Create; for i := 1 to 50 do begin l.Add(s); l.Delete(0); end;", true},
      {"Free gives back", " for i := 1 to 50 do begin l := TStringList.Create; l.Text := s; l.Free; end;", true},
      {"still a TStringList",
       " l := TStringList.Create; if not (l is TStringList) then raise Exception.Create('another class');", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptEngine e;
    e.Limits.MaxMemory = 1 << 20;
    CommonTypes(e);
    ASSERT_TRUE(e.Compile(head + c.Body + " end.")) << (e.Messages().empty() ? "" : e.Messages()[0].Text);
    EXPECT_EQ(e.RunMain(), c.Fits) << e.LastErrorText();
    if (!c.Fits) {
      EXPECT_EQ(e.LastError().Code, erMemoryLimit);
      EXPECT_EQ(e.LastError().Text, "Out of memory: the memory limit of the script was exceeded");
    }
  }
}

}  // namespace
}  // namespace vq::script
