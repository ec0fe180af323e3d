// The sticky-notes editor over the demo chain and the notes designer's
// command over a designer stand-in.
#include "refedit/forms/notesforms.h"
#include "demoeditors.h"
#include "domain/halls/screenforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

using NotesEditor = DemoEditors;

TEST_F(NotesEditor, OneFormNodeItsNoteSetsAndNewOnesOnlyAsCopies) {
  TfmRefEdit& w = Open("TfmStickyNotes");
  EXPECT_EQ(w.Caption().rfind("Sticky Notes", 0), 0u) << w.Caption();
  ASSERT_NE(w.Tree(), nullptr);
  const auto& top = w.Tree()->TopNodes();
  ASSERT_EQ(top.size(), 1u) << "only the note sets' form";
  EXPECT_EQ(top.front()->Item->GetIdent(), kNotesFormIdent);
  ASSERT_TRUE(w.SelectGroups({top.front()->Item}));
  ASSERT_EQ(w.Rows().Rows().size(), 1u);
  TReferentItem* notes = w.Rows().Rows().front().first;
  auto* detail = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(notes));
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->GetFormType(), ftScreenSaverNote);
  EXPECT_EQ(notes->GetIdent(), kDemoNoteSet);

  TvqAddAction* add = nullptr;
  for (const auto& a : w.CommandSet().AddActions())
    if (a->TabIndex >= 0 && a->InToolbar) add = a.get();
  ASSERT_NE(add, nullptr);
  add->CreatingCopyOf = nullptr;
  EXPECT_EQ(CodeOf([&] { w.Policies().Make->ExecuteAddAction(*add); }), 5111);
  EXPECT_EQ(w.Rows().Rows().size(), 1u) << "nothing made";
  // "New (as copy)" on the note set makes a copy.
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* copy = w.Transfer().AddNewItem(nullptr, notes, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(copy)), nullptr);
  EXPECT_TRUE(w.Session().Undo());
  Shoot(w, "TfmStickyNotes");
}

class TDesignerStandIn : public INotesDesigner {
 public:
  bool ReadOnly() const override { return readOnly; }
  void CursorClientPoint(int& x, int& y) override {
    x = 40;
    y = 25;
  }
  void RegisterNewComponent(const TStickyNote& note) override { notes.push_back(note); }
  bool readOnly = false;
  std::vector<TStickyNote> notes;
};

TEST(NotesDesigner, TheCommandPlacesAPaleYellowNoteAtTheCursor) {
  const TNotesCommandState state = NotesDefaultCommandState();
  EXPECT_TRUE(state.Visible);
  EXPECT_TRUE(state.Enabled);
  EXPECT_EQ(state.Caption, "Add New Sticky &Note");
  EXPECT_EQ(state.Hint, "Add New Sticky Note");
  EXPECT_EQ(kNotesDesignerOptions, 0xFCu);
  TDesignerStandIn designer;
  ASSERT_TRUE(AddStickyNote(designer));
  ASSERT_EQ(designer.notes.size(), 1u);
  const TStickyNote& note = designer.notes.front();
  EXPECT_EQ(note.Left, 40);
  EXPECT_EQ(note.Top, 25);
  EXPECT_EQ(note.Width, 180);
  EXPECT_EQ(note.Height, 160);
  EXPECT_EQ(note.Color, 0xDCF8FFu);
  EXPECT_EQ(note.BorderColor, 0x8CE6F0);
  EXPECT_EQ(note.BorderWidth, 2);
  EXPECT_TRUE(note.Text.empty());
  EXPECT_TRUE(note.FlatLayout);
  designer.readOnly = true;
  EXPECT_FALSE(AddStickyNote(designer));
  EXPECT_EQ(designer.notes.size(), 1u) << "a read-only designer takes no note";
}

}  // namespace
}  // namespace vq::test
