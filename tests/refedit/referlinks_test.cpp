// The registered collectors of referring items: each class once, asked in
// registration order with a fresh instance per search.
#include <gtest/gtest.h>

#include "refedit/tools/referlinks.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

int collectorsMade = 0;

class TFirstCollector : public TReferLinksCollector {
 public:
  void Collect(TReferentItem*, TStrings& list) override { list.Add("first"); }
};

class TSecondCollector : public TReferLinksCollector {
 public:
  void Collect(TReferentItem*, TStrings& list) override { list.Add("second"); }
};

std::unique_ptr<TReferLinksCollector> MakeFirst() {
  ++collectorsMade;
  return std::make_unique<TFirstCollector>();
}
std::unique_ptr<TReferLinksCollector> MakeSecond() {
  ++collectorsMade;
  return std::make_unique<TSecondCollector>();
}

std::vector<std::string> CollectedLines(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

TEST(ReferLinksCollectors, EachClassOnceInRegistrationOrder) {
  ScopeExit clear([] {
    UnregisterReferLinksCollector(&MakeFirst);
    UnregisterReferLinksCollector(&MakeSecond);
  });
  collectorsMade = 0;
  RegisterReferLinksCollector(&MakeSecond);
  RegisterReferLinksCollector(&MakeFirst);
  RegisterReferLinksCollector(&MakeSecond);
  RegisterReferLinksCollector(nullptr);
  TStringList list;
  CollectReferLinks(nullptr, list);
  CollectReferLinks(nullptr, list);
  EXPECT_EQ(CollectedLines(list), (std::vector<std::string>{"second", "first", "second", "first"}));
  EXPECT_EQ(collectorsMade, 4) << "an instance per class and search";
  UnregisterReferLinksCollector(&MakeSecond);
  list.Clear();
  CollectReferringItems(nullptr, list);
  EXPECT_EQ(list.Count(), 0) << "no target, no search";
  CollectReferLinks(nullptr, list);
  EXPECT_EQ(CollectedLines(list), (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace vq::test
