// Property editors ask and tell through the dialogs their host was made with
// (the inspector, the grid), never through the program's current context: a
// host's questions and dialog buttons reach its own dialogs, sub-editors take
// their parent's, and an editor that no host gave dialogs asks nobody.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "inspector/base/objinspector.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/grid/objgrid.h"
#include "kernel/scripteddialogs.h"
#include "support/fakeinspectordata.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

class HostDialogs : public ::testing::Test {
 protected:
  HostDialogs() {
    // Every change asks first.
    data_.Parameters = [](const std::string&, TObject*, TPropertyParameters& p) {
      p.Message = "Change it?";
      p.Flags = ppfConfirm;
    };
    // The program's context agrees to everything and opens every window: a
    // question or a window that reaches it shows in the values.
    program_.Dialogs.OnQuestion = [this](const std::string& question) {
      programAsked_.push_back(question);
      return true;
    };
    program_.Dialogs.OnModal(&ExecStringForm, [this](const std::string&, std::string& text, int, bool) {
      programAsked_.push_back("string form");
      text = "from the program";
      return true;
    });
  }

  TScriptedContext program_;
  TFakeInspectorData data_;
  // The host's dialogs: installed nowhere but in the host.
  TScriptedDialogs host_;
  std::vector<std::string> programAsked_;
};

TEST_F(HostDialogs, TheInspectorsAndTheGridsRowsAskTheirHostsDialogs) {
  struct Case {
    const char* host;
    bool yes;
    const char* stored;
  } cases[] = {
      {"inspector", true, "new"},
      {"inspector", false, "old"},
      {"grid", true, "new"},
      {"grid", false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.yes ? " yes" : " no"));
    TSample s;
    s.FName = "old";
    host_.AnswerYesNo(c.yes);
    if (std::string(c.host) == "inspector") {
      TvqInspectorModel inspector(host_);
      inspector.SetInspectedObject(&s);
      inspector.CommitValue(inspector.FindRow("Name"), "new");
    } else {
      TvqObjectGrid grid(host_);
      grid.SetObjects({&s});
      grid.ApplyValue(0, grid.FindPropertyColumn("Name"), "new");
    }
    EXPECT_EQ(s.FName, c.stored);
  }
  EXPECT_EQ(host_.Questions(), std::vector<std::string>(std::size(cases), "Change it?"));
  EXPECT_TRUE(programAsked_.empty());
}

TEST_F(HostDialogs, ARowsDialogButtonOpensItsWindowThroughTheInspectorsDialogs) {
  data_.Parameters = nullptr;
  RegisterFormSample();
  TFormSample sample;
  sample.FNote = "kept";
  TvqInspectorModel inspector(host_);
  inspector.SetInspectedObject(&sample);
  // Nothing scripted for the window: the host's dialogs cancel it.
  inspector.ButtonClick(inspector.FindRow("Note"), 0);
  EXPECT_EQ(sample.FNote, "kept");
  host_.OnModal(&ExecStringForm, [](const std::string&, std::string& text, int, bool) {
    text = "typed";
    return true;
  });
  inspector.ButtonClick(inspector.FindRow("Note"), 0);
  EXPECT_EQ(sample.FNote, "typed");
  EXPECT_TRUE(programAsked_.empty());
}

TEST_F(HostDialogs, SubEditorsAskTheDialogsTheirParentWasGiven) {
  // Dialogs handed to the set before and after its element editors were made.
  for (const bool handedFirst : {true, false}) {
    SCOPED_TRACE(handedFirst ? "handed before the elements" : "handed after the elements");
    TSample s;
    TvqSetProperty set(nullptr, 1, nullptr);
    set.SetPropEntry(0, &s, s.ClassType()->FindProperty("Kinds"));
    if (handedFirst) set.SetDialogs(host_);
    std::vector<std::unique_ptr<TvqPropertyEditor>> elements;
    set.GetProperties(nullptr, [&](TvqPropertyEditor* e) { elements.emplace_back(e); });
    if (!handedFirst) set.SetDialogs(host_);
    ASSERT_EQ(elements.size(), 3u);
    host_.AnswerYesNo(false);
    EXPECT_THROW(elements[2]->SetValue("True"), EPropertyUnchanged);
    EXPECT_EQ(s.FKinds, TSampleKinds{});
    host_.AnswerYesNo(true);
    elements[2]->SetValue("True");
    EXPECT_EQ(s.FKinds, TSampleKinds{skLarge});
  }
  EXPECT_EQ(host_.Questions().size(), 4u);
  EXPECT_TRUE(programAsked_.empty());
}

TEST_F(HostDialogs, AnEditorNoHostGaveDialogsAsksNobodyAndIsRefused) {
  TSample s;
  s.FName = "old";
  TvqStringProperty editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, &s, s.ClassType()->FindProperty("Name"));
  EXPECT_THROW(editor.SetValue("new"), EPropertyUnchanged);
  EXPECT_EQ(s.FName, "old");
  EXPECT_TRUE(programAsked_.empty());
  EXPECT_TRUE(host_.Questions().empty());
}

}  // namespace
}  // namespace vq::test
