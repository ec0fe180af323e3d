#include "core/text/readablename.h"

#include <gtest/gtest.h>

namespace vq::test {
namespace {

TEST(ReadableNameTest, IdentifiersReadAsWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"AddLineMode", "Add line mode"},
      {"MainParentIdent", "Main parent ident"},
      {"almJoinLines", "Join lines"},
      {"rsActive", "Active"},
      {"pmNone", "None"},
      {"TMaket", "Maket"},
      {"GUIDString", "GUID string"},
      {"Filter_Restaurant", "Filter restaurant"},
      {"Name", "Name"},
      {"configScheme", "Config scheme"},
      {"TVQ7MenuItemUsual", "Menu item usual"},
      {"TvqAddAction", "Add action"},
      {"VQ7", "VQ7"},
      {"T", "T"},
      {"", ""},
      {"Riverside Bistro", "Riverside Bistro"},
      {"TAXES^12", "TAXES^12"},
  };
  for (const auto& [identifier, words] : cases) EXPECT_EQ(ReadableName(identifier), words) << identifier;
}

// A shortening in an identifier reads as the word it stands for; an
// identifier whose words say too little reads as a phrase of its own.
TEST(ReadableNameTest, ShorteningsAreSpelledOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"DfltBackColor", "Default background color"},
      {"OpRights", "Operation rights"},
      {"ObjID", "Object ID"},
      {"MakVersion", "Layout version"},
      {"AltSysName", "Alternative system name"},
      {"DishQnt1", "Dish quantity 1"},
      {"ciReqProps", "Required properties"},
      {"DBAltLang", "Alternative data language"},
      {"OLExtCode", "Connection service code"},
      {"DefServPosition", "Default serving position"},
      // Words that only begin like a shortening stay.
      {"Maket", "Maket"},
      {"Interval", "Interval"},
      {"BackupCopies", "Backup copies"},
  };
  for (const auto& [identifier, words] : cases) EXPECT_EQ(ReadableName(identifier), words) << identifier;
}

TEST(ReadableNameTest, IdentifiersAreToldFromWords) {
  for (const char* identifier : {"AddLineMode", "rsActive", "TMaket", "Filter_Restaurant", "MainParentIdent"})
    EXPECT_TRUE(LooksLikeIdentifier(identifier)) << identifier;
  for (const char* words : {"Name", "Add line mode", "GUID", "Join lines", "", "VAT 20%"})
    EXPECT_FALSE(LooksLikeIdentifier(words)) << words;
}

}  // namespace
}  // namespace vq::test
