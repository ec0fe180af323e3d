// The proxy editor: bindings reach an inner editor that exists, every other
// operation answers with the inner editor of the moment, and the plain
// editor answers while there is none.
#include <gtest/gtest.h>

#include <memory>

#include "inspector/base/polymorphprop.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/stdeditors.h"

namespace vq::test {
namespace {
class TProxyHolder : public TPersistent {
  VQ_OBJECT(TProxyHolder, TPersistent)
 public:
  int32_t FCount{0};
};
}  // namespace
}  // namespace vq::test

using vq::test::TProxyHolder;
VQ_BEGIN_CLASS(TProxyHolder)
VQ_PROP(Count, &TProxyHolder::FCount, &TProxyHolder::FCount);
VQ_END_CLASS

namespace vq::test {
namespace {

// Inner editors by a switch: none, decimal or hexadecimal.
class TSwitchedProxy : public TvqPolymorphProperty {
  VQ_PROPERTY_EDITOR(TSwitchedProxy, TvqPolymorphProperty);
  ~TSwitchedProxy() override = default;
  TvqPropertyEditor* GetInnerEditor(bool create) override {
    if (!create || Kind == nullptr) return inner_.get();
    if (inner_ == nullptr || inner_->EditorClass() != Kind) {
      inner_.reset(Kind->Create(GetOwner(), PropCount, Parent));
      for (int i = 0; i < PropCount; ++i) inner_->SetPropEntry(i, GetComponent(i), GetPropInfoAt(i));
      ++made;
    }
    return inner_.get();
  }
  TvqPropertyEditorClass Kind = nullptr;
  int made = 0;

 private:
  std::unique_ptr<TvqPropertyEditor> inner_;
};

class PolymorphProxy : public ::testing::Test {
 protected:
  PolymorphProxy() {
    a_.FCount = 16;
    b_.FCount = 16;
    proxy_.SetPropEntry(0, &a_, prop_);
  }
  const TPropInfo* prop_ = TProxyHolder::StaticClass()->FindProperty("Count");
  TProxyHolder a_, b_;
  TSwitchedProxy proxy_{nullptr, 1, nullptr};
};

TEST_F(PolymorphProxy, EveryOperationAnswersWithTheInnerEditorOfTheMoment) {
  proxy_.Kind = TvqIntegerProperty::StaticEditorClass();
  EXPECT_EQ(proxy_.Value(), "16");
  EXPECT_EQ(proxy_.GetMapClass(), TvqIntegerProperty::StaticEditorClass());
  proxy_.SetValue("20");
  EXPECT_EQ(a_.FCount, 20);

  proxy_.Kind = THexProperty::StaticEditorClass();
  EXPECT_EQ(proxy_.Value(), "$14");
  EXPECT_EQ(proxy_.GetMapClass(), THexProperty::StaticEditorClass());
  proxy_.SetValue("$1F");
  EXPECT_EQ(a_.FCount, 31);
  EXPECT_EQ(proxy_.made, 2);

  // Settings are rebuilt whatever the inner editor says; other attributes are its own.
  EXPECT_TRUE(proxy_.GetAttribute(paRebuildSettings));
  EXPECT_FALSE(THexProperty(nullptr, 1, nullptr).GetAttribute(paRebuildSettings));
  EXPECT_EQ(proxy_.GetAttribute(paMultiSelect), THexProperty(nullptr, 1, nullptr).GetAttribute(paMultiSelect));
}

TEST_F(PolymorphProxy, BindingsReachAnInnerEditorThatExistsAndNoneIsMadeForThem) {
  // No inner editor yet: rebinding makes none.
  proxy_.Kind = TvqIntegerProperty::StaticEditorClass();
  proxy_.SetPropEntry(0, &b_, prop_);
  EXPECT_EQ(proxy_.made, 0);
  b_.FCount = 7;
  EXPECT_EQ(proxy_.Value(), "7");
  // The inner editor exists now: a new binding is passed on.
  proxy_.SetPropEntry(0, &a_, prop_);
  EXPECT_EQ(proxy_.Value(), "16");
  EXPECT_EQ(proxy_.made, 1);
  // Two objects of one value: the proxy still reports them as not all equal.
  proxy_.SetPropCount(2);
  proxy_.SetPropEntry(0, &a_, prop_);
  proxy_.SetPropEntry(1, &b_, prop_);
  b_.FCount = 16;
  EXPECT_FALSE(proxy_.AllEqual());
}

TEST_F(PolymorphProxy, WithoutAnInnerEditorThePlainEditorAnswers) {
  EXPECT_EQ(proxy_.GetEditLimit(), TvqPropertyEditor(nullptr, 1, nullptr).GetEditLimit());
  EXPECT_EQ(proxy_.GetMapClass(), TSwitchedProxy::StaticEditorClass());
  EXPECT_TRUE(proxy_.GetAttribute(paRebuildSettings));
  EXPECT_EQ(proxy_.made, 0);
}

}  // namespace
}  // namespace vq::test
