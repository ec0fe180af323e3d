// Event blocks as stations exchange them: header, signature, collection name
// and record bytes, and the blocks a receiver refuses.
#include <gtest/gtest.h>

#include "kernel/net_support.h"
#include "refs/eventstream.h"
#include "refs/referent.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

TEST(EventStream, BlockCarriesHeaderSignatureNameAndRecord) {
  const std::string record("\x05STAT1\x02\x0C\x00\x00\x00", 11);
  TNetBytes block = BuildEventBlock("TAXES", record, 201);
  ASSERT_EQ(block.size(), 44u + 1 + 6 + record.size());
  EXPECT_EQ(I32At(block, 0), static_cast<int32_t>(block.size()));
  EXPECT_EQ(I32At(block, 36), 201);
  EXPECT_EQ(block[44], 0x5E);
  EXPECT_EQ(ShortStringAt(block, 45), "TAXES");
  EXPECT_EQ(std::string(block.begin() + 51, block.end()), record);

  TRefEventPayload p = ParseEventPayload(block);
  EXPECT_EQ(p.CollectionName, "TAXES");
  EXPECT_EQ(p.Record, record);
}

TEST(EventStream, RefusedBlocks) {
  TNetBytes block = BuildEventBlock("TAXES", "rec", 300);
  block[44] = 0x5D;
  try {
    ParseEventPayload(block);
    ADD_FAILURE() << "no exception";
  } catch (const EBaseReferentException& e) {
    EXPECT_EQ(e.Message(), "Illegal referent synchronization event signature: 5D");
  }
  // A name that runs past the block, and a block without payload.
  TNetBytes cut = BuildEventBlock("TAXES", "", 300);
  cut.resize(48);
  cut[0] = 48;
  EXPECT_THROW(ParseEventPayload(cut), EReadError);
  TNetBytes empty = BuildEventBlock("", "", 300);
  empty.resize(44);
  empty[0] = 44;
  EXPECT_THROW(ParseEventPayload(empty), EBaseReferentException);
  EXPECT_THROW(BuildEventPayload(std::string(256, 'N'), ""), ERangeError);
}

TEST(EventStream, CollectionEventNumbers) {
  EXPECT_FALSE(IsCollectionEventNumber(7));
  EXPECT_FALSE(IsCollectionEventNumber(199));
  EXPECT_TRUE(IsCollectionEventNumber(200));
  EXPECT_TRUE(IsCollectionEventNumber(999999));
  EXPECT_FALSE(IsCollectionEventNumber(1000000));
}

}  // namespace
}  // namespace vq::test
