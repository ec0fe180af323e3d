// Charset conversions of the interface and data-language dictionaries.
#include "core/text/dictcharsets.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "rtl/varrec.h"

namespace vq {
namespace {

// Fills the program's dictionary list for one test and empties it afterwards.
class DictCharsets : public ::testing::Test {
 protected:
  void TearDown() override {
    DictList().Clear();
    DictList().ConvertTextHook = nullptr;
    ResetDataDict(MainDataDict());
    ResetDataDict(AltDataDict());
  }
  static int AddDict(const std::string& langName, int32_t charset, const std::string& kbdName) {
    auto d = std::make_unique<TDictionary>();
    d->LangName = langName;
    d->ToCharset = charset;
    d->KbdName = kbdName;
    d->AddTranslate("%d items", "%d элементов", false);
    DictList().Add(std::move(d));
    return DictList().GetDictCount() - 1;
  }
};

TEST_F(DictCharsets, ActiveDictionaryPicksCharsetAndKeyboardMode) {
  struct Case {
    int32_t charset;
    const char* kbdName;
    std::string bytes;
    std::u16string wide;
    std::string back;  // what the wide text is written as
  };
  const Case cases[] = {
      {204, "00000419", "\xcf\xf0\xe8", u"При", "\xcf\xf0\xe8"},
      // Georgian keyboard: its own table, whatever the charset; two bytes read as U+10A0.
      {0, "00000437", "\xc0\xe0", u"\u10a0\u10d1", "\xa8\xe0"},
      {0, "00000437", "?", u"?", "?"},
      // Armenian keyboard with a layout name that carries a variant in the high word.
      {0, "0001042B", "\xb2\xb3", u"\u0531\u0561", "\xb2\xb3"},
      // Vietnamese through code page 1258 with a combining tone mark.
      {163, "0000042A", "\xe2\xec", u"\u00e2\u0301", "\xe2\xec"},
      {85, "00000409", "\xe1\x83\x90", u"\u10d0", "\xe1\x83\x90"},
      {90, "", "\xb1", u"\u1780", "\xb1"},
      // A keyboard name that is no number counts as no language: the code page.
      {204, "xyz", "\xe0", u"а", "\xe0"},
  };
  for (const Case& c : cases) {
    DictList().Clear();
    AddDict("English", 204, "00000409");
    DictList().SetActiveDictIndex(AddDict("Other", c.charset, c.kbdName), false);
    SCOPED_TRACE(std::to_string(c.charset) + " " + c.kbdName);
    EXPECT_EQ(DictStrToWide(c.bytes), c.wide);
    EXPECT_EQ(WideToDictStr(c.wide), c.back);
  }
  // The precomposed letter is written with the code page's combining tone mark.
  DictList().SetActiveDictIndex(AddDict("Vietnamese", 163, "0000042A"), false);
  EXPECT_EQ(WideToDictStr(u"\u1ea5"), "\xe2\xec");
  // A unit the Georgian table lacks is written as a question mark.
  DictList().Clear();
  DictList().SetActiveDictIndex(AddDict("Georgian", 0, "00000437"), false);
  EXPECT_EQ(WideToDictStr(u"\u10a1"), "?");
}

TEST_F(DictCharsets, WideTranslationsOfTheActiveDictionary) {
  DictList().SetActiveDictIndex(AddDict("Russian", 204, "00000419"), false);
  EXPECT_EQ(WideTranslate("%d items"), u"%d элементов");
  EXPECT_EQ(WideFormatTranslated("%d items", {5}), u"5 элементов");
  EXPECT_EQ(WideFormatTranslated("%s left", {"Ünits"}), u"Ünits left");
  EXPECT_EQ(WideTranslate("a\r\n%d items"), u"a\r\n%d элементов");
}

TEST_F(DictCharsets, DataLanguageDictionaryFoundByNameAndCharset) {
  AddDict("English", 204, "00000409");
  AddDict("Russian", 85, "00000419");
  const int russian204 = AddDict("Russian", 204, "00000419");
  MainDataDict().LangName = "Russian";
  MainDataDict().ToCharset = 204;
  AltDataDict().LangName = "Deutsch";
  AltDataDict().ToCharset = 204;

  EXPECT_EQ(FindDictionaryIndex(false), russian204);
  EXPECT_EQ(FindDictionaryIndex(true), -1);
  EXPECT_EQ(TranslateByDataLanguageDictionary("%d items", false), "%d элементов");
  EXPECT_EQ(TranslateByDataLanguageDictionary("Unknown", false), "Unknown");
  EXPECT_EQ(TranslateByDataLanguageDictionary("%d items", true), "%d items");
  MainDataDict().LangName = "russian";  // names compare exactly
  EXPECT_EQ(FindDictionaryIndex(false), -1);
}

TEST_F(DictCharsets, XmlTextsAreKeptAsTheirCharsetHoldsThem) {
  struct Case {
    int32_t charset;
    uint32_t keyboardId;
    std::u16string text;
    std::string kept;
  };
  const Case cases[] = {
      {204, 0x419, u"Привет ☺", "Привет ?"},
      {0, 0x437, u"\u10d0\u10a1", "\xe1\x83\x90?"},  // Georgian ა kept, U+10A1 has no byte
      {163, 0x42A, u"\u1ea5", "\xc3\xa2\xcc\x81"},   // code page 1258 holds ấ as â + combining acute
      {238, 0x415, u"Łódź", "Łódź"},
  };
  InstallDictionaryTextConversion();
  ASSERT_TRUE(DictList().ConvertTextHook);
  for (const Case& c : cases) {
    std::string result;
    DictList().ConvertTextHook(c.charset, c.keyboardId, c.text, result);
    EXPECT_EQ(result, c.kept) << c.charset;
    EXPECT_EQ(DictionaryTextOfCharset(c.charset, c.keyboardId, c.text), c.kept);
  }
}

TEST(SystemLanguage, LocaleNamesToLanguageIds) {
  const std::pair<const char*, const char*> cases[] = {
      {"ru_RU.UTF-8", "0419"},
      {"de_AT", "0C07"},
      {"de", "0407"},
      {"en_GB.utf8@euro", "0809"},
      {"pt_BR", "0416"},
      {"pt-PT", "0816"},
      {"ka_GE.UTF-8", "0437"},
      {"de_XX", "0407"},
      {"C", ""},
      {"POSIX", ""},
      {"", ""},
      {"xx_YY", ""},
      {"C.UTF-8", ""},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(LocaleNameToLanguageId(name), id) << name;
  const std::string system = GetSystemLanguageId();
  EXPECT_TRUE(system.empty() ||
              (system.size() == 4 && system.find_first_not_of("0123456789ABCDEF") == std::string::npos))
      << system;
}

}  // namespace
}  // namespace vq
