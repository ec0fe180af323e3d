#include "designers/devices/hexsequence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/text/utf8.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

TEST(HexSequenceText, ReadsTheSeparatorsAndPrefixesItSkips) {
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      {"1B 40", "1B40"},    {"1B,40", "1B40"}, {"$1B;$40", "1B40"}, {"1Bh 40h", "1B40"},
      {"0x1B0x40", "1B40"}, {"1b40", "1B40"},  {"1 2", "0102"},     {"1G", ""},
      {"1B 4G 40", "1B"},   {"", ""},          {"A", "0A"},         {"1B,4", "1B04"},
      {"0X1b", "1B"},       {"   $$,,;;", ""}, {"FF00", "FF00"},    {"1B40ZZ", "1B40"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexSequenceText(ParseHexSequence(c.text)), c.hex) << c.text;
}

TEST(HexSequenceText, KeepsAtMostTheLongestSequence) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "41 ";
  EXPECT_EQ(ParseHexSequence(text).size(), size_t(kMaxHexSequenceBytes));
}

TEST(HexSequenceModel, FieldTextsShowEveryByteThreeWays) {
  THexSequenceModel model;
  model.SetHexText("1B 00 0A FF");
  EXPECT_EQ(model.HexFieldText(), "1B 0  A  FF ");
  EXPECT_EQ(model.DecFieldText(), "27  0   10  255 ");
  // A zero byte shows as a blank.
  EXPECT_EQ(model.CharFieldText().substr(1, 1), " ");
  EXPECT_EQ(model.CharFieldText().size() >= 4, true);
  EXPECT_EQ(THexSequenceModel::PositionRowText().substr(0, 9), "01 02 03 ");
  EXPECT_EQ(THexSequenceModel::PositionRowText().size(), size_t(kMaxHexSequenceBytes) * 3);
  EXPECT_EQ(THexSequenceModel::PositionRowText().substr(size_t(kMaxHexSequenceBytes - 1) * 3), "7F ");
}

TEST(HexSequenceModel, NumberFieldsAreReadGroupByGroup) {
  const struct {
    int32_t field;
    const char* text;
    const char* hex;
  } cases[] = {
      {kHexField, "1B 40 ", "1B40"},   {kHexField, "1B    40", "1B40"},  // a blank group is skipped
      {kHexField, "1  4  ", "0104"},                                     // a one-digit group
      {kHexField, " B    ", "0B"},                                       // blanks inside a group are dropped
      {kHexField, "1BX40 ", "1B40"},                                     // the separator column is never read
      {kHexField, "1B G4 40", "1B40"},                                   // a group that is no number is skipped
      {kDecField, "27  64  ", "1B40"}, {kDecField, "300 1   ", "2C01"},  // above 255 keeps the low byte
      {kDecField, "  7     ", "07"},   {kCharField, "AB", "1B40"},       // the character field is not read as numbers
  };
  for (const auto& c : cases) {
    THexSequenceModel model;
    model.SetHexText("1B40");
    model.TakeNumberField(c.field, c.text);
    EXPECT_EQ(model.GetHexText(), c.hex) << c.field << " '" << c.text << "'";
  }
}

TEST(HexSequenceModel, SelectionsCoverTheSameBytesInEveryField) {
  const struct {
    int32_t field;
    int32_t start;
    int32_t length;
    TByteRange bytes;
  } cases[] = {
      {kHexField, 3, 2, {1, 1}},  // the second hexadecimal group
      {kHexField, 3, 0, {1, 1}},  // a caret counts as one byte
      {kHexField, 2, 0, {1, 1}},  // the blank after a group belongs to the next
      {kHexField, 0, 8, {0, 3}},  {kDecField, 4, 3, {1, 1}},  {kDecField, 0, 11, {0, 3}},
      {kCharField, 1, 1, {1, 1}}, {kCharField, 2, 0, {2, 1}}, {kCharField, 0, 4, {0, 4}},
  };
  for (const auto& c : cases) {
    const TByteRange got = THexSequenceModel::SelectedBytes(c.field, c.start, c.length);
    EXPECT_EQ(got.First, c.bytes.First) << c.field << " " << c.start << "+" << c.length;
    EXPECT_EQ(got.Count, c.bytes.Count) << c.field << " " << c.start << "+" << c.length;
  }
  const TByteRange second{1, 1};
  EXPECT_EQ(THexSequenceModel::FieldSelection(kHexField, second).Start, 3);
  EXPECT_EQ(THexSequenceModel::FieldSelection(kHexField, second).Length, 2);
  EXPECT_EQ(THexSequenceModel::FieldSelection(kDecField, second).Start, 4);
  EXPECT_EQ(THexSequenceModel::FieldSelection(kDecField, second).Length, 3);
  EXPECT_EQ(THexSequenceModel::FieldSelection(kCharField, second).Start, 1);
  EXPECT_EQ(THexSequenceModel::FieldSelection(kCharField, second).Length, 1);
  EXPECT_EQ(THexSequenceModel::FieldSelection(kHexField, {0, 3}).Length, 8);
}

TEST(HexSequenceModel, TypingAndDeletingInTheCharacterField) {
  const struct {
    const char* name;
    const char* start;
    int32_t caret;
    int32_t length;
    int action;  // 0 type "A", 1 backspace, 2 delete
    const char* hex;
    int32_t caretAfter;
  } cases[] = {
      {"type at the end", "1B", 1, 0, 0, "1B41", 2},
      {"type over a selection", "010203", 1, 2, 0, "0141", 2},
      {"backspace before the caret", "010203", 2, 0, 1, "0103", 1},
      {"backspace at the start", "0102", 0, 0, 1, "0102", 0},
      {"backspace with a selection deletes it", "010203", 0, 2, 1, "03", 0},
      {"delete after the caret", "010203", 1, 0, 2, "0103", 1},
      {"delete a selection", "010203", 1, 2, 2, "01", 1},
      {"delete at the end", "0102", 2, 0, 2, "0102", 2},
  };
  for (const auto& c : cases) {
    THexSequenceModel model;
    model.SetHexText(c.start);
    int32_t caret = 0;
    if (c.action == 0) caret = model.TypeCharacter("A", c.caret, c.length);
    if (c.action == 1) caret = model.Backspace(c.caret, c.length);
    if (c.action == 2) caret = model.Delete(c.caret, c.length);
    EXPECT_EQ(model.GetHexText(), c.hex) << c.name;
    EXPECT_EQ(caret, c.caretAfter) << c.name;
  }
  THexSequenceModel full;
  full.SetHexText(std::string(size_t(kMaxHexSequenceBytes) * 2, '4'));
  EXPECT_EQ(full.TypeCharacter("A", 0, 0), 0);
  EXPECT_EQ(full.Value().size(), size_t(kMaxHexSequenceBytes));
}

// The system 8-bit page for the case: the Cyrillic one, whose DOS page is 866.
class HexSequenceCodePages : public ::testing::Test {
 protected:
  HexSequenceCodePages() : saved_(SystemCodePage()) { SetSystemCodePage(1251); }
  ~HexSequenceCodePages() override { SetSystemCodePage(saved_); }
  int saved_;
};

TEST_F(HexSequenceCodePages, CharactersShowAndTypeInTheModesPage) {
  THexSequenceModel model;
  model.SetHexText("80C0");
  EXPECT_EQ(model.CodePageCaption(), "DOS");
  // 0x80 and 0xC0 in the Windows page, then in the DOS page.
  EXPECT_EQ(model.CharFieldText(), "\xD0\x82\xD0\x90");
  model.ToggleOemMode();
  EXPECT_EQ(model.CodePageCaption(), "WIN");
  EXPECT_EQ(model.CharFieldText(), "\xD0\x90\xE2\x94\x94");
  // Cyrillic A typed: 0x80 in DOS mode, 0xC0 otherwise.
  model.SetHexText("");
  model.TypeCharacter("\xD0\x90", 0, 0);
  EXPECT_EQ(model.GetHexText(), "80");
  model.ToggleOemMode();
  model.TypeCharacter("\xD0\x90", 1, 0);
  EXPECT_EQ(model.GetHexText(), "80C0");
  // A character the page lacks is not typed.
  EXPECT_EQ(model.TypeCharacter("\xE4\xB8\xAD", 2, 0), 2);
  EXPECT_EQ(model.GetHexText(), "80C0");
  EXPECT_EQ(DosCodePageOf(1252), 850);
  EXPECT_EQ(DosCodePageOf(0), 866);
}

TEST(HexSequenceModel, FilesGiveTheirFirstBytes) {
  test::TTempFolder temp("vqhexseq");
  const struct {
    const char* name;
    size_t size;
    size_t taken;
  } cases[] = {{"long.bin", 200, size_t(kMaxHexSequenceBytes)}, {"short.bin", 3, 3}, {"empty.bin", 0, 0}};
  for (const auto& c : cases) {
    std::string bytes;
    for (size_t i = 0; i < c.size; ++i) bytes.push_back(char(i));
    std::ofstream(temp.File(c.name), std::ios::binary) << bytes;
    THexSequenceModel model;
    model.SetHexText("FFFF");
    model.LoadFromFile(temp.File(c.name));
    EXPECT_EQ(model.Value(), bytes.substr(0, c.taken)) << c.name;
  }
  THexSequenceModel model;
  model.SetHexText("1B");
  EXPECT_THROW(model.LoadFromFile(temp.File("missing.bin")), EFOpenError);
  EXPECT_EQ(model.GetHexText(), "1B");
}

}  // namespace
}  // namespace vq
