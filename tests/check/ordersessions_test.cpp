#include "check/ordersessions.h"

#include <gtest/gtest.h>

#include "check/unigen.h"
#include "checktestkinds.h"
#include "core/errors.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

// Sessions with the given numbers of lines; line UNIs count up from 100.
void FillSessions(TOrderSessions& root, std::initializer_list<int> lineCounts) {
  int32_t uni = 100;
  int32_t sessionUNI = 1;
  for (int count : lineCounts) {
    auto* session = new TOrderSession;
    session->SetUNI(sessionUNI++);
    root.Add(session);
    for (int i = 0; i < count; ++i) AddLine(session, uni++);
  }
}

TEST(OrderSessions, LinesAreCountedAcrossSessions) {
  TOrderSessions root;
  FillSessions(root, {2, 0, 3});
  EXPECT_EQ(root.GetLineCount(), 5);
  struct Case {
    int32_t index;
    int32_t uni;
  };
  const Case cases[] = {{0, 100}, {1, 101}, {2, 102}, {4, 104}};
  for (const auto& c : cases) EXPECT_EQ(root.GetLine(c.index)->GetUNI(), c.uni) << c.index;
  EXPECT_EQ(root.GetLine(2)->GetSession(), root.Session(2));
  EXPECT_EQ(CodeOf([&] { root.GetLine(5); }), 3018);
  EXPECT_EQ(CodeOf([&] { root.GetLine(-1); }), 3018);
}

TEST(OrderSessions, TheThousandAndFirstSessionIsRefused) {
  TOrderSessions root;
  for (int i = 0; i < TOrderSessions::kMaxSessions; ++i) {
    auto* session = new TOrderSession;
    session->SetUNI(i + 1);
    root.Add(session);
  }
  auto* extra = new TOrderSession;
  extra->SetUNI(5000);
  EXPECT_EQ(CodeOf([&] { root.Add(extra); }), 3031);
  EXPECT_EQ(root.Count(), TOrderSessions::kMaxSessions);
  EXPECT_EQ(root.IndexOf(extra), -1);
  extra->Free();  // taken out, not freed: still ours
}

TEST(OrderSessions, AddedSessionsJoinTheCheck) {
  TOrderSessions root;
  root.OrderIdent = 42;
  auto* session = new TOrderSession;
  root.Add(session);
  EXPECT_EQ(session->GetSessions(), &root);
  EXPECT_EQ(session->GetUNI(), -100);  // a new session gets its number
  EXPECT_EQ(session->OrderIdent, 42);
  EXPECT_EQ(session->GetLines()->GetRoot(), &root);
}

TEST(OrderSessions, LookupsReachTheLines) {
  TOrderSessions root;
  FillSessions(root, {1, 2});
  TCheckItem* line = root.GetLine(2);
  EXPECT_EQ(root.FindByUNI(102), line);
  EXPECT_EQ(root.FindByUNI(2), root.Session(1));  // sessions first
  EXPECT_EQ(root.FindByUNI(0), nullptr);
  EXPECT_EQ(root.FindByUNIAndClass(102, TTestOtherLine::StaticClass()), nullptr);
  EXPECT_EQ(root.FindByUNIAndClass(102, TTestLine::StaticClass()), line);
  EXPECT_EQ(root.FindByGUID(line->GetGuidString(), TCheckItem::StaticClass()), line);
  EXPECT_EQ(root.FindByGUID(root.Session(0)->GetGuidString(), TOrderSession::StaticClass()), root.Session(0));
}

TEST(OrderSessions, StoredLinksResolveWhenACheckLoads) {
  TOrderSessions root;
  root.Visit = 9;
  root.OrderIdent = 3;
  FillSessions(root, {2, 1});
  auto* first = static_cast<TTestLine*>(root.GetLine(0));
  auto* last = static_cast<TTestLine*>(root.GetLine(2));
  first->LinkUNI = 102;  // forward, into another session
  last->LinkUNI = 100;   // backward
  auto* nested = new TTestLine;
  nested->SetUNI(-7);
  first->GetChildren()->Add(nested);
  last->LinkUNI = -7;  // into a nested list: not found by the check's lookup
  const std::string bytes = root.SaveToString();

  TOrderSessions loaded;
  loaded.LoadFromString(bytes);
  EXPECT_EQ(loaded.Visit, 9);
  EXPECT_EQ(loaded.OrderIdent, 3);
  ASSERT_EQ(loaded.GetLineCount(), 3);
  auto* loadedFirst = static_cast<TTestLine*>(loaded.GetLine(0));
  auto* loadedLast = static_cast<TTestLine*>(loaded.GetLine(2));
  EXPECT_EQ(loadedFirst->Linked, loaded.GetLine(2));
  EXPECT_EQ(loadedLast->Linked, nullptr);
  EXPECT_EQ(loadedLast->GetSession(), loaded.Session(1));
  EXPECT_EQ(loaded.Session(1)->GetSessions(), &loaded);
  EXPECT_EQ(loaded.SaveToString(), bytes);

  // New numbers go below everything the loaded check holds.
  EXPECT_EQ(loaded.GetUNIGenerator().NewUNI(TTestLine::StaticClass(), 3), -107);
}

TEST(OrderSessions, AFailingLineLeavesNoCacheBehind) {
  TOrderSessions root;
  FillSessions(root, {2});
  TTestLine::OnSessionLoaded = [](TTestLine* line) {
    if (line->GetUNI() == 101) throw std::runtime_error("bad line");
  };
  EXPECT_EQ(CodeOf([&] { root.SessionLoaded(&root); }), 2027);
  TTestLine::OnSessionLoaded = nullptr;
  // Without the binding's cache, lookups see a changed UNI at once.
  root.GetLine(0)->SetUNI(300);
  EXPECT_EQ(root.FindByUNI(300), root.GetLine(0));
  EXPECT_EQ(root.FindByUNI(100), nullptr);
}

TEST(OrderSessions, StoredChecksOfAnyShapeLoadSafely) {
  TOrderSessions root;
  FillSessions(root, {2, 1});
  static_cast<TTestLine*>(root.GetLine(0))->LinkUNI = 102;
  auto* stray = new TTestLine;  // a line where a session belongs
  stray->SetUNI(77);
  root.AddItem(stray);
  const std::string bytes = root.SaveToString();

  TOrderSessions loaded;
  loaded.LoadFromString(bytes);
  EXPECT_EQ(loaded.GetLineCount(), 3);
  EXPECT_EQ(loaded.Session(2), nullptr);
  EXPECT_EQ(loaded.FindByUNI(77), loaded.Items(2));
  EXPECT_EQ(CodeOf([&] { loaded.GetLine(3); }), 3018);

  int refused = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x21);
    TOrderSessions copy;
    try {
      copy.LoadFromString(flipped);
      copy.GetLineCount();
      copy.FindByUNI(102);
    } catch (const std::exception&) {
      ++refused;
      EXPECT_EQ(copy.Count(), 0) << i;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vq::test
