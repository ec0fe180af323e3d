#include "core/text/localize.h"
#include "rtl/unicode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/system/errors.h"
#include "core/text/utf8.h"
#include "kernel/errorkernel.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

std::string Inverted(const std::string& text) {
  std::string out = "\x04LNG";
  for (char c : text) out += static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

class LocalizeTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
    return dir_ + name;
  }
  static std::vector<std::pair<std::string, std::string>> Entries(const TDictionary& d) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < d.Count(); ++i) out.emplace_back(d.Key(i), d.GetTranslation(i));
    return out;
  }
  // Saves, reloads into a new dictionary and checks nothing changed.
  void ExpectSameAfterSaveAndReload(TDictionary& d) {
    d.SaveToFile(dir_ + "saved.any");
    TDictionary again;
    again.LoadFromFile(d.FileName);
    EXPECT_EQ(Entries(again), Entries(d));
    EXPECT_EQ(again.LangName, d.LangName);
    EXPECT_EQ(again.KbdName, d.KbdName);
    EXPECT_EQ(again.ToCharset, d.ToCharset);
    EXPECT_EQ(again.FromCharset, d.FromCharset);
    EXPECT_EQ(again.Ext, d.Ext);
  }
  test::TTempFolder folder_{"vqlocalize"};
  std::string dir_ = folder_.Path() + "/";
};

TEST(Dictionary, KeysAndLookup) {
  TDictionary d;
  d.AddTranslate(" Save ", "Speichern", false);
  d.AddTranslate("Empty", "", false);
  EXPECT_EQ(d.AddTranslate("two\nlines", "x", false), -1);
  EXPECT_THROW(d.AddTranslate("two\nlines", "x", true), Exception);
  std::string result;
  EXPECT_TRUE(d.Lookup("Save", result));
  EXPECT_EQ(result, "Speichern");
  EXPECT_FALSE(d.Lookup("save", result));  // case matters
  EXPECT_EQ(result, "save");
  EXPECT_FALSE(d.Lookup("Empty", result));  // an empty translation is no translation
  EXPECT_EQ(result, "Empty");
  d.AddTranslate("Save", "Sichern", false);  // the last definition wins
  EXPECT_EQ(d.Count(), 2);
  EXPECT_TRUE(d.Lookup("  Save", result));
  EXPECT_EQ(result, "Sichern");
}

TEST(Dictionary, TranslateLineByLine) {
  TDictList list;
  auto d = std::make_unique<TDictionary>();
  d->LangName = "Deutsch";
  d->AddTranslate("a", "A", false);
  d->AddTranslate("b", "B", false);
  list.Add(std::move(d));
  list.SetCollectUntranslated(true);
  EXPECT_EQ(list.Translate("a\r\nb"), "a\r\nb");  // the built-in language is active
  list.SetActiveDictIndex(1, false);
  struct Case {
    const char* text;
    const char* translated;
  };
  const Case cases[] = {
      {"a\r\nb", "A\r\nB"}, {"a\r\n\r\nb", "A\r\n\r\nB"}, {"a\r\n", "A\r\n"}, {"", ""},
      {"a\nb", "a\nb"},     {"c\r\na", "c\r\nA"},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Translate(c.text), c.translated) << c.text;
  list.Translate("c");
  // Misses of the built-in language count; a line with a bare line feed cannot be a key.
  EXPECT_EQ(list.Untranslated(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(LocalizeTest, OldFormatLoadsTranslatesSavesAndReloads) {
  // Russian in code page 1251, as the older files hold it.
  const std::string lang = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";          // Русский
  const std::string save = "\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC";  // Сохранить
  std::string text = lang + "\n \n00000419\n \n204\n \n204\n";
  text += "Save\n" + save + "\n";
  text += "Close\r\n\xC7\xE0\xEA\xF0\xFB\xF2\xFC\n";  // a carriage return stays part of the line
  text += "  \nskipped\n";                            // an empty key
  text += "Cut\n\xC2\xFB\xF0\xE5\xE7\xE0\xF2\xFC";    // no final line feed: dropped
  std::string file = Put("manager7.rus", Inverted(text));

  TDictionary d;
  d.LoadFromFile(file);
  EXPECT_EQ(d.LangName, AnsiCharsetToUtf8(lang, 204));
  EXPECT_EQ(d.Ext, ".RUS");
  EXPECT_EQ(d.KbdName, "00000419");
  EXPECT_EQ(d.Count(), 2);
  std::string result;
  EXPECT_TRUE(d.Lookup("Save", result));
  EXPECT_EQ(result, "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C");
  EXPECT_TRUE(d.Lookup("Close", result));
  EXPECT_FALSE(d.Lookup("Cut", result));

  ExpectSameAfterSaveAndReload(d);
  EXPECT_EQ(d.FileName, dir_ + "saved.RUS");
}

TEST_F(LocalizeTest, HeaderPairsMayStopEarly) {
  std::string file = Put("short.eng", Inverted("English\n \n00000409\nOpen\nOpen it\n"));
  TDictionary d;
  d.LoadFromFile(file);
  EXPECT_EQ(d.KbdName, "00000409");
  EXPECT_EQ(d.ToCharset, 204);
  std::string result;
  EXPECT_TRUE(d.Lookup("Open", result));
  EXPECT_EQ(result, "Open it");
}

// A file's keys are added in one step with the rules of AddTranslate: order
// in the file does not matter, the last definition of a key wins (also over
// a key already present, whose used mark stays), keys are trimmed.
TEST_F(LocalizeTest, FileKeysMergeLikeSingleAdditions) {
  TDictionary d;
  d.AddTranslate("Beta", "old beta", false);
  d.AddTranslate("Zulu", "zulu", false);
  d.SetUsed(0, 5);
  std::string text = "English\n";
  for (const char* pair : {"Echo\ne1\n", "  Delta \nd\n", "Beta\nnew beta\n", "Echo\ne2\n", "Alpha\na\n"}) text += pair;
  d.LoadFromFile(Put("merge.eng", Inverted(text)));
  using Entry = std::pair<std::string, std::string>;
  EXPECT_EQ(Entries(d), (std::vector<Entry>{
                            {"Alpha", "a"}, {"Beta", "new beta"}, {"Delta", "d"}, {"Echo", "e2"}, {"Zulu", "zulu"}}));
  EXPECT_EQ(d.GetUsed(1), 5);

  // Many keys in descending order end up sorted and found.
  std::string many = "English\n";
  for (int i = 3000; i > 0; --i) many += "key" + std::to_string(100000 + i) + "\nv" + std::to_string(i) + "\n";
  TDictionary big;
  big.LoadFromFile(Put("many.eng", Inverted(many)));
  ASSERT_EQ(big.Count(), 3000);
  for (int i = 1; i < big.Count(); ++i) ASSERT_LT(big.Key(i - 1), big.Key(i));
  std::string result;
  EXPECT_TRUE(big.Lookup("key101234", result));
  EXPECT_EQ(result, "v1234");
}

TEST_F(LocalizeTest, XliffLoadsTranslatesSavesAndReloads) {
  const std::string xliff = R"(<?xml version="1.0" encoding="utf-8"?>
<xliff version="1.2" xmlns:ovalislng="urn:x">
  <file source-language="en" target-language="Deutsch" ovalislng:kbdname="00000407">
    <body>
      <trans-unit id="1"><source>Save</source><target>Speichern</target></trans-unit>
      <trans-unit id="2"><source>Euro &amp; more</source><target>Euro € und mehr</target></trans-unit>
      <trans-unit id="3"><source>Keep me</source><target></target></trans-unit>
    </body>
  </file>
</xliff>)";
  std::string file = Put("manager7.de.xlf", xliff);
  TDictionary d;
  d.LoadFromFile(file);
  EXPECT_EQ(d.LangName, "Deutsch");
  EXPECT_EQ(d.KbdName, "00000407");
  EXPECT_EQ(d.ToCharset, 85);  // the default: translations are UTF-8
  EXPECT_EQ(d.FromCharset, 204);
  EXPECT_EQ(d.Ext, ".XLF");
  std::string result;
  EXPECT_TRUE(d.Lookup("Euro & more", result));
  EXPECT_EQ(result, "Euro \xE2\x82\xAC und mehr");
  EXPECT_TRUE(d.Lookup("Keep me", result));  // an empty target: the source is its own translation
  EXPECT_EQ(result, "Keep me");

  ExpectSameAfterSaveAndReload(d);

  // A byte-order mark before the document also marks XML.
  std::string bom = Put("bom.xlf", "\xEF\xBB\xBF" + xliff.substr(xliff.find("<xliff")));
  TDictionary withBom;
  withBom.LoadFromFile(bom);
  EXPECT_EQ(withBom.Count(), 3);
}

TEST_F(LocalizeTest, OwnXmlFormAndBrokenFiles) {
  std::string own = Put("own.xml", R"(<?xml version="1.0"?>
<Data fromCharset="204" toCharset="85" layoutID="00000422" langName="Українська">
  <Item from="Save" to="Зберегти"/>
</Data>)");
  TDictionary d;
  d.LoadFromFile(own);
  EXPECT_EQ(d.LangName, "Українська");
  EXPECT_EQ(d.KbdName, "00000422");
  std::string result;
  EXPECT_TRUE(d.Lookup("Save", result));
  EXPECT_EQ(result, "Зберегти");

  std::string badKbd =
      Put("bad.xlf",
          R"(<?xml version="1.0"?><xliff><file target-language="X" ovalislng:kbdname="zz"><body/></file></xliff>)");
  TDictionary bad;
  EXPECT_THROW(bad.LoadFromFile(badKbd), EConvertError);

  TDictionary missing;
  missing.LoadFromFile(dir_ + "nowhere.rus");  // only logged
  EXPECT_EQ(missing.Count(), 0);
  TDictionary other;
  other.LoadFromFile(Put("plain.txt", "just text"));
  EXPECT_EQ(other.Count(), 0);
}

TEST_F(LocalizeTest, ListLoadsByMaskAndSwitchesTheActiveLanguage) {
  Put("manager7.rus.lng", Inverted("Russian\n \n00000419\nSave\nSave-ru\n"));
  Put("manager7.de.xlf", R"(<?xml version="1.0"?><xliff><file target-language="Deutsch"><body>
      <trans-unit><source>Save</source><target>Speichern</target></trans-unit></body></file></xliff>)");
  Put("manager7.bad.xlf",
      R"(<?xml version="1.0"?><xliff><file target-language="Bad" ovalislng:kbdname="zz"><body/></file></xliff>)");
  Put("manager7.nolang.lng", Inverted("\nSave\nx\n"));
  TDictList list;
  list.LoadFilesMask(dir_ + "manager7.*");
  ASSERT_EQ(list.GetDictCount(), 3);  // the built-in one first, the broken and nameless ones dropped
  EXPECT_EQ(list.GetDictExt(0), ".ENG");
  EXPECT_EQ(list.GetDictLangName(0), "English");
  EXPECT_EQ(list.GetDictKbdName(0), "00000409");
  int de = list.FindDictByLangName("DEUTSCH");
  int ru = list.FindDictByLangName("russian");
  ASSERT_GE(de, 1);
  ASSERT_GE(ru, 1);
  EXPECT_EQ(list.FindDictByLangName("Klingon"), -1);
  EXPECT_EQ(list.GetDictCharset(de), 85);

  int retranslations = 0;
  list.EnumFormsHook = [&](const std::function<void(TComponent*)>&) { ++retranslations; };
  EXPECT_EQ(list.SetActiveDictIndex(de, false), 0);
  EXPECT_EQ(list.Translate("Save"), "Speichern");
  EXPECT_EQ(retranslations, 0);
  EXPECT_EQ(list.SetActiveDictIndex(ru, true), de);
  EXPECT_EQ(retranslations, 1);
  EXPECT_EQ(list.Translate("Save"), "Save-ru");
  EXPECT_EQ(list.SetActiveDictIndex(ru, true), ru);  // already active: nothing happens
  EXPECT_EQ(list.SetActiveDictIndex(7, true), ru);   // out of range: nothing happens
  EXPECT_EQ(retranslations, 1);
  EXPECT_EQ(list.GetActiveDictIndex(), ru);
}

TEST_F(LocalizeTest, ProgramFilesBesideTheProgramWithTheDefaultLanguageFirst) {
  Put("vq7man", "program");
  Put("vq7man.rus", Inverted("Russian\n \n00000419\nSave\nSave-ru\n"));
  Put("VQ7MAN.ENG", Inverted("English (own file)\n \n00000409\nSave\nStore\n"));
  Put("vq7man.ini", Inverted("Settings\n \n00000409\nSave\nx\n"));  // a settings file, never a language
  Put("vq7man.log", std::string(1 << 16, 'z'));
  Put("other.deu", Inverted("Deutsch\n \n00000407\nSave\nSpeichern\n"));
  TDictList list;
  list.LoadProgramFiles(dir_ + "vq7man");
  ASSERT_EQ(list.GetDictCount(), 2);  // the own .ENG file stands in for the built-in one
  EXPECT_EQ(list.GetDictLangName(0), "English (own file)");
  EXPECT_EQ(list.GetDictLangName(1), "Russian");
  EXPECT_EQ(list.Translate("Save"), "Store");

  TDictList withoutEnglish;
  fs::remove(dir_ + "VQ7MAN.ENG");
  withoutEnglish.LoadProgramFiles(dir_ + "vq7man");
  ASSERT_EQ(withoutEnglish.GetDictCount(), 2);
  EXPECT_EQ(withoutEnglish.GetDictLangName(0), "English");
  EXPECT_EQ(withoutEnglish.GetDictExt(0), ".ENG");
}

TEST_F(LocalizeTest, StartUpIgnoresTracesAndFillsTheProgramsList) {
  Put("vq7man.rus", Inverted("Russian\n \n00000419\nSave\nSave-ru\n"));
  ErrorKernel().Reset();
  StartLocalize(dir_ + "vq7man");
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(7));
  EXPECT_EQ(DictList().FindDictByLangName("Russian"), 1);
  EXPECT_EQ(DictList().ProgramFile, dir_ + "vq7man");
  EXPECT_TRUE(DictList().ConvertTextHook) << "the charset conversion of XML texts";
  EXPECT_EQ(LocalizeFilesMask("/opt/vq"), "/opt/vq/localize/manager7.*.xlf");
  DictList().Clear();
  DictList().ProgramFile.clear();
  DictList().ConvertTextHook = nullptr;
  ErrorKernel().Reset();
}

TEST_F(LocalizeTest, SaveUntranslatedKeepsExistingTranslations) {
  Put("vq7man.rus", Inverted("Русский\n \n00000419\n \n85\n \n204\nSave\nСохранить\n"));
  Put("vq7man.deu", Inverted("Deutsch\n \n00000407\n \n85\nClose\nSchließen\n"));
  TDictList list;
  list.LoadProgramFiles(dir_ + "vq7man");
  list.SetCollectUntranslated(true);
  list.SetActiveDictIndex(list.FindDictByLangName("Deutsch"), false);
  EXPECT_EQ(list.Translate("Save\r\nOpen\r\nClose"), "Save\r\nOpen\r\nSchließen");
  list.SaveUntranslated();

  TDictionary saved;
  saved.LoadFromFile(dir_ + "vq7man.RUS");
  EXPECT_EQ(saved.LangName, "Русский");
  EXPECT_EQ(saved.ToCharset, 85);
  EXPECT_EQ(saved.FromCharset, 204);
  EXPECT_EQ(saved.KbdName, "00000419");
  EXPECT_EQ(Entries(saved), (std::vector<std::pair<std::string, std::string>>{{"Open", ""}, {"Save", "Сохранить"}}));

  // Without a ".RUS" dictionary the first one is the base and the file goes
  // next to the program.
  TDictList plain;
  plain.ProgramFile = dir_ + "bin/app";
  fs::create_directory(dir_ + "bin");
  auto german = std::make_unique<TDictionary>();
  german->LangName = "Deutsch";
  plain.Add(std::move(german));
  plain.SetCollectUntranslated(true);
  plain.SetActiveDictIndex(1, false);
  plain.Translate("Print");
  plain.SaveUntranslated();
  TDictionary fresh;
  fresh.LoadFromFile(dir_ + "bin/app.RUS");
  EXPECT_EQ(fresh.LangName, "Russian");
  EXPECT_EQ(fresh.ToCharset, 204);
  EXPECT_EQ(fresh.KbdName, "00000409");
  EXPECT_EQ(Entries(fresh), (std::vector<std::pair<std::string, std::string>>{{"Print", ""}}));
}

TEST_F(LocalizeTest, ConvertTextHookSeesTextsOfOtherCharsets) {
  std::vector<std::pair<int32_t, uint32_t>> calls;
  DictList().ConvertTextHook = [&](int32_t charset, uint32_t keyboardId, std::u16string_view text,
                                   std::string& result) {
    calls.emplace_back(charset, keyboardId);
    result = "[" + std::to_string(charset) + "]" + WideToUtf8(text);
  };
  std::string file = Put("vi.xlf", R"(<?xml version="1.0"?><xliff><file target-language="Tiếng Việt"
      ovalislng:charset="163" ovalislng:kbdname="0000042A"><body>
      <trans-unit><source>Save</source><target>Lưu</target></trans-unit></body></file></xliff>)");
  TDictionary d;
  d.LoadFromFile(file);
  DictList().ConvertTextHook = nullptr;
  std::string result;
  EXPECT_TRUE(d.Lookup("[204]Save", result));
  EXPECT_EQ(result, "[163]Lưu");
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, uint32_t>>{{204, 0}, {163, 0x42A}}));

  // Charset 85 keeps the texts as read.
  calls.clear();
  DictList().ConvertTextHook = [&](int32_t charset, uint32_t, std::u16string_view, std::string&) {
    calls.emplace_back(charset, 0);
  };
  TDictionary utf8;
  utf8.LoadFromFile(Put("own.xml", R"(<?xml version="1.0"?><Data fromCharset="85" toCharset="85" langName="X">
      <Item from="Save" to="Lưu"/></Data>)"));
  DictList().ConvertTextHook = nullptr;
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(utf8.Lookup("Save", result));
}

TEST(LanguageTags, FromHexadecimalLocaleIds) {
  const std::pair<const char*, const char*> cases[] = {
      {"00000419", "ru-RU"}, {"409", "en-US"},       {"00000809", "en-GB"},
      {"0000042a", "vi-VN"}, {"00010419", "ru-RU"},  // a layout variant of the same language
      {"00000C0C", "fr-CA"}, {"00000000", "en-US"},  {"", "en-US"},
      {"zz", "en-US"},       {"123456789", "en-US"},
  };
  for (const auto& [id, tag] : cases) EXPECT_EQ(LcidToLanguageTag(id), tag) << id;
}

}  // namespace
}  // namespace vq::test
