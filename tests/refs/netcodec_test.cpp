// The stream codec of 8-bit string properties: which texts go in the charset
// of their property's data language and which as byte-order mark + UTF-8,
// and that a stream reads back alike wherever it is read.
#include <gtest/gtest.h>

#include <string>

#include "core/text/charsets.h"
#include "core/text/utf8.h"
#include "refs/streams/netcodec.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class TNamed : public TPersistent {
  VQ_OBJECT(TNamed, TPersistent)
 public:
  std::string Name;
  std::string AltName;
};

VQ_BEGIN_CLASS(TNamed)
VQ_PROP(Name, &TNamed::Name, &TNamed::Name);
VQ_PROP(AltName, &TNamed::AltName, &TNamed::AltName);
VQ_END_CLASS

const std::string kBorsch = "\xD0\x91\xD0\xBE\xD1\x80\xD1\x89";  // Борщ
const std::string kBorschCp1251 = "\xC1\xEE\xF0\xF9";
const std::string kCafe = "Caf\xC3\xA9";  // Café
const std::string kBom = "\xEF\xBB\xBF";

// A Cyrillic main data language and a Western alternative one, in a process
// whose system code page is the Cyrillic one.
class NetCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSystemCodePage(1251);
    TDataLanguageSettings settings;
    settings.MainCharset = 204;
    settings.AltCharset = 0;
    SetDataLanguageSettings(settings);
    InstallDataLanguageTextCodec();
  }
  void TearDown() override {
    SetDataLanguageSettings(saved_);
    SetDataLanguagesSynchronised(false);
    SetSystemCodePage(savedCodePage_);
  }

  TDataLanguageSettings saved_ = DataLanguageSettings();
  int savedCodePage_ = SystemCodePage();
};

TEST_F(NetCodec, CharsetOfAPropertyFollowsTheSynchronisationAndTheLanguageOfTheName) {
  struct {
    const char* Name;
    int Charset;
  } const cases[] = {{"Name", 204},    {"Comment", 204}, {"altname", 0}, {"SelectorPageAName", 0},
                     {"AltPropmt", 0}, {"AltPrompt", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDataLanguagesSynchronised(false);
    EXPECT_EQ(CharsetOfProperty(c.Name), 1);
    SetDataLanguagesSynchronised(true);
    EXPECT_EQ(CharsetOfProperty(c.Name), c.Charset);
  }
  EXPECT_FALSE(IsAltLanguageProperty("Name"));
  EXPECT_TRUE(IsAltLanguageProperty("ALTSTRINGVALUE"));
}

// Bytes go in a charset only where every reader takes them alike; the rest
// (a set that lacks the text, a language in another code page, bytes that
// would read as UTF-8) keeps the byte-order mark.
TEST_F(NetCodec, TextsGoInTheirCharsetWhereEveryReaderReadsThemAlike) {
  struct {
    bool Synchronised;
    const char* Property;
    std::string Text;
    std::string Stream;
  } const cases[] = {
      {true, "Name", kBorsch, kBorschCp1251},
      {false, "Name", kBorsch, kBorschCp1251},
      {true, "Name", "Borsch \xE2\x9C\x93", kBom + "Borsch \xE2\x9C\x93"},  // a check mark
      {true, "AltName", kCafe, kBom + kCafe},                               // cp1252, not the system's
      {true, "Name", "\xD0\xA2\xD0\x82", kBom + "\xD0\xA2\xD0\x82"},        // ТЂ: D2 80 is UTF-8
      {true, "Name", "plain", "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Property + (" " + c.Text));
    SetDataLanguagesSynchronised(c.Synchronised);
    TNamed item;
    (std::string(c.Property) == "Name" ? item.Name : item.AltName) = c.Text;
    const std::string stream = ObjectToNetString(&item);
    EXPECT_NE(stream.find(c.Stream), std::string::npos);
    // Read by a program synchronised or not, the text comes back.
    for (bool reader : {false, true}) {
      SetDataLanguagesSynchronised(reader);
      TNamed back;
      ASSERT_TRUE(NetStringToObject(back, stream));
      EXPECT_EQ(std::string(c.Property) == "Name" ? back.Name : back.AltName, c.Text) << reader;
    }
  }
}

TEST_F(NetCodec, AnotherCodePageForTheDataLanguageKeepsTheMark) {
  // The Cyrillic main language's texts may go in its charset: the image copy
  // of written objects, which bypasses the codec, is not taken then.
  EXPECT_TRUE(NetEightBitPossible());
  TDataLanguageSettings western;
  western.MainCharset = 0;
  SetDataLanguageSettings(western);
  EXPECT_FALSE(NetEightBitPossible());
  SetDataLanguagesSynchronised(true);
  EXPECT_FALSE(NetEightBitForm("Name", kCafe).has_value()) << "cp1252 is not the system's code page";
  SetDataLanguagesSynchronised(false);
  EXPECT_FALSE(NetEightBitForm("Name", kBorsch).has_value()) << "a synchronised reader would read cp1252";
}

TEST_F(NetCodec, ReadingTakesTheMarkAndUtf8AsTheyAreAndOtherBytesInTheCharset) {
  SetDataLanguagesSynchronised(true);
  EXPECT_EQ(NetEightBitText("Name", kBom + kCafe), kCafe);
  EXPECT_EQ(NetEightBitText("Name", kCafe), kCafe);
  EXPECT_EQ(NetEightBitText("Name", kBorschCp1251), kBorsch);
  EXPECT_EQ(NetEightBitText("AltName", "Caf\xE9"), kCafe);
}

}  // namespace
}  // namespace vq::test
