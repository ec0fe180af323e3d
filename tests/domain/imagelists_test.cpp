// Image lists and nodes: preset locks by origin, picture bytes kept as they
// are, the change mark and the placeholder.
#include <gtest/gtest.h>

#include "domain/halls/imagelists.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class ImageListsTest : public DomainFixture {
 protected:
  ImageListsTest() {
    RefCollectionNames()[kImageListsRefNo] = "IMAGELIST";
    RefCollectionNames()[kImageNodesRefNo] = "IMAGENODES";
    lists_ = new TVQ7ImageLists;
    lists_->SetName("IMAGELIST");
    nodes_ = new TImageNodes;
    nodes_->SetName("IMAGENODES");
    lists_->CreateItem(0);
    list_ = static_cast<TVQ7ImageList*>(lists_->CreateItem(1));
    node_ = static_cast<TImageNode*>(nodes_->CreateItem(1));
    node_->FParent = 1;
    lists_->MarkLoaded();
    nodes_->MarkLoaded();
  }
  TVQ7ImageLists* lists_ = nullptr;
  TImageNodes* nodes_ = nullptr;
  TVQ7ImageList* list_ = nullptr;
  TImageNode* node_ = nullptr;
};

TEST_F(ImageListsTest, PresetLocksFollowTheListsOrigin) {
  struct Case {
    TSystemOrigin origin;
    uint8_t listLocks, nodeLocks;
  } cases[] = {
      {soUser, 0, 0}, {soEditablePreset, 0x30, 0}, {soReadOnlyPreset, 0x39, 0x31}, {soInvisiblePreset, 0x7D, 0x31}};
  for (const Case& c : cases) {
    list_->FSysOrigin = c.origin;
    EXPECT_EQ(list_->GetPresetLocks(), c.listLocks) << int(c.origin);
    EXPECT_EQ(node_->GetPresetLocks(), c.nodeLocks) << int(c.origin);
  }
}

TEST_F(ImageListsTest, BytesAreKeptAndUnreadablePicturesShowThePlaceholder) {
  const std::string& placeholder = PlaceholderBitmapBytes();
  ASSERT_EQ(placeholder.size(), 629u);
  EXPECT_EQ(placeholder.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(placeholder[2]) | uint8_t(placeholder[3]) << 8, 630) << "the declared size";
  EXPECT_EQ(&node_->GetPictureBytes(), &placeholder) << "an empty image";
  ImageDecodableHook.Set([](const std::string& b) { return b.rfind("BM", 0) == 0; });
  const std::string junk("\x01\x02\0\x03", 4);
  node_->SetImage(junk);
  EXPECT_EQ(node_->GetImage(), junk) << "kept as it is";
  EXPECT_EQ(&node_->GetPictureBytes(), &placeholder);
  EXPECT_TRUE(node_->IsImageChanged());
  node_->SetEditState(true);
  node_->SetEditState(false);
  EXPECT_FALSE(node_->IsImageChanged()) << "ending the edit clears the mark";
  node_->SetImage("BMxyz");
  EXPECT_EQ(node_->GetPictureBytes(), "BMxyz");
  node_->SetStretch(true);
  EXPECT_EQ(node_->FFlags, TImageNodeFlags{ifStretch});
}

}  // namespace
}  // namespace vq::test
