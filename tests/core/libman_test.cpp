#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "core/system/libman.h"
#include "kernel/libmanager.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ_TEST_PLUGIN_DIR[];
extern const char VQ_TEST_PLUGIN_FILE[];

namespace vq::test {
namespace {

TEST(LibManTest, RightsTakeTheDescriptionsThereAre) {
  ClearRights();
  RegisterRights({31, 32, 33}, {"View goods"});
  EXPECT_EQ(GetRightDescription(31), "View goods");
  for (int32_t right : {32, 33}) {
    EXPECT_TRUE(IsRightRegistered(right)) << right;
    EXPECT_FALSE(GetRightDescription(right).has_value()) << right;
  }
  ClearRights();
}

TEST(LibManTest, DriversLoadOnlyFromTheProgramFolders) {
  const std::string plugin = std::string(VQ_TEST_PLUGIN_DIR) + "/" + VQ_TEST_PLUGIN_FILE;
  SetLibraryFolders({});
  EXPECT_EQ(LoadVersionedDLL(plugin, "Keyboard driver", 0), nullptr) << "no folder configured";
  SetLibraryFolders({VQ_TEST_PLUGIN_DIR});
  EXPECT_EQ(LoadVersionedDLL("", "Keyboard driver", 0), nullptr);
  EXPECT_EQ(LoadVersionedDLL("kbd.dll", "Keyboard driver", 0), nullptr) << "bare names are not searched";
  void* handle = LoadVersionedDLL("/nonexistent/kbd.so;" + plugin, "Keyboard driver", 0);
  ASSERT_NE(handle, nullptr) << "the first loadable name wins";
  EXPECT_NE(::dlsym(handle, "vq_test_plugin_answer"), nullptr);
  EXPECT_TRUE(UnloadDLL(handle));
  EXPECT_FALSE(UnloadDLL(handle)) << "a handle is unloaded once";
  EXPECT_FALSE(UnloadDLL(nullptr));
  SetLibraryFolders({});
}

}  // namespace
}  // namespace vq::test
