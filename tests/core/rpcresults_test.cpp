#include "core/system/rpcresults.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "rtl/object.h"

namespace vq::test {
namespace {

// Counts its own destructions, so a test sees each object freed exactly once.
class TFreedCounter : public TObject {
 public:
  explicit TFreedCounter(int& freed) : freed_(freed) {}
  ~TFreedCounter() override { ++freed_; }

 private:
  int& freed_;
};

TArrayOfConst WithObjects(int& freed, int objects) {
  TArrayOfConst values{TVarRec(7), TVarRec("text")};
  for (int i = 0; i < objects; ++i) values.emplace_back(static_cast<TObject*>(new TFreedCounter(freed)));
  values.emplace_back(static_cast<TObject*>(nullptr));
  return values;
}

// A reader that raises half-way through its results frees nothing by hand:
// the holder frees the objects when the raise leaves its scope.
TEST(RPCResults, ObjectsGoWithTheHolderEvenWhenAReadRaises) {
  int freed = 0;
  EXPECT_THROW(
      {
        TRPCResults results(WithObjects(freed, 2));
        ASSERT_EQ(results.size(), 5u);
        EXPECT_EQ(results[0].VInteger(), 7);
        throw std::runtime_error("unreadable answer");
      },
      std::runtime_error);
  EXPECT_EQ(freed, 2);
}

// Replacing, clearing and moving the holder free each object once, no sooner.
TEST(RPCResults, ReplacingClearingAndMovingFreeEachObjectOnce) {
  int freed = 0;
  {
    TRPCResults results(WithObjects(freed, 1));
    results.Reset(WithObjects(freed, 2));
    EXPECT_EQ(freed, 1) << "the replaced answer's object";
    TRPCResults moved(std::move(results));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(freed, 1);
    TRPCResults assigned(WithObjects(freed, 1));
    assigned = std::move(moved);
    EXPECT_EQ(freed, 2) << "the overwritten holder's object";
    EXPECT_EQ(assigned.Values().size(), 5u);
    assigned.Clear();
    EXPECT_EQ(freed, 4);
    EXPECT_TRUE(assigned.empty());
  }
  EXPECT_EQ(freed, 4);
}

}  // namespace
}  // namespace vq::test
