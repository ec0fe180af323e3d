// The editor registry: precedence of registrations, settings classes by
// class distance, and the editors shared by a selection.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "inspector/base/propreg.h"

namespace vq::test {
namespace {

// Types used only here, so the registrations stay out of other tests' way.
VQ_TYPE(TRegA, std::int32_t);
VQ_TYPE(TRegB, std::int32_t);
VQ_TYPE(TRegC, std::int32_t);
VQ_TYPE(TRegD, std::int32_t);

class TRegHolder : public TPersistent {
  VQ_OBJECT(TRegHolder, TPersistent)
 public:
  TRegA FA{0};
  TRegB FB{0};
  TRegC FC{0};
  TRegD FD{0};
  TSample* FSample = nullptr;
  TSampleChild* FChild = nullptr;
};
class TRegHolderChild : public TRegHolder {
  VQ_OBJECT(TRegHolderChild, TRegHolder)
};

#define EDITOR(Name, Base)          \
  struct Name : Base {              \
    VQ_PROPERTY_EDITOR(Name, Base); \
  }
EDITOR(TEd1, TvqIntegerProperty);
EDITOR(TEd2, TvqIntegerProperty);
EDITOR(TEd3, TvqIntegerProperty);
EDITOR(TEd4, TvqIntegerProperty);
EDITOR(TEdClassA, TvqClassProperty);
EDITOR(TEdClassB, TvqClassProperty);
EDITOR(TEdDerived, TEd1);
EDITOR(TEdDerivedMore, TEdDerived);
struct TEdSingle : TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TEdSingle, TvqIntegerProperty);
  bool HasAttribute(int a) override { return a == paRevertable; }
};
#undef EDITOR

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // A: the later of two plain registrations wins.
  RegisterPropertyEditor(TypeInfoOf<TRegA>(), nullptr, "", TEd1::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TRegA>(), nullptr, "", TEd2::StaticEditorClass());
  // B: a class beats no class, whatever the order; a name beats no name.
  RegisterPropertyEditor(TypeInfoOf<TRegB>(), TRegHolder::StaticClass(), "", TEd1::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TRegB>(), nullptr, "", TEd2::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<TRegB>(), TRegHolder::StaticClass(), "b", TEd3::StaticEditorClass());
  // C: a name without a class is dropped, so the record serves every C property.
  RegisterPropertyEditor(TypeInfoOf<TRegC>(), nullptr, "Other", TEd4::StaticEditorClass());
  // D: for the descendant holder only.
  RegisterPropertyEditor(TypeInfoOf<TRegD>(), TRegHolderChild::StaticClass(), "", TEd3::StaticEditorClass());
  // Class types: a newer registration for the ancestor class beats the exact one.
  RegisterPropertyEditor(TSampleChild::StaticClass()->ClassTypeInfo(), nullptr, "", TEdClassA::StaticEditorClass());
  RegisterPropertyEditor(TSample::StaticClass()->ClassTypeInfo(), nullptr, "", TEdClassB::StaticEditorClass());
  RegisterEditPropertiesMapper(TEd1::StaticEditorClass(), TvqColorComboBoxProperties());
  // Selections: an editor that cannot serve several objects, and a Count of
  // TOther edited otherwise than TSample's.
  RegisterPropertyEditor(TypeInfoOf<std::int32_t>(), TSampleChild::StaticClass(), "Extra",
                         TEdSingle::StaticEditorClass());
  RegisterPropertyEditor(TypeInfoOf<std::int32_t>(), TOther::StaticClass(), "Count", TEd1::StaticEditorClass());
  RegisterEditPropertiesMapper(TEdDerived::StaticEditorClass(), TvqMaskEditProperties());
}

TEST(Registry, Precedence) {
  RegisterOnce();
  TRegHolder holder;
  TRegHolderChild child;
  struct Case {
    TObject* object;
    const char* prop;
    TvqPropertyEditorClass expected;
  };
  const Case cases[] = {
      {&holder, "A", TEd2::StaticEditorClass()},
      {&holder, "B", TEd3::StaticEditorClass()},
      {&child, "B", TEd3::StaticEditorClass()},
      {&holder, "C", TEd4::StaticEditorClass()},
      {&holder, "D", TvqIntegerProperty::StaticEditorClass()},
      {&child, "D", TEd3::StaticEditorClass()},
      {&holder, "Sample", TEdClassB::StaticEditorClass()},
      {&holder, "Child", TEdClassB::StaticEditorClass()},
  };
  for (const Case& c : cases) {
    const TPropInfo* p = c.object->ClassType()->FindProperty(c.prop);
    ASSERT_NE(p, nullptr) << c.prop;
    // Asked twice: the cached answer is the same.
    for (int round = 0; round < 2; ++round)
      EXPECT_STREQ(GetPropertyEditorClass(p, c.object)->Name, c.expected->Name)
          << c.object->ClassName() << "." << c.prop;
  }
  // A property of method type gets no editor.
  TOther other;
  EXPECT_EQ(GetPropertyEditorClass(TOther::StaticClass()->FindProperty("OnChange"), &other), nullptr);
}

TEST(Registry, SettingsClassByDistanceThenAttributes) {
  RegisterOnce();
  TRegHolder holder;
  TSample sample;
  auto settingsOf = [](TvqPropertyEditor* e) { return GetEditPropertiesClass(e, true)->Name; };
  EXPECT_STREQ(settingsOf(Bind<TEdDerivedMore>({&holder}, "A").get()), "TvqMaskEditProperties");
  EXPECT_STREQ(settingsOf(Bind<TEd1>({&holder}, "A").get()), "TvqColorComboBoxProperties");
  EXPECT_STREQ(settingsOf(Bind<TEd2>({&holder}, "A").get()), "TvqSpinEditProperties");
  EXPECT_STREQ(settingsOf(Bind<TvqEnumProperty>({&sample}, "Kind").get()), "TvqComboBoxProperties");
  EXPECT_STREQ(settingsOf(Bind<TvqStringPropertyWithFormEdit>({&sample}, "Name").get()), "TvqButtonEditProperties");
  EXPECT_STREQ(settingsOf(Bind<TvqStringProperty>({&sample}, "Name").get()), "TvqTextEditProperties");
  EXPECT_STREQ(settingsOf(Bind<TvqBoolProperty>({&sample}, "Active").get()), "TvqCheckBoxProperties");
  EXPECT_EQ(GetEditPropertiesClass(nullptr, true), nullptr);
}

std::vector<std::string> SharedRows(const std::vector<TObject*>& objects) {
  TvqComponentList list;
  for (TObject* o : objects) list.Add(o);
  std::vector<std::string> names;
  GetComponentProperties(
      nullptr, nullptr, list,
      [&](TvqPropertyEditor* e) {
        names.push_back(e->Name());
        delete e;
      },
      tkProperties);
  return names;
}

TEST(Registry, RowsOfASelection) {
  RegisterOnce();
  TSample a, b;
  TSampleChild c, d;
  TOther o;
  const auto one = SharedRows({&a});
  EXPECT_EQ(one.front(), "Active");  // sorted by name
  EXPECT_TRUE(std::is_sorted(one.begin(), one.end(), [](auto& x, auto& y) { return CompareText(x, y) < 0; }));
  // A class and its descendant share the ancestor's properties.
  EXPECT_EQ(SharedRows({&a, &c}), SharedRows({&a, &b}));
  // The event gets no row.
  EXPECT_EQ(SharedRows({&o}), (std::vector<std::string>{"Count", "Name"}));
  // Objects of other classes whose editors differ for a property lose its row.
  EXPECT_EQ(SharedRows({&a, &o}), (std::vector<std::string>{"Name"}));
  // An editor without attribute 3 keeps its row for one object only.
  const auto single = SharedRows({&c});
  EXPECT_EQ(std::count(single.begin(), single.end(), "Extra"), 1);
  const auto two = SharedRows({&c, &d});
  EXPECT_EQ(std::count(two.begin(), two.end(), "Extra"), 0);
  EXPECT_EQ(two.size() + 1, single.size());
}

}  // namespace
}  // namespace vq::test

using vq::test::TRegHolder;
using vq::test::TRegHolderChild;
VQ_BEGIN_CLASS(TRegHolder)
VQ_PROP(A, &TRegHolder::FA, &TRegHolder::FA);
VQ_PROP(B, &TRegHolder::FB, &TRegHolder::FB);
VQ_PROP(C, &TRegHolder::FC, &TRegHolder::FC);
VQ_PROP(D, &TRegHolder::FD, &TRegHolder::FD);
VQ_PROP(Sample, &TRegHolder::FSample, &TRegHolder::FSample);
VQ_PROP(Child, &TRegHolder::FChild, &TRegHolder::FChild);
VQ_END_CLASS
VQ_BEGIN_CLASS(TRegHolderChild)
VQ_END_CLASS
