#include <gtest/gtest.h>

#include "reflection_fixture.h"

namespace vq::test {
namespace {

class IGreeter : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{6F1C1E0A-2B3D-4C5E-8F90-A1B2C3D4E5F6}");
  virtual std::string Greet() = 0;
};

class ICounter : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{0BB9C771-AC48-4546-B497-4A975A577A24}");
  virtual int Next() = 0;
};

class TGreeter : public TInterfacedObject, public IGreeter, public ICounter {
  VQ_OBJECT(TGreeter, TInterfacedObject)
 public:
  ~TGreeter() override { ++destroyed; }
  std::string Greet() override { return "hello"; }
  int Next() override { return ++n; }
  int n = 0;
  static inline int destroyed = 0;
};

class TPlainGreeter : public TInterfacedPersistent, public IGreeter {
  VQ_OBJECT(TPlainGreeter, TInterfacedPersistent)
 public:
  std::string Greet() override { return "hi"; }
};

}  // namespace

VQ_BEGIN_CLASS(TGreeter)
VQ_IMPLEMENTS(IGreeter);
VQ_IMPLEMENTS(ICounter);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPlainGreeter)
VQ_IMPLEMENTS(IGreeter);
VQ_END_CLASS

namespace {

TEST(ReflectionClasses, ClassRecordsKnowNameParentAndAncestry) {
  TClass foo = TFoo::StaticClass();
  EXPECT_EQ(foo->ClassName(), "TFoo");
  EXPECT_EQ(foo->ClassParent(), TBase::StaticClass());
  EXPECT_EQ(TBase::StaticClass()->ClassParent(), TPersistent::StaticClass());
  EXPECT_EQ(TPersistent::StaticClass()->ClassParent(), TObject::StaticClass());
  EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
  EXPECT_TRUE(foo->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_TRUE(foo->InheritsFrom(foo));
  EXPECT_FALSE(TBase::StaticClass()->InheritsFrom(foo));
  EXPECT_EQ(foo->ClassTypeInfo()->Kind, tkClass);
  EXPECT_EQ(foo->ClassTypeInfo()->ClassType, foo);
  EXPECT_NE(foo->ClassId(), TBase::StaticClass()->ClassId());

  TFoo obj;
  TObject* o = &obj;
  EXPECT_EQ(o->ClassType(), foo);
  EXPECT_EQ(o->ClassName(), "TFoo");
  EXPECT_TRUE(o->Is<TBase>());
  EXPECT_FALSE(o->Is<TComponent>());
  EXPECT_EQ(ObjectAs<TBase>(o), &obj);
  EXPECT_EQ(ObjectAs<TComponent>(o), nullptr);
}

TEST(ReflectionClasses, FindClassCreatesThroughTheVirtualConstructor) {
  RegisterClass(TFoo::StaticClass());
  TClass cls = FindClass("TFoo");
  EXPECT_EQ(cls, TFoo::StaticClass());
  EXPECT_EQ(FindClass("tfoo"), cls);
  // Ancestors are registered with the class.
  EXPECT_EQ(GetClass("TBase"), TBase::StaticClass());

  std::unique_ptr<TObject> obj = cls->Create();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassType(), TFoo::StaticClass());
  auto* foo = dynamic_cast<TFoo*>(obj.get());
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(foo->FCode, 5);  // the constructor ran
  EXPECT_NE(foo->FSub, nullptr);

  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  try {
    FindClass("TNoSuchClass");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNoSuchClass not found");
  }
}

TEST(ReflectionClasses, RegisteringAnotherClassUnderATakenNameRaises) {
  RegisterClass(TFoo::StaticClass());
  RegisterClass(TFoo::StaticClass());  // the same class again is fine
  UnRegisterClass(TSub::StaticClass());
  EXPECT_EQ(GetClass("TSub"), nullptr);
  RegisterClass(TSub::StaticClass());
  EXPECT_EQ(GetClass("TSub"), TSub::StaticClass());
}

TEST(ReflectionClasses, ComponentsAreCreatedWithTheirOwner) {
  TComponent owner;
  TObject* made = TComponent::StaticClass()->CreateOwned(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), made);
  TFoo notAComponent;
  EXPECT_THROW(TComponent::StaticClass()->CreateOwned(&notAComponent), EClassError);
  EXPECT_THROW(TFiler::StaticClass()->Create(), EClassError);  // abstract
}

TEST(ReflectionClasses, PublishedMethodIsFoundByNameAndCalled) {
  TFoo target;
  void* code = target.MethodAddress("changed");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(target.MethodName(code), "Changed");
  EXPECT_EQ(target.MethodAddress("Nope"), nullptr);
  const TMethodInfo* info = TFoo::StaticClass()->FindMethod("Changed");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Signature, TypeInfoOf<TNotifyEvent>()->Signature);
  EXPECT_EQ(TFoo::StaticClass()->OwnMethods().size(), 1u);

  TNotifyEvent event(TMethod{code, static_cast<TObject*>(&target)});
  event(&target);
  EXPECT_EQ(target.changes, 1);
  EXPECT_EQ(target.lastSender, &target);

  // Through the event property, as a reader binds a handler by name.
  TFoo holder;
  SetMethodProp(&holder, holder.ClassType()->FindProperty("OnChange"), TMethod{code, static_cast<TObject*>(&target)});
  holder.FOnChange(&holder);
  EXPECT_EQ(target.changes, 2);
  EXPECT_EQ(target.MethodName(GetMethodProp(&holder, holder.ClassType()->FindProperty("OnChange")).Code), "Changed");
}

TEST(ReflectionClasses, InterfacesAreFoundByGUID) {
  TGreeter::destroyed = 0;
  {
    IPtr<IGreeter> greeter;
    auto* obj = new TGreeter;
    EXPECT_TRUE(Supports(obj, IGreeter::IID));
    EXPECT_EQ(obj->RefCount(), 0);  // asking does not count
    ASSERT_TRUE(Supports(obj, greeter));
    EXPECT_EQ(greeter->Greet(), "hello");
    EXPECT_EQ(obj->RefCount(), 1);

    IPtr<ICounter> counter;
    ASSERT_TRUE(Supports(greeter.Get(), counter));
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(obj->RefCount(), 2);

    IPtr<IInterface> base;
    EXPECT_TRUE(Supports(obj, base));
    EXPECT_EQ(TGreeter::destroyed, 0);
  }
  EXPECT_EQ(TGreeter::destroyed, 1);  // the last reference freed it

  TFoo plain;
  EXPECT_FALSE(Supports(&plain, IGreeter::IID));
  EXPECT_FALSE(Supports(static_cast<TObject*>(nullptr), IGreeter::IID));

  TPlainGreeter uncounted;
  IPtr<IGreeter> g;
  ASSERT_TRUE(Supports(&uncounted, g));
  EXPECT_EQ(g->Greet(), "hi");
  IPtr<ICounter> none;
  EXPECT_FALSE(Supports(&uncounted, none));
}

TEST(ReflectionClasses, GUIDText) {
  constexpr TGUID g = TGUID::Parse("{0BB9C771-AC48-4546-B497-4A975A577A24}");
  static_assert(g.D1 == 0x0BB9C771 && g.D4[7] == 0x24);
  EXPECT_EQ(GUIDToString(g), "{0BB9C771-AC48-4546-B497-4A975A577A24}");
  EXPECT_EQ(TGUID::Parse("{0bb9c771-ac48-4546-b497-4a975a577a24}"), g);
  EXPECT_THROW(TGUID::Parse("0BB9C771-AC48-4546-B497-4A975A577A24"), EInvalidGUID);
  EXPECT_THROW(TGUID::Parse("{0BB9C771-AC48-4546-B497-4A975A577AZ4}"), EInvalidGUID);
}

}  // namespace
}  // namespace vq::test
