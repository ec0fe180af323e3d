// The texts the history shows for logged values that need no server: a
// blob's size, an unknown property and an item outside any collection.
#include <gtest/gtest.h>

#include "domain/menu/classifications.h"
#include "domain/meta/classinfos.h"
#include "refedit/tools/history.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

TEST(HistoryValueTexts, ABlobShowsItsSizeAndOtherNamesKeepTheirRule) {
  StartBaseReferenceManager(false, "MAN1");
  struct TStop {
    ~TStop() { StopBaseReferenceManager(); }
  } stop;
  TReferentCollection categories(TCategory::StaticClass(), 16, 16);
  auto* item = static_cast<TReferentItem*>(categories.CreateItem(7));
  TLogValue value;
  value.SetInt64(2048);
  // Without blob names "PICTURE" is a name the class does not publish.
  EXPECT_EQ(HistoryValueText(item, "PICTURE", value), "");
  TStringList& blobs = categories.EnsureBlobFields();
  blobs.SetCaseSensitive(false);
  blobs.Add("Picture");
  EXPECT_EQ(HistoryValueText(item, "PICTURE", value), "2048 bytes");
  EXPECT_EQ(HistoryValueText(item, "Other", value), "");
  TCategory loose;
  EXPECT_EQ(HistoryValueText(&loose, "PICTURE", value), "");
}

}  // namespace
}  // namespace vq::test
