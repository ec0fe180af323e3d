#include "rtl/stringlist.h"

#include <gtest/gtest.h>

#include "rtl/streams.h"

namespace vq::test {
namespace {

std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
  return v;
}

void Fill(TStrings& list, const std::vector<std::string>& lines) {
  list.Clear();
  for (const auto& s : lines) list.Add(s);
}

using V = std::vector<std::string>;

TEST(TStrings, CommaTextFromText) {
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b", {"a", "b"}},  // a blank separates too
      {"  a ,  b  ", {"a", "b"}},
      {"\"a b\",c", {"a b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"\"\"", {""}},
      {"", {}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"unterminated", {"unterminated"}},
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetCommaText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
}

TEST(TStrings, CommaTextToText) {
  struct Case {
    V lines;
    const char* text;
  } cases[] = {
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y"}, "\"x,y\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{""}, "\"\""},
      {{}, ""},
      {{"tab\there"}, "\"tab\there\""},
  };
  TStringList list;
  for (const Case& c : cases) {
    Fill(list, c.lines);
    EXPECT_EQ(list.CommaText(), c.text);
    list.SetCommaText(list.CommaText());
    EXPECT_EQ(Lines(list), c.lines) << "round trip of " << c.text;
  }
}

TEST(TStrings, DelimitedTextWithOwnDelimiterAndQuote) {
  struct Case {
    char delimiter;
    char quote;
    bool strict;
    const char* text;
    V lines;
    const char* back;
  } cases[] = {
      {';', '\'', false, "a;'b;c' d", {"a", "b;c", "d"}, "a;'b;c';d"},
      {';', '"', true, " a b ;c", {" a b ", "c"}, " a b ;c"},
      {';', '"', true, "a;;", {"a", "", ""}, "a;;"},
      {'|', '"', false, "x|\"y|z\"|", {"x", "y|z", ""}, "x|\"y|z\"|"},
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetDelimiter(c.delimiter);
    list.SetQuoteChar(c.quote);
    list.SetStrictDelimiter(c.strict);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
    EXPECT_EQ(list.DelimitedText(), c.back) << c.text;
  }
  // CommaText keeps its own rules whatever the delimiter settings.
  Fill(list, {"a b", "c"});
  EXPECT_EQ(list.CommaText(), "\"a b\",c");
}

TEST(TStrings, CommaTextWithNulBytesEnds) {
  // Outside text may hold NUL bytes; each must be kept as an ordinary character, never loop.
  using namespace std::string_literals;
  struct Case {
    std::string text;
    V lines;
  } cases[] = {
      {"A\0B"s, {"A\0B"s}},         {"\0"s, {"\0"s}},        {"a,\0,b"s, {"a", "\0"s, "b"}},
      {"\"q\"\0x"s, {"q", "\0x"s}}, {"a \0"s, {"a", "\0"s}},
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetCommaText(c.text);
    EXPECT_EQ(Lines(list), c.lines);
  }
}

TEST(TStringList, SortedDuplicatesModes) {
  TStringList list;
  list.SetSorted(true);
  Fill(list, {"pear", "apple", "Fig"});
  EXPECT_EQ(Lines(list), (V{"apple", "Fig", "pear"}));

  list.SetDuplicates(dupIgnore);
  EXPECT_EQ(list.Add("PEAR"), 2);
  EXPECT_EQ(list.Count(), 3);

  list.SetDuplicates(dupError);
  try {
    list.Add("apple");
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  EXPECT_EQ(list.Count(), 3);

  list.SetDuplicates(dupAccept);
  list.Add("fig");
  EXPECT_EQ(list.Count(), 4);
  int index;
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("banana", index));
  EXPECT_EQ(index, 1);

  EXPECT_THROW(list.Insert(0, "z"), EStringListError);
  EXPECT_THROW(list.Put(0, "z"), EStringListError);

  list.SetCaseSensitive(true);
  EXPECT_EQ(Lines(list), (V{"Fig", "apple", "fig", "pear"}));
  EXPECT_EQ(list.IndexOf("FIG"), -1);
}

TEST(TStringList, ValuesOnCaseInsensitiveList) {
  TStringList list;
  list.SetText("Server=main\r\nPort=2020\r\nflag\r\n=empty name\r\n");
  EXPECT_EQ(list.Values("SERVER"), "main");
  EXPECT_EQ(list.Values("port"), "2020");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(0), "main");
  EXPECT_EQ(list.IndexOfName("PORT"), 1);
  list.SetValues("port", "3030");
  EXPECT_EQ(list[1], "port=3030");
  list.SetValues("New", "v");
  EXPECT_EQ(list[4], "New=v");
  list.SetValues("SERVER", "");
  EXPECT_EQ(list.IndexOfName("Server"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.Values("PORT"), "");

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetValues("b", "1");
  sorted.SetValues("a", "2");
  sorted.SetValues("b", "0");
  EXPECT_EQ(Lines(sorted), (V{"a=2", "b=0"}));
}

TEST(TStringList, TextLineBreaksAndIndexErrors) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd\n\ne");
  EXPECT_EQ(Lines(list), (V{"a", "b", "c", "d", "", "e"}));
  list.SetText("one\n");
  EXPECT_EQ(list.Text(), "one\r\n");
  list.SetLineBreak("\n");
  list.Add("two");
  EXPECT_EQ(list.Text(), "one\ntwo\n");
  try {
    list.Get(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
}

TEST(TStringList, ObjectsTravelWithTheirStrings) {
  TStringList list;
  int a = 0, b = 0;
  auto* oa = reinterpret_cast<TObject*>(&a);
  auto* ob = reinterpret_cast<TObject*>(&b);
  list.AddObject("b", ob);
  list.AddObject("a", oa);
  list.SetSorted(true);
  EXPECT_EQ(list.Objects(0), oa);
  EXPECT_EQ(list.IndexOfObject(ob), 1);
  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Objects(1), ob);
  list.SetSorted(false);
  list.Move(0, 1);
  EXPECT_EQ(Lines(list), (V{"b", "a"}));
  EXPECT_EQ(list.Objects(1), oa);
}

TEST(TStringList, ChangeNotificationsWaitForTheOutermostUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  list.Add("x");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("y");
  list.BeginUpdate();
  list.Add("z");
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  list.SetCommaText("a,b,c");
  EXPECT_EQ(changes, 3);
}

TEST(TStringList, LoadSkipsByteOrderMarkAndSaveWritesText) {
  TStringStream in("\xEF\xBB\xBFline1\r\nline2");
  TStringList list;
  list.LoadFromStream(in);
  EXPECT_EQ(Lines(list), (V{"line1", "line2"}));
  TStringStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "line1\r\nline2\r\n");
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(StringListPersistent, AssignThroughPersistentCopiesListsAndRefusesOthers) {
  TStringList source;
  source.Add("b");
  source.Add("a");
  TStringList target;
  target.Add("old");
  TPersistent* asPersistent = &source;
  target.Assign(asPersistent);
  EXPECT_EQ(target.CommaText(), "b,a");
  EXPECT_EQ(target.ClassName(), "TStringList");
  EXPECT_TRUE(target.InheritsFrom(TStrings::StaticClass()));

  TPersistent other;
  EXPECT_THROW(target.Assign(&other), EConvertError);
}

}  // namespace
}  // namespace vq::test
