#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "kernel/libmanager.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ_TEST_PLUGIN_DIR[];
extern const char VQ_TEST_PLUGIN_FILE[];

namespace vq::test {
namespace {

TEST(LibManagerTest, ServerFunctionsByNameUpTo31Characters) {
  ClearServerFunctions();
  TServerFunction fn;
  fn.Name = "RefLockTable";
  fn.Kind = 5;
  fn.Right = 12;
  ASSERT_TRUE(RegisterServerFunction(fn));
  fn.Name = std::string(32, 'F');
  EXPECT_FALSE(RegisterServerFunction(fn));
  fn.Name = std::string(31, 'F');
  EXPECT_TRUE(RegisterServerFunction(fn));
  fn.Name = "";
  EXPECT_FALSE(RegisterServerFunction(fn));
  auto found = FindServerFunction("REFLOCKTABLE");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Name, "RefLockTable");
  EXPECT_EQ(found->Right, 12);
  EXPECT_FALSE(FindServerFunction("RefUnknown").has_value());
  ClearServerFunctions();
}

TEST(LibManagerTest, RightsKeepTheirDescriptions) {
  ClearRights();
  RegisterRight(3, "View references");
  RegisterRight(4, std::nullopt);
  EXPECT_EQ(GetRightDescription(3), "View references");
  EXPECT_TRUE(IsRightRegistered(4));
  EXPECT_FALSE(GetRightDescription(4).has_value());
  EXPECT_FALSE(IsRightRegistered(5));
  EXPECT_EQ(RegisteredRights(), (std::vector<int32_t>{3, 4}));
  ClearRights();
}

TEST(LibManagerTest, LibrariesLoadOnlyFromConfiguredFolders) {
  std::filesystem::path dir = VQ_TEST_PLUGIN_DIR;
  std::string file = (dir / VQ_TEST_PLUGIN_FILE).string();
  SetLibraryFolders({});
  EXPECT_EQ(LoadLibraryFromFolders(file), nullptr) << "outside every folder";
  SetLibraryFolders({dir});
  EXPECT_EQ(LoadLibraryFromFolders(VQ_TEST_PLUGIN_FILE), nullptr) << "a bare name";
  EXPECT_EQ(LoadLibraryFromFolders((dir / ".." / "plugins" / ".." / VQ_TEST_PLUGIN_FILE).string()), nullptr);
  EXPECT_EQ(LoadLibraryFromFolders(""), nullptr);
  void* handle = LoadLibraryFromFolders("/nonexistent/x.so;" + file);
  ASSERT_NE(handle, nullptr);
  auto answer = reinterpret_cast<int (*)()>(::dlsym(handle, "vq_test_plugin_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_TRUE(UnloadLibrary(handle));
  EXPECT_FALSE(UnloadLibrary(handle)) << "only handles it loaded";
  SetLibraryFolders({});
}

}  // namespace
}  // namespace vq::test
