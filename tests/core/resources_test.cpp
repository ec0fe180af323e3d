#include "core/data/resources.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

constexpr uint8_t kTemplate[] = {'T', 'P', 'L', 0, 0xFF};

std::string Contents(TMemoryStream& stream) {
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

TEST(Resources, CompiledInBlobsByTypeAndName) {
  RegisterResource(RT_RCDATA, "TestTemplate", kTemplate);
  TMemoryStream stream;
  ASSERT_TRUE(LoadResourceToStream(HInstance, "rcdata", "TESTTEMPLATE", stream));  // names ignore case
  EXPECT_EQ(Contents(stream), std::string("TPL\0\xFF", 5));

  TMemoryStream untouched;
  untouched.WriteBuffer("keep", 4);
  EXPECT_FALSE(LoadResourceToStream(HInstance, RT_RCDATA, "NoSuchResource", untouched));
  EXPECT_FALSE(LoadResourceToStream(HInstance, "BITMAP", "TestTemplate", untouched));
  int library = 0;  // any loaded library: no compiled-in resources
  EXPECT_FALSE(LoadResourceToStream(&library, RT_RCDATA, "TestTemplate", untouched));
  EXPECT_EQ(Contents(untouched), "keep");
}

TEST(Resources, ProgramFilesAreNeverRewritten) {
  test::TTempFolder folder("vqresources");
  const std::string file = folder.File("VQ7_0001.DLL");
  TMemoryStream data;
  data.WriteBuffer("abc", 3);
  data.SetPosition(0);
  EXPECT_FALSE(StoreResourceFromStream(file, RT_RCDATA, "NAME0000", data));
  EXPECT_EQ(data.Position(), 0);
  EXPECT_FALSE(SaveEmbeddedServerLibrary(file));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace vq::test
