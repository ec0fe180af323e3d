#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/classes.h"

namespace vq::test {
namespace {

class TLine : public TCollectionItem {
  VQ_OBJECT(TLine, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string Text;
  void Assign(TPersistent* source) override {
    if (auto* other = ObjectAs<TLine>(source)) {
      Text = other->Text;
      Changed(false);
      return;
    }
    TCollectionItem::Assign(source);
  }
};

class TLines : public TCollection {
  VQ_OBJECT(TLines, TCollection)
 public:
  TLines() : TCollection(TLine::StaticClass()) {}
  TLine* Line(int i) const { return static_cast<TLine*>(Items(i)); }
  TLine* AddLine(const std::string& text) {
    auto* l = static_cast<TLine*>(Add());
    l->Text = text;
    return l;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> r;
    for (int i = 0; i < Count(); ++i) r.push_back(Line(i)->Text);
    return r;
  }
  std::vector<std::string> events;

 protected:
  void Update(TCollectionItem* item) override {
    events.push_back(item ? "update " + static_cast<TLine*>(item)->Text : std::string("update all"));
  }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    events.push_back(GetEnumName(TypeInfoOf<TCollectionNotification>(), action));
  }
};

}  // namespace

VQ_BEGIN_CLASS(TLine)
VQ_PROP(Text, &TLine::Text, &TLine::Text);
VQ_END_CLASS
VQ_BEGIN_CLASS(TLines)
VQ_END_CLASS

namespace {

TEST(ClassesCollection, AddInsertDeleteAndItems) {
  TLines lines;
  EXPECT_EQ(lines.ItemClass(), TLine::StaticClass());
  lines.AddLine("a");
  lines.AddLine("b");
  auto* c = static_cast<TLine*>(lines.Insert(0));
  c->Text = "c";
  EXPECT_EQ(lines.Texts(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(c->ClassType(), TLine::StaticClass());
  EXPECT_EQ(c->Collection(), &lines);
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(c->ID(), 2);
  EXPECT_EQ(lines.FindItemID(2), c);
  EXPECT_EQ(lines.FindItemID(9), nullptr);
  lines.Delete(1);
  EXPECT_EQ(lines.Texts(), (std::vector<std::string>{"c", "b"}));
  EXPECT_THROW(lines.Items(2), Exception);
  EXPECT_THROW(lines.Items(-1), Exception);
  lines.Clear();
  EXPECT_EQ(lines.Count(), 0);
}

TEST(ClassesCollection, IndexSetterMovesTheItem) {
  TLines lines;
  for (const char* t : {"a", "b", "c", "d"}) lines.AddLine(t);
  lines.Line(0)->SetIndex(2);
  EXPECT_EQ(lines.Texts(), (std::vector<std::string>{"b", "c", "a", "d"}));
  lines.Line(3)->SetIndex(0);
  EXPECT_EQ(lines.Texts(), (std::vector<std::string>{"d", "b", "c", "a"}));
  EXPECT_THROW(lines.Line(0)->SetIndex(4), Exception);
}

TEST(ClassesCollection, NotifyAndUpdateHooks) {
  TLines lines;
  lines.AddLine("a");
  EXPECT_EQ(lines.events, (std::vector<std::string>{"cnAdded", "update all"}));
  lines.events.clear();
  TLine other(nullptr);
  other.Text = "x";
  lines.Line(0)->Assign(&other);
  EXPECT_EQ(lines.events, std::vector<std::string>{"update x"});
  lines.events.clear();
  lines.BeginUpdate();
  lines.AddLine("b");
  lines.Delete(0);
  lines.EndUpdate();
  EXPECT_EQ(lines.events, (std::vector<std::string>{"cnAdded", "cnDeleting", "cnExtracting", "update all"}));
}

TEST(ClassesCollection, ItemsAreOwnedAndLeaveWhenFreed) {
  TLines lines;
  TLine* a = lines.AddLine("a");
  lines.AddLine("b");
  a->Free();
  EXPECT_EQ(lines.Texts(), std::vector<std::string>{"b"});
  TLines other;
  lines.Line(0)->SetCollection(&other);
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(other.Texts(), std::vector<std::string>{"b"});
}

TEST(ClassesCollection, AssignCopiesEveryItem) {
  TLines source;
  source.AddLine("a");
  source.AddLine("b");
  TLines target;
  target.AddLine("old");
  target.Assign(&source);
  EXPECT_EQ(target.Texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(target.Line(0), source.Line(0));

  TComponent notACollection;
  try {
    target.Assign(&notACollection);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EConvertError");
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TLines");
  }
  TPersistent p;
  EXPECT_THROW(p.Assign(nullptr), Exception);
}

TEST(ClassesCollection, NamePaths) {
  TComponent owner;
  owner.SetName("Form1");
  TOwnedCollection coll(&owner, TLine::StaticClass());
  coll.PropName = "Lines";
  auto* item = coll.Add();
  EXPECT_EQ(coll.GetNamePath(), "Form1.Lines");
  EXPECT_EQ(item->GetNamePath(), "Form1.Lines[0]");
  EXPECT_EQ(item->GetOwner(), &coll);
}

}  // namespace
}  // namespace vq::test
