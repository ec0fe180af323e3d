#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/classes.h"

namespace vq::test {
namespace {

// Records every notification it receives, and its own destruction.
class TWatcher : public TComponent {
  VQ_OBJECT(TWatcher, TComponent)
 public:
  using TComponent::TComponent;
  ~TWatcher() override {
    if (log) log->push_back("destroyed " + Name());
  }
  std::vector<std::string>* log = nullptr;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (log)
      log->push_back(Name() + (operation == opRemove ? " remove " : " insert ") +
                     (component == this ? std::string("self") : component->Name()));
    TComponent::Notification(component, operation);
  }
};

class TLoadable : public TComponent {
  VQ_OBJECT(TLoadable, TComponent)
 public:
  using TComponent::TComponent;
  bool loadedCalled = false;
  void Loaded() override {
    TComponent::Loaded();
    loadedCalled = true;
  }
};

}  // namespace

VQ_BEGIN_CLASS(TWatcher)
VQ_END_CLASS
VQ_BEGIN_CLASS(TLoadable)
VQ_END_CLASS

namespace {

TWatcher* Make(TComponent* owner, const char* name, std::vector<std::string>* log) {
  auto* w = new TWatcher(owner);
  w->SetName(name);
  w->log = log;
  return w;
}

TEST(ClassesComponent, OwnedComponentsAreFreedWithTheirOwner) {
  std::vector<std::string> log;
  auto* owner = Make(nullptr, "Owner", &log);
  Make(owner, "A", &log);
  auto* b = Make(owner, "B", &log);
  Make(b, "B1", &log);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(b->Owner(), owner);
  EXPECT_EQ(b->ComponentIndex(), 1);
  log.clear();
  owner->Free();
  // The last owned component goes first, its own children before it.
  EXPECT_EQ(log, (std::vector<std::string>{"destroyed B1", "destroyed B", "destroyed A", "destroyed Owner"}));
}

TEST(ClassesComponent, OwnerIsNotifiedWhenAnOwnedComponentIsDestroyedFirst) {
  std::vector<std::string> log;
  auto* owner = Make(nullptr, "Owner", &log);
  auto* a = Make(owner, "A", &log);
  Make(owner, "Sibling", &log);
  log.clear();
  a->Free();
  EXPECT_EQ(owner->ComponentCount(), 1);
  // The owner hears of it and passes it on to its components, A still among
  // them (as the class library does), while A is whole.
  EXPECT_EQ(log, (std::vector<std::string>{"Owner remove A", "Sibling remove A", "A remove self", "destroyed A"}));
  EXPECT_EQ(owner->FindComponent("A"), nullptr);
  owner->Free();
}

TEST(ClassesComponent, PlainDeleteAlsoLeavesTheOwner) {
  std::vector<std::string> log;
  auto* owner = Make(nullptr, "Owner", &log);
  auto* a = Make(owner, "A", &log);
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 0);
  owner->Free();
}

TEST(ClassesComponent, InsertionIsNotified) {
  std::vector<std::string> log;
  auto* owner = Make(nullptr, "Owner", &log);
  auto* c = new TComponent(owner);
  EXPECT_EQ(log, std::vector<std::string>{"Owner insert "});
  owner->RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  delete c;
  owner->Free();
}

TEST(ClassesComponent, FreeNotificationTellsAComponentOfAnotherOwner) {
  std::vector<std::string> log;
  auto* left = Make(nullptr, "Left", &log);
  auto* right = Make(nullptr, "Right", &log);
  left->FreeNotification(right);
  EXPECT_TRUE(left->ComponentState().Contains(csFreeNotification));
  log.clear();
  right->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"Left remove Right", "destroyed Right"}));
  log.clear();
  left->Free();  // Right is forgotten: no call into freed memory
  EXPECT_EQ(log, std::vector<std::string>{"destroyed Left"});
}

TEST(ClassesComponent, RemovedFreeNotificationIsNotSent) {
  std::vector<std::string> log;
  auto* left = Make(nullptr, "Left", &log);
  auto* right = Make(nullptr, "Right", &log);
  left->FreeNotification(right);
  left->RemoveFreeNotification(right);
  log.clear();
  right->Free();
  EXPECT_EQ(log, std::vector<std::string>{"destroyed Right"});
  left->Free();
}

TEST(ClassesComponent, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  a->SetName("Button1");
  auto* b = new TComponent(&owner);
  EXPECT_THROW(b->SetName("button1"), EComponentError);
  EXPECT_THROW(b->SetName("1Button"), EComponentError);
  EXPECT_THROW(b->SetName("Bad Name"), EComponentError);
  b->SetName("Button2");
  EXPECT_EQ(owner.FindComponent("BUTTON2"), b);
  a->SetName("BUTTON1");  // a case change of its own name is fine
  b->SetName("");
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  TComponent lone;
  lone.SetName("Button1");
  EXPECT_EQ(lone.Name(), "Button1");
}

TEST(ClassesComponent, LoadingStateAndPublishedNameAndTag) {
  TLoadable c;
  c.IncludeState(csLoading);
  EXPECT_TRUE(c.ComponentState().Contains(csLoading));
  c.Loaded();
  EXPECT_TRUE(c.loadedCalled);
  EXPECT_FALSE(c.ComponentState().Contains(csLoading));

  TClass cls = TComponent::StaticClass();
  ASSERT_EQ(cls->PropCount(), 2);
  const TPropInfo* name = cls->Properties()[0];
  EXPECT_EQ(name->Name, "Name");
  EXPECT_EQ(name->PropType->Name, "TComponentName");
  EXPECT_FALSE(name->StoredConst);
  const TPropInfo* tag = cls->Properties()[1];
  EXPECT_EQ(tag->Name, "Tag");
  EXPECT_EQ(tag->Default, 0);
  SetStrProp(&c, name, "Loaded1");
  EXPECT_EQ(c.Name(), "Loaded1");
  SetOrdProp(&c, tag, 7);
  EXPECT_EQ(c.Tag(), 7);
  EXPECT_THROW(SetStrProp(&c, name, "no good"), EComponentError);
}

TEST(ClassesComponent, VirtualConstructorWithOwnerFromTheClassRecord) {
  std::vector<std::string> log;
  auto* owner = Make(nullptr, "Owner", &log);
  TObject* made = TWatcher::StaticClass()->CreateOwned(owner);
  EXPECT_EQ(made->ClassType(), TWatcher::StaticClass());
  EXPECT_EQ(owner->Components(0), made);
  EXPECT_THROW(owner->Components(1), Exception);
  owner->Free();
}

TEST(ClassesComponent, AComponentIsAnIInterfaceWithoutCounting) {
  TComponent c;
  IPtr<IInterface> i;
  ASSERT_TRUE(Supports(&c, i));
  EXPECT_EQ(i->_AddRef(), -1);
  EXPECT_EQ(i->_Release(), -1);
}

}  // namespace
}  // namespace vq::test
