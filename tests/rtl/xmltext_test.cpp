#include "rtl/xmltext.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::test {
namespace {

TEST(XmlText, EscapesMarkupAndDropsWhatXmlCannotHold) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"&amp;", "&amp;amp;"},
      {"tab\there\r\nline", "tab\there&#13;\nline"},
      {std::string("nul\0bell\x07"
                   "esc\x1b",
                   13),
       "nulbellesc"},
      {"'single' stays", "'single' stays"},
      {"\xd0\x9f\xd0\xb8\xd1\x86\xd1\x86\xd0\xb0", "\xd0\x9f\xd0\xb8\xd1\x86\xd1\x86\xd0\xb0"},  // UTF-8 untouched
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XmlText(c.in), c.out) << c.in;
    std::string appended = "<x>";
    AppendXmlText(appended, c.in);
    EXPECT_EQ(appended, "<x>" + c.out);
  }
}

// The characters on which the system's writers used to differ, per mode: the
// print layouts' tagged rows, the cash screen's messages and the HTTP
// service's attributes take the attribute form; the exports and the HTTP
// service's element text the text form; the pivot's page the HTML form.
TEST(Escaped, EachModeOnTheCharactersThatDiffered) {
  using enum TEscapeMode;
  const struct {
    std::string in;
    TEscapeMode mode;
    std::string out;
  } cases[] = {
      {"a&b<c>d", XmlText, "a&amp;b&lt;c&gt;d"},
      {"a&b<c>d", XmlAttribute, "a&amp;b&lt;c&gt;d"},
      {"a&b<c>d", Html, "a&amp;b&lt;c&gt;d"},
      {"\"q\" 'a'", XmlText, "&quot;q&quot; 'a'"},
      {"\"q\" 'a'", XmlAttribute, "&quot;q&quot; 'a'"},
      {"\"q\" 'a'", Html, "\"q\" 'a'"},
      {"t\tl\nc\r", XmlText, "t\tl\nc&#13;"},
      {"t\tl\nc\r", XmlAttribute, "t&#9;l&#10;c&#13;"},
      {"t\tl\nc\r", Html, "t\tl\nc\r"},
      {std::string("n\0b\x07"
                   "e\x1b",
                   6),
       XmlText, "nbe"},
      {std::string("n\0b\x07"
                   "e\x1b",
                   6),
       XmlAttribute, "nbe"},
      {std::string("n\0b\x07"
                   "e\x1b",
                   6),
       Html,
       std::string("n\0b\x07"
                   "e\x1b",
                   6)},
      {"\xd0\x9f&", XmlAttribute, "\xd0\x9f&amp;"},
      {"", Html, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escaped(c.in, c.mode), c.out) << c.in << " in mode " << static_cast<int>(c.mode);
    std::string appended = "x";
    AppendEscaped(appended, c.in, c.mode);
    EXPECT_EQ(appended, "x" + c.out);
  }
}

}  // namespace
}  // namespace vq::test
