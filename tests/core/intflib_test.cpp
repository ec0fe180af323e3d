#include "core/system/intflib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vq {
namespace {

TEST(InterfaceLibrary, BaseAnswers) {
  tInterfaceCommon* lib = new tInterfaceCommon(77);
  IPtr<iVQ7CommonInterface> intf;
  ASSERT_TRUE(Supports(static_cast<TInterfacedObject*>(lib), intf));
  tInterfaceVersion v;
  lib->VersionRecord(v);
  EXPECT_EQ(v.Version, 3);
  EXPECT_EQ(v.Number, 1);
  EXPECT_EQ(lib->Number1(), 22);
  EXPECT_EQ(intf->Call3(1, 2, 3), 2);
  EXPECT_EQ(intf->Call4b(1, 2, 3, 4), 0);
  EXPECT_EQ(intf->Call2b(1, 2), 2);
  char buf[32];
  intf->ErrorText(5, buf, sizeof buf);
  EXPECT_STREQ(buf, "Exception \"%s\"");
  intf->ErrorText(4, buf, sizeof buf);
  EXPECT_STREQ(buf, "");

  struct Heap : iInterfaceAllocator {
    char* Allocate(int32_t size) override {
      blocks.emplace_back(size_t(size), '\0');
      return blocks.back().data();
    }
    std::vector<std::string> blocks;
  } heap;
  SetInterfaceAllocator(&heap);
  char* out = nullptr;
  intf->GetInfo(-7, out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out, 2), "77");
  out = nullptr;
  intf->GetInfo(-6, out);  // empty text: nothing allocated
  EXPECT_EQ(out, nullptr);
  intf->GetInfo(-4, out);
  EXPECT_EQ(std::string(out, heap.blocks.back().size()), GetOwnModuleName());
  SetInterfaceAllocator(nullptr);
  EXPECT_FALSE(GetOwnModuleName().empty());
  EXPECT_NE(GetOwnModuleHandle(), nullptr);
}

TEST(InterfaceLibrary, InstanceTableAndLastInstanceProc) {
  static int gone = 0;
  gone = 0;
  SetLastInstanceGoneProc([] { ++gone; });
  const int before = tInterfaceCommon::InstanceCount();
  {
    std::vector<IPtr<iVQ7CommonInterface>> held;
    for (int i = 0; i < 5; ++i) {
      IPtr<iVQ7CommonInterface> p;
      Supports(static_cast<TInterfacedObject*>(new tInterfaceCommon(i)), p);
      held.push_back(p);
    }
    EXPECT_EQ(tInterfaceCommon::InstanceCount(), before + 5);
    EXPECT_EQ(tInterfaceCommon::InstanceSlots() % 4, 0);
  }
  EXPECT_EQ(tInterfaceCommon::InstanceCount(), before);
  EXPECT_EQ(gone, before == 0 ? 1 : 0);
  SetLastInstanceGoneProc(nullptr);
}

TEST(InterfaceLibrary, StrToBuffer) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  StrToBuffer("abc", buf, 8);
  EXPECT_STREQ(buf, "abc");
  std::memset(buf, 'x', sizeof buf);
  StrToBuffer("abcdefgh", buf, 4);
  EXPECT_EQ(std::string(buf, 5), "abcdx");
  std::memset(buf, 'x', sizeof buf);
  StrToBuffer("", buf, 1);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], 'x');
}

}  // namespace
}  // namespace vq
