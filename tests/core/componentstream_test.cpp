#include "core/data/componentstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rtl/streams.h"

namespace vq::test {
namespace {

// Builds binary component streams value by value.
class Bin {
 public:
  Bin() { s_ = "TPF0"; }
  Bin& Byte(uint8_t b) {
    s_ += char(b);
    return *this;
  }
  Bin& Short(const std::string& t) {
    s_ += char(t.size());
    s_ += t;
    return *this;
  }
  template <class T>
  Bin& Raw(T v) {
    s_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  Bin& Object(const std::string& cls, const std::string& name) { return Short(cls).Short(name); }
  Bin& Prop(const std::string& name) { return Short(name); }
  Bin& Str(const std::string& t) { return Byte(6).Short(t); }
  Bin& Int8(int8_t v) { return Byte(2).Raw(v); }
  Bin& Binary(const std::string& bytes) {
    Byte(10).Raw(uint32_t(bytes.size()));
    s_ += bytes;
    return *this;
  }
  Bin& End() { return Byte(0); }
  std::string str() const { return s_; }

 private:
  std::string s_;
};

std::string Seq(size_t n, char first = 'a') {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char(first + i % 26);
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char k[] = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : bytes) {
    h += k[c >> 4];
    h += k[c & 15];
  }
  return h;
}

// One form with the layouts the text form must reproduce exactly.
struct FormFixture {
  std::string binary;
  std::string text;
  FormFixture() {
    const std::string s64 = Seq(64), s65 = Seq(65);
    std::string b31, b32;
    for (int i = 0; i < 31; ++i) b31 += char(i * 7);
    for (int i = 0; i < 32; ++i) b32 += char(255 - i);
    long double ratio = 1.5L;
    char ext[16] = {};
    std::memcpy(ext, &ratio, 10);
    Bin b;
    b.Object("TForm1", "Form1")
        .Prop("Caption")
        .Str(s64)
        .Prop("Hint")
        .Str(s65)
        .Prop("Memo")
        .Str("one\r\ntwo")
        .Prop("Quote")
        .Str("'")
        .Prop("Cyrillic")
        .Str("\xCF\xF0\xE8")
        .Prop("Data1")
        .Binary(b31)
        .Prop("Data2")
        .Binary(b32)
        .Prop("Items")
        .Byte(14)
        .Int8(3)
        .Byte(1)
        .Prop("Caption")
        .Str("a")
        .End()
        .Byte(1)
        .Prop("Caption")
        .Str("b")
        .End()
        .End()
        .Prop("Left")
        .Int8(-5)
        .Prop("Width")
        .Byte(3)
        .Raw(int16_t(300))
        .Prop("Big")
        .Byte(4)
        .Raw(int32_t(100000))
        .Prop("Huge")
        .Byte(19)
        .Raw(int64_t(5000000000LL))
        .Prop("Visible")
        .Byte(8)
        .Prop("Enabled")
        .Byte(9)
        .Prop("Anchors")
        .Byte(11)
        .Short("akLeft")
        .Short("akTop")
        .Short("")
        .Prop("Ratio")
        .Byte(5);
    std::string s = b.str();
    s.append(ext, 10);
    Bin tail;
    tail.Prop("Scale")
        .Byte(15)
        .Raw(2.5f)
        .Prop("Price")
        .Byte(16)
        .Raw(int64_t(15000))
        .Prop("When")
        .Byte(17)
        .Raw(45000.5)
        .Prop("OnClick")
        .Byte(7)
        .Short("Button1Click")
        .Prop("Parent")
        .Byte(13)
        .Prop("Tag")
        .Byte(0)
        .Prop("Strings")
        .Byte(1)
        .Str("a")
        .Str("b")
        .End()
        .Prop("Empty")
        .Str("")
        .End()
        .Byte(0xF3)
        .Int8(1)
        .Object("TButton", "Button1")
        .Prop("Left")
        .Int8(8)
        .End()
        .End()
        .End();
    binary = s + tail.str().substr(4);
    const std::string crlf = "\r\n";
    text = "object Form1: TForm1" + crlf + "  Caption = '" + s64 + "'" + crlf + "  Hint = " + crlf + "    '" +
           s65.substr(0, 64) + "' +" + crlf + "    '" + s65.substr(64) + "'" + crlf + "  Memo = 'one'#13#10'two'" +
           crlf + "  Quote = #39" + crlf + "  Cyrillic = '\xCF\xF0\xE8'" + crlf + "  Data1 = {" + Hex(b31) + "}" +
           crlf + "  Data2 = {" + crlf + "    " + Hex(b32) + "}" + crlf + "  Items = <" + crlf + "    item [3]" + crlf +
           "      Caption = 'a'" + crlf + "    end" + crlf + "    item" + crlf + "      Caption = 'b'" + crlf +
           "    end>" + crlf + "  Left = -5" + crlf + "  Width = 300" + crlf + "  Big = 100000" + crlf +
           "  Huge = 5000000000" + crlf + "  Visible = False" + crlf + "  Enabled = True" + crlf +
           "  Anchors = [akLeft, akTop]" + crlf + "  Ratio = 1.500000000000000000" + crlf + "  Scale = 2.5s" + crlf +
           "  Price = 15000c" + crlf + "  When = 45000.5d" + crlf + "  OnClick = Button1Click" + crlf +
           "  Parent = nil" + crlf + "  Tag = Null" + crlf + "  Strings = (" + crlf + "    'a'" + crlf + "    'b')" +
           crlf + "  Empty = ''" + crlf + "  inherited Button1: TButton [1]" + crlf + "    Left = 8" + crlf + "  end" +
           crlf + "end" + crlf;
  }
};

TEST(ComponentStream, BinaryToTextIsExactAndTextGivesTheBytesBack) {
  const FormFixture f;
  EXPECT_EQ(ComponentBinaryToText(f.binary), f.text);
  EXPECT_EQ(ComponentTextToBinary(f.text), f.binary);
  // Through streams: the output is appended at the stream's position.
  TStringStream in(f.binary), out;
  ComponentBinaryToText(in, out);
  EXPECT_EQ(out.DataString(), f.text);
}

TEST(ComponentStream, LongStringsWrapEverySixtyFourCharacters) {
  const std::string s = Seq(130) + "'" + Seq(3);
  const std::string binary =
      Bin().Object("TX", "").Prop("S").Byte(6).Byte(uint8_t(s.size())).str() + s + std::string(2, '\0');
  const std::string text = ComponentBinaryToText(binary);
  EXPECT_EQ(text,
            "object TX\r\n"
            "  S = \r\n"
            "    '" +
                s.substr(0, 64) +
                "' +\r\n"
                "    '" +
                s.substr(64, 64) +
                "' +\r\n"
                "    '" +
                s.substr(128, 2) + "'#39'" + s.substr(131) +
                "'\r\n"
                "end\r\n");
  EXPECT_EQ(ComponentTextToBinary(text), binary);
}

TEST(ComponentStream, WideStringsKeepCharactersTheCodePageLacks) {
  std::u16string w = u"\u0416x\u10A0";  // Ж in the system code page, Georgian not
  std::string binary = Bin().Object("TX", "").Prop("W").Byte(18).Raw(uint32_t(w.size())).str();
  binary.append(reinterpret_cast<const char*>(w.data()), w.size() * 2);
  binary += std::string(2, '\0');
  const std::string text = ComponentBinaryToText(binary);
  EXPECT_EQ(text, "object TX\r\n  W = '\xC6x'#4256\r\nend\r\n");
  EXPECT_EQ(ComponentTextToBinary(text), binary);
}

TEST(ComponentStream, ResourceHeaderAndFormDetection) {
  const FormFixture f;
  std::string header("\xFF\x0A\x00TFORM1\x00", 10);
  header += std::string("\x30\x10\x44\x00\x00\x00", 6);
  TStringStream s(header + f.binary);
  EXPECT_EQ(DetectComponentStreamFormat(s), kComponentStreamBinary);
  EXPECT_EQ(s.Position(), 16);
  TStringStream out;
  ComponentBinaryToText(s, out);
  EXPECT_EQ(out.DataString(), f.text);

  struct Case {
    std::string data;
    int form;
  } cases[] = {
      {"object Form1: TForm1", kComponentStreamText},
      {"OBJECT X", kComponentStreamText},
      {"Inherited Form1: TForm1", kComponentStreamText},
      {"  object Form1: TForm1", kComponentStreamOther},
      {"inline Frame1: TFrame1", kComponentStreamOther},
      {std::string("\x10\x00\x00\x00", 4), kComponentStreamOther},
      {"", kComponentStreamOther},
  };
  for (const auto& c : cases) {
    TStringStream t(c.data);
    EXPECT_EQ(DetectComponentStreamFormat(t), c.form) << c.data;
    EXPECT_EQ(t.Position(), 0);
  }
}

TEST(ComponentStream, TruncatedOrCorruptStreamsNameTheOffset) {
  const FormFixture f;
  for (size_t cut : {size_t(0), size_t(3), size_t(10), f.binary.size() / 2, f.binary.size() - 1}) {
    try {
      ComponentBinaryToText(f.binary.substr(0, cut));
      ADD_FAILURE() << "cut at " << cut << " accepted";
    } catch (const EComponentStreamError& e) {
      EXPECT_NE(std::string(e.what()).find("at offset"), std::string::npos) << e.what();
      EXPECT_LE(e.Offset, int64_t(cut));
    }
  }
  // An unknown value tag names the object, the property and the tag.
  const std::string bad = Bin().Object("TForm1", "Form1").Prop("Left").Byte(21).End().End().str();
  try {
    ComponentBinaryToText(bad);
    ADD_FAILURE();
  } catch (const EComponentStreamError& e) {
    EXPECT_STREQ(e.what(), "Error reading Form1.Left: 21 at offset 22");
    EXPECT_EQ(e.Offset, 22);
  }
  // A collection item without its property list.
  const std::string item = Bin().Object("TX", "").Prop("Items").Byte(14).Int8(3).Int8(4).str();
  EXPECT_THROW(ComponentBinaryToText(item), EComponentStreamError);
  EXPECT_THROW(ComponentBinaryToText("TPF1"), EComponentStreamError);
  // Lists nested without end are refused before the stack runs out.
  std::string deep = Bin().Object("TX", "").Prop("L").str() + std::string(100000, '\x01');
  EXPECT_THROW(ComponentBinaryToText(deep), EComponentStreamError);
  EXPECT_THROW(ComponentTextToBinary("object X: TX\r\n  L = " + std::string(100000, '(')), EComponentStreamError);
  // A binary block longer than the stream.
  const std::string block = Bin().Object("TX", "").Prop("D").Byte(10).Raw(uint32_t(0xFFFFFFF0)).str();
  EXPECT_THROW(ComponentBinaryToText(block), EComponentStreamError);
}

TEST(ComponentStream, TextThatBreaksTheGrammarNamesTheLine) {
  const char* bad[] = {
      "object X: TX\r\n  Left = \r\nend\r\n",
      "object X: TX\r\n  Left 5\r\nend\r\n",
      "object X: TX\r\n  S = 'open\r\nend\r\n",
      "object X: TX\r\n  D = {ABC}\r\nend\r\n",
      "object X: TX\r\n  Items = <\r\n    thing\r\n  end>\r\nend\r\n",
      "object X: TX\r\n",
      "thing X: TX\r\nend\r\n",
  };
  for (const char* t : bad) {
    try {
      ComponentTextToBinary(t);
      ADD_FAILURE() << t;
    } catch (const EComponentStreamError& e) {
      EXPECT_NE(std::string(e.what()).find("on line"), std::string::npos) << e.what();
    }
  }
}

TEST(ComponentStream, ExtendedValuesInFixedNotation) {
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {1.5L, "1.500000000000000000"},
      {0, "0.000000000000000000"},
      {-2.25L, "-2.250000000000000000"},
      {0.1L, "0.100000000000000000"},
      {123456.789L, "123456.789000000000000000"},
      {0.00012345L, "0.000123450000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtendedToComponentText(c.value), c.text);
  EXPECT_EQ(ExtendedToComponentText(1e20L), "1E20");
}

}  // namespace
}  // namespace vq::test
