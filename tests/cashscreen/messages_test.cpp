#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bpanels.h"
#include "cashscreen/screenhost.h"
#include "fakehost.h"
#include "ui/languageevent.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// A panel that notes every message it is given.
class TNotingPanel : public TGPanel {
 public:
  using TGPanel::TGPanel;
  std::vector<TScreenMessage> Seen;

 protected:
  void WndProc(TScreenMessage& m) override {
    Seen.push_back(m);
    TGPanel::WndProc(m);
  }
};

// A root panel with a child that has the focus and a sibling that does not.
struct TMessageScreen {
  TMessageScreen() {
    root->SetHost(&host);
    active = new TNotingPanel(root.get());
    active->SetParent(root.get());
    other = new TNotingPanel(root.get());
    other->SetParent(root.get());
    host.Active = active;
    ClearAltCodeBuffer();
  }
  test::TFakeScreenHost host;
  std::unique_ptr<TNotingPanel> root = std::make_unique<TNotingPanel>();
  TNotingPanel* active;
  TNotingPanel* other;
};

int Count(const std::vector<TScreenMessage>& seen, std::uint32_t msg) {
  int n = 0;
  for (const TScreenMessage& m : seen) n += m.Msg == msg;
  return n;
}

struct AltCase {
  const char* Name;
  std::vector<int> Digits;
  std::int64_t Expected;  // 0: no message
};

TEST(AltCode, DigitsHeldWithAltArriveAsOneNumberOnRelease) {
  const AltCase cases[] = {
      {"numeric pad 1 2 3", {97, 98, 99}, 123},
      {"main row 4 0", {52, 48}, 40},
      {"a tenth digit is not collected", {49, 50, 51, 52, 53, 54, 55, 56, 57, 48}, 123456789},
      {"Alt alone", {}, 0},
  };
  for (const AltCase& c : cases) {
    TMessageScreen s;
    for (int key : c.Digits) {
      s.active->SysKeyDown(key, 1 | kKeyDataAlt);
      EXPECT_EQ(s.active->KeyUp(key, 1 | kKeyDataAlt), 0) << c.Name << ": a digit's key-up answers 0";
    }
    EXPECT_EQ(Count(s.active->Seen, BCM_ALTCODE), 0) << c.Name << ": nothing before Alt is released";
    EXPECT_EQ(Count(s.active->Seen, CN_KEYDOWN), c.Digits.size() > 9 ? 1 : 0)
        << c.Name << ": only a digit beyond the ninth is offered as a key";
    s.active->KeyUp(18, 1);
    const int sent = Count(s.active->Seen, BCM_ALTCODE);
    if (c.Expected == 0) {
      EXPECT_EQ(sent, 0) << c.Name;
      continue;
    }
    ASSERT_EQ(sent, 1) << c.Name;
    for (const TScreenMessage& m : s.active->Seen)
      if (m.Msg == BCM_ALTCODE) {
        EXPECT_EQ(m.LParam, c.Expected) << c.Name;
      }
    EXPECT_TRUE(AltCodeBuffer().empty());
  }
}

TEST(AltCode, AFocusChangeEmptiesTheBuffer) {
  TMessageScreen s;
  s.active->SysKeyDown(97, 1 | kKeyDataAlt);
  s.host.SetActiveControl(s.other);
  s.other->KeyUp(18, 1);
  EXPECT_EQ(Count(s.other->Seen, BCM_ALTCODE), 0);
}

struct ArrowCase {
  int Key;
  bool Alt;
  int Arrives;  // the key the active control receives; 0: none
};

TEST(Routing, UnhandledArrowsReachTheActiveControlAsUpOrTab) {
  const ArrowCase cases[] = {{37, false, 38}, {38, false, 38}, {39, false, 9},
                             {40, false, 9},  {39, true, 0},   {13, false, 0}};
  for (const ArrowCase& c : cases) {
    TMessageScreen s;
    std::vector<std::int32_t> received;
    struct Sink : TObject {
      std::vector<std::int32_t>* Out;
      void Key(TBasePanel*, std::int32_t& key, bool, bool&) { Out->push_back(key); }
    } sink;
    sink.Out = &received;
    s.active->OnCNKeyDown = MethodOf<&Sink::Key>(&sink);
    s.other->KeyDown(c.Key, 1 | (c.Alt ? kKeyDataAlt : 0));
    if (c.Arrives == 0)
      EXPECT_TRUE(received.empty()) << c.Key;
    else
      EXPECT_EQ(received, std::vector<std::int32_t>{c.Arrives}) << c.Key;
  }
}

TEST(Routing, AHandledKeyRunsOncePerRepeat) {
  TMessageScreen s;
  int runs = 0;
  struct Sink : TObject {
    int* Runs;
    void Key(TBasePanel*, std::int32_t&, bool, bool& processed) {
      ++*Runs;
      processed = true;
    }
  } sink;
  sink.Runs = &runs;
  s.active->OnCNKeyDown = MethodOf<&Sink::Key>(&sink);
  EXPECT_EQ(s.active->KeyDown(65, 3), 1);
  EXPECT_EQ(runs, 3);
}

// Answers 11041 with a target, so routed messages go there.
class TForwardingPanel : public TNotingPanel {
 public:
  using TNotingPanel::TNotingPanel;
  TVisualComponent* To = nullptr;

 protected:
  void WndProc(TScreenMessage& m) override {
    if (m.Msg == BCM_GETFORWARDWINDOW && To) {
      m.Target = To;
      m.Result = 1;
      return;
    }
    TNotingPanel::WndProc(m);
  }
};

TEST(Routing, AForwardedMessageThatComesBackStopsAtItsForwarder) {
  test::TFakeScreenHost host;
  auto root = std::make_unique<TNotingPanel>();
  root->SetHost(&host);
  auto* focused = new TForwardingPanel(root.get());
  focused->SetParent(root.get());
  host.Active = focused;
  // The forward target is the root itself: the message climbs back to its forwarder.
  focused->To = root.get();
  auto* sender = new TNotingPanel(root.get());
  sender->SetParent(root.get());
  sender->Perform(11060, 7, 8);
  EXPECT_EQ(Count(root->Seen, 11060), 2) << "once bubbling up, once forwarded, then stopped";
}

TEST(Routing, OperationClimbsUntilAPanelAnswers) {
  TMessageScreen s;
  struct Sink : TObject {
    void Answer(TBasePanel*, std::int32_t operation, std::int32_t param, std::int32_t& res) {
      res = operation * 100 + param;
    }
  } sink;
  s.root->OnOperation = MethodOf<&Sink::Answer>(&sink);
  EXPECT_EQ(s.other->Perform(BCM_OPERATION, 5, 7), 507);
}

TEST(Routing, ALanguageChangeOfTheProgramReachesEveryComponentChildrenFirst) {
  EnsureApplication();
  // Notes the order in which components hear of the change.
  struct TLanguagePanel : TGPanel {
    TLanguagePanel(TComponent* owner, std::vector<std::string>& heard, const char* name)
        : TGPanel(owner), heard_(heard) {
      SetName(name);
    }
    void LanguageChanged() override { heard_.push_back(Name()); }
    std::vector<std::string>& heard_;
  };
  std::vector<std::string> heard;
  auto root = std::make_unique<TLanguagePanel>(nullptr, heard, "Screen");
  auto* pad = new TLanguagePanel(root.get(), heard, "Pad");
  pad->SetParent(root.get());
  auto* key = new TLanguagePanel(root.get(), heard, "Key");
  key->SetParent(pad);
  auto* status = new TLanguagePanel(root.get(), heard, "Status");
  status->SetParent(root.get());
  TScreenHostWidget host(std::move(root));
  SendLanguageChanged();
  EXPECT_EQ(heard, (std::vector<std::string>{"Key", "Pad", "Status", "Screen"}));
}

}  // namespace
}  // namespace vq
