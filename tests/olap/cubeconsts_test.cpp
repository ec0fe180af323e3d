// The cube window texts: the table's size, texts that are easy to mangle
// (quotes, backslashes, the empty one), and the translation hook.
#include "olap/cube/cubeconsts.h"
#include "core/text/localize.h"
#include "rtl/scopeguard.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cctype>

namespace vq {
namespace {

TEST(CubeConsts, TableHoldsEveryNumber) { EXPECT_EQ(CubeConstCount(), 269); }

TEST(CubeConsts, TextsTable) {
  struct Case {
    int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {1, ""},
      {5508, ""},
      {11, "Field '%s' already exists."},
      {35, "Field '%s' defined in olapcube is not found in dataset '%s.'"},
      {132, "Can not find datasource '%s' on parent form (frame;."},
      {371, "Totals"},
      {5001, "&Swap"},
      {5083, "Cross"},
      {5119, "Receipts"},
      {5526, "On\\Off Legend|On\\Off Legend"},
      {5527, "On\\Off Marks"},
      {5528, ""},
      {6006, "The procedure entry point %s could not be located in the dynamic library %s."},
      {6007, "This report name is alredy in use! Please, enter other name."},
      {6011, "Can't load cube from file \"%s\": \"%s\"."},
      {6012, "The report can't be created since no vertical dimensions."},
      {6513, "items"},
      {6515, "Save report As"},
      {6516, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(CubeConstText(c.number), c.text);
    EXPECT_EQ(GetCubeConst(c.number), c.text);
  }
}

TEST(CubeConstTranslation, GetCubeConstTranslatesWithTheProgramsDictionary) {
  auto german = std::make_unique<TDictionary>();
  german->LangName = "Deutsch";
  german->AddTranslate("items", "Posten", false);
  const int before = DictList().GetDictCount();
  DictList().Add(std::move(german));
  const int previous = DictList().SetActiveDictIndex(before, false);
  ScopeExit restore([previous] { DictList().SetActiveDictIndex(previous, false); });
  EXPECT_EQ(GetCubeConst(sCubeItems), "Posten");
  EXPECT_EQ(CubeConstText(sCubeItems), "items") << "the table keeps the text";
  EXPECT_EQ(GetCubeConst(5508), "");
}

}  // namespace
}  // namespace vq
