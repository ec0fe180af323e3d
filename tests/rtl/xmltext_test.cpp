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
      {"tab\there\r\nline", "tab\there\r\nline"},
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

}  // namespace
}  // namespace vq::test
