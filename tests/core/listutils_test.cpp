// Freeing the elements of pointer lists and raising the last system error
// under the caller's own text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/strlstut.h"
#include "rtl/classes.h"

namespace vq::test {
namespace {

// Counts its destructions, so a test sees which elements were freed.
class TCounted : public TPersistent {
 public:
  explicit TCounted(int& freed) : freed_(freed) {}
  ~TCounted() override { ++freed_; }

 private:
  int& freed_;
};

TEST(ClearListItemsTest, FreesObjectsOrBlocksFromTheEndAndEmptiesTheList) {
  int freed = 0;
  TList objects;
  objects.Add(new TCounted(freed));
  objects.Add(nullptr);
  objects.Add(new TCounted(freed));
  ClearListItems(&objects, true);
  EXPECT_EQ(freed, 2) << "nil elements are skipped";
  EXPECT_EQ(objects.Count(), 0);

  TList blocks;
  blocks.Add(std::malloc(16));
  blocks.Add(std::malloc(1));
  ClearListItems(&blocks, false);
  EXPECT_EQ(blocks.Count(), 0);

  EXPECT_NO_THROW(ClearListItems(nullptr, true));
}

TEST(ClearListItemsTest, FreeListAndItemsFreesTheListToo) {
  int freed = 0;
  auto* list = new TList;
  list->Add(new TCounted(freed));
  FreeListAndItems(list, true);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(freed, 1);
  TList* none = nullptr;
  EXPECT_NO_THROW(FreeListAndItems(none, true));
}

TEST(RaiseLastOSErrorFmtTest, ReplacesTheTextOrRaisesTheGivenClass) {
  const std::string osText = "System Error.  Code: " + std::to_string(EACCES) + ".\n" + std::strerror(EACCES);
  errno = EACCES;
  try {
    RaiseLastOSErrorFmt("Opening failed: %s");
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Opening failed: " + osText);
    EXPECT_EQ(e.ErrorCode, EACCES) << "the same exception, only its text changed";
  }
  errno = EACCES;
  try {
    RaiseLastOSErrorFmt<EConvertError>("[%s]");
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "[" + osText + "]");
  }
}

}  // namespace
}  // namespace vq::test
