#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// A watcher listens to its owner's list unless made quiet.
TWatcher* Make(TComponent* owner, const char* name, std::vector<std::string>* log, bool listen = true) {
  auto* w = new TWatcher(owner);
  w->SetName(name);
  w->log = log;
  if (listen) w->ListenToOwner();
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

// Who hears that the owner's component A goes: a component that listens,
// asked for a free notification (either way) or owns a listener; not one
// that did none of these, nor one that left the owner's list.
TEST(ClassesComponent, OnlyListenersHearTheirOwnersRemovals) {
  struct TCase {
    const char* what;
    std::function<TComponent*(TComponent* owner, TComponent* a, std::vector<std::string>* log)> setUp;
    bool hears;
  };
  const std::vector<TCase> cases = {
      {"a quiet sibling", [](auto* owner, auto*, auto* log) { return Make(owner, "P", log, false); }, false},
      {"a listening sibling", [](auto* owner, auto*, auto* log) { return Make(owner, "P", log); }, true},
      {"a quiet sibling that asked A",
       [](auto* owner, auto* a, auto* log) {
         auto* p = Make(owner, "P", log, false);
         p->FreeNotification(a);
         return p;
       },
       true},
      {"a quiet sibling A asked",
       [](auto* owner, auto* a, auto* log) {
         auto* p = Make(owner, "P", log, false);
         a->FreeNotification(p);
         return p;
       },
       true},
      {"a listener owned by a quiet sibling",
       [](auto* owner, auto*, auto* log) { return Make(Make(owner, "Mid", log, false), "P", log); }, true},
      {"a listener that moved in from another owner",
       [](auto* owner, auto*, auto* log) {
         auto* other = new TComponent;
         auto* p = Make(other, "P", log);
         other->RemoveComponent(p);
         delete other;
         owner->InsertComponent(p);
         return p;
       },
       true},
      {"a listener that left the owner",
       [](auto* owner, auto*, auto* log) {
         auto* p = Make(owner, "P", log);
         owner->RemoveComponent(p);
         return p;
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    auto* owner = new TComponent;
    auto* a = Make(owner, "A", nullptr, false);
    TComponent* probe = c.setUp(owner, a, &log);
    log.clear();
    a->Free();
    const bool heard = std::find(log.begin(), log.end(), "P remove A") != log.end();
    EXPECT_EQ(heard, c.hears);
    log.clear();
    if (probe->Owner() == nullptr) probe->Free();
    owner->Free();
  }
}

// Inserting many components into an owner calls none of the quiet ones (a
// stored form of thousands of components reads in linear time), while a
// listener hears every insert.
TEST(ClassesComponent, AnInsertCallsOnlyTheListeners) {
  struct TCounter : TComponent {
    using TComponent::TComponent;
    int* calls = nullptr;

   protected:
    void Notification(TComponent* component, TOperation operation) override {
      ++*calls;
      TComponent::Notification(component, operation);
    }
  };
  int quietCalls = 0, listenerCalls = 0;
  TComponent form;
  auto* listener = new TCounter(&form);
  listener->calls = &listenerCalls;
  listener->ListenToOwner();
  constexpr int kMany = 2000;
  for (int i = 0; i < kMany; ++i) (new TCounter(&form))->calls = &quietCalls;
  EXPECT_EQ(quietCalls, 0);
  EXPECT_EQ(listenerCalls, kMany);
  form.DestroyComponents();
  // An owner freeing its components takes each out first: nobody is told.
  EXPECT_EQ(quietCalls, 0);
  EXPECT_EQ(listenerCalls, kMany);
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

// Lookups by name keep their rules however many components an owner has
// (a short list is scanned, a long one indexed): without case, the same
// error for a taken name, renames and removals seen at once, and the first in
// the list when InsertComponent brought in a name that was taken.
TEST(ClassesComponent, NameLookupsHoldForShortAndLongLists) {
  for (int siblings : {3, 31, 32, 200}) {
    SCOPED_TRACE(siblings);
    TComponent owner;
    std::vector<TComponent*> made;
    for (int i = 0; i < siblings; ++i) {
      made.push_back(new TComponent(&owner));
      made.back()->SetName("Btn" + std::to_string(i));
    }
    TComponent* first = made.front();
    TComponent* last = made.back();
    EXPECT_EQ(owner.FindComponent("btn0"), first);
    EXPECT_EQ(owner.FindComponent("BTN" + std::to_string(siblings - 1)), last);
    EXPECT_EQ(owner.FindComponent("Btn" + std::to_string(siblings)), nullptr);
    EXPECT_EQ(owner.FindComponent("Btn0 "), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);

    // A taken name is refused whatever its case; a case change of one's own is fine.
    try {
      last->SetName("BTN0");
      ADD_FAILURE() << "a taken name was accepted";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), "A component named BTN0 already exists");
    }
    first->SetName("BTN0");
    EXPECT_EQ(owner.FindComponent("btn0"), first);

    // A rename frees the old name and takes the new one.
    first->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent("btn0"), nullptr);
    EXPECT_EQ(owner.FindComponent("RENAMED"), first);
    last->SetName("Btn0");
    EXPECT_EQ(owner.FindComponent("btn0"), last);

    // Inserted under a name already taken: the first in the list is found,
    // the other once the first goes.
    auto* stranger = new TComponent(nullptr);
    stranger->SetName("renamed");
    owner.InsertComponent(stranger);
    EXPECT_EQ(owner.FindComponent("Renamed"), first);
    delete first;
    EXPECT_EQ(owner.FindComponent("Renamed"), stranger);
    owner.RemoveComponent(stranger);
    EXPECT_EQ(owner.FindComponent("Renamed"), nullptr);
    EXPECT_EQ(stranger->Owner(), nullptr);
    delete stranger;

    // A name given up by the one component that had it is free again.
    last->SetName("");
    EXPECT_EQ(owner.FindComponent("Btn0"), nullptr);
    auto* again = new TComponent(&owner);
    again->SetName("btn0");
    EXPECT_EQ(owner.FindComponent("BTN0"), again);
  }
}

// A component freed by its owner (the last first) finds those still there
// and none of those freed before it.
TEST(ClassesComponent, LookupsWhileTheOwnerFreesItsComponents) {
  struct TLooker : TComponent {
    using TComponent::TComponent;
    ~TLooker() override {
      seen->push_back({list->FindComponent(gone) != nullptr, list->FindComponent("C0") != nullptr});
    }
    TComponent* list = nullptr;
    std::string gone;
    std::vector<std::pair<bool, bool>>* seen = nullptr;
  };
  std::vector<std::pair<bool, bool>> seen;
  TComponent owner;
  for (int i = 0; i < 40; ++i) {
    auto* c = new TLooker(&owner);
    c->SetName("C" + std::to_string(i));
    c->list = &owner;
    c->gone = "C" + std::to_string(i + 1);
    c->seen = &seen;
  }
  owner.DestroyComponents();
  EXPECT_EQ(owner.ComponentCount(), 0);
  ASSERT_EQ(seen.size(), 40u);
  for (size_t k = 0; k < seen.size(); ++k) {
    EXPECT_FALSE(seen[k].first) << k;
    EXPECT_EQ(seen[k].second, k + 1 < seen.size()) << k;
  }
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
