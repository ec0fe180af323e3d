// A printing scheme's document rows on the demo chain: the inspector shows
// the item-pages group under the bill's row; its button makes the scheme's
// layout link on vq7refserv and opens the selector designer on the group's
// pages of that link, which another station then reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cashscreen/screenio.h"
#include "designers/selectors/selectordesign.h"
#include "designers/selectors/selectoropen.h"
#include "designers/selectors/selectorwindow.h"
#include "domain/halls/selectors.h"
#include "domain/model/itemsof.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/domainregs.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "inspector/domainrows/dialogeditors.h"
#include "inspector/domainrows/schemeassign.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "support/childprocess.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class DemoMaketPages : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    // The designer it opens keeps its grid in user.ini: in this process's own folder.
    SetStoreBaseFolder(settings_.Path());
    RegisterCashScreenClasses();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterDomainLinkEditors();
  }
  void TearDown() override {
    OpenSelectorEditorHook.Reset();
    OpenSelectorEditorForGroupHook.Reset();
    peer_.reset();
    chain_.Stop();
    SetStoreBaseFolder(savedSettings_);
  }
  // The shown rows of the dump whose caption starts with one of the texts.
  static std::string Lines(const std::string& dump, const std::vector<std::string>& captions) {
    std::string out;
    for (size_t start = 0; start < dump.size();) {
      const size_t end = dump.find('\n', start);
      const std::string line = dump.substr(start, end - start);
      const size_t text = line.find_first_not_of(' ');
      for (const std::string& c : captions)
        if (text != std::string::npos && line.compare(text, c.size(), c) == 0) out += line + "\n";
      start = end == std::string::npos ? dump.size() : end + 1;
    }
    return out;
  }
  const std::string savedSettings_ = StoreBaseFolder();
  test::TTempFolder settings_{"vq-maketsettings"};
  TDemoLogin chain_;
  std::unique_ptr<TChildProcess> peer_;
};

TEST_F(DemoMaketPages, TheBillsRowBindsPagesToTheSchemesLayoutLinkThroughTheDesigner) {
  for (int32_t refNo : {kSelectorGroupsRefNo, kSelectorsRefNo, kDocumentMaketSchemeLinksRefNo})
    ASSERT_NE(GetCollectionByRefNo(refNo, true, true), nullptr) << refNo;
  auto* scheme = RefItemOf<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme);
  ASSERT_NE(scheme, nullptr);
  ASSERT_EQ(scheme->GetMaketLink(kDemoBillDocument, false), nullptr) << "the demo starts without layout links";
  InstallSelectorDesigner();

  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(scheme);
  const std::string billRow = GetCollectionLinkPrefix(kDocumentsRefNo) + std::to_string(kDemoBillDocument);
  TvqInspectorRow* bill = inspector.FindRow(billRow);
  ASSERT_NE(bill, nullptr) << inspector.Dump();
  ASSERT_EQ(bill->Children.size(), 1u) << inspector.Dump();
  TvqInspectorRow* pages = bill->Children.front();
  bill->Expanded = true;
  EXPECT_EQ(Lines(inspector.Dump(), {"Bill =", "Document pages ="}),
            "  Bill = Expand to view\n"
            "    Document pages = 0 pages\n");

  // No page yet: the designer would ask for the first one; here the headless
  // designer answers yes on the same group, operation and link.
  TScriptedContext context;
  std::vector<std::string> opened;
  context.Dialogs.OnModal(&DefaultOpenSelectorEditorForGroup, [&](TSelectorGroup* group, int32_t operation,
                                                                  bool readOnly, int32_t parameter) {
    opened.push_back(std::to_string(group->GetIdent()) + " " + std::to_string(operation) + (readOnly ? " ro" : ""));
    TSelectorDesign design(NewReferenceSelectorStore());
    design.AskYesNoCancel = [](const std::string&) { return 0; };
    ASSERT_TRUE(design.OpenOperation(group, operation, parameter));
  });
  inspector.ButtonClick(pages, 0);
  EXPECT_EQ(opened, std::vector<std::string>{std::to_string(kDemoItemPagesGroup) + " 929"});
  TDocumentMaketSchemeLink* link = scheme->GetMaketLink(kDemoBillDocument, false);
  ASSERT_NE(link, nullptr) << "the button made the link";
  ASSERT_NE(link->GetIdent(), 0);
  std::vector<TSelector*> made;
  for (TSelector* s : RefItemOf<TSelectorGroup>(kSelectorGroupsRefNo, kDemoItemPagesGroup)->GetPages())
    if (s->FGoToOperation == kMaketLinkPagesOperation && s->FParameter == link->GetIdent()) made.push_back(s);
  ASSERT_EQ(made.size(), 1u);
  inspector.RefreshRows(false);
  EXPECT_EQ(Lines(inspector.Dump(), {"Document pages ="}), "    Document pages = 1 pages\n");
  {
    tvqObjectInspector view(inspector);
    view.resize(520, 700);
    view.show();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_maket_scheme_pages"));
  }

  // With a page the program's own designer opens on it, without a question.
  context.Dialogs.ShowWindow(&DefaultOpenSelectorEditorForGroup);
  inspector.ButtonClick(pages, 0);
  auto* group = RefItemOf<TSelectorGroup>(kSelectorGroupsRefNo, kDemoItemPagesGroup);
  std::unique_ptr<TfmSelEditor> window(TfmSelEditor::FindOpen(group, kMaketLinkPagesOperation, link->GetIdent()));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Design().CurrentSelector(), made.front());
  EXPECT_NE(window->Design().Caption().find("'Main printing, Bill'"), std::string::npos) << window->Design().Caption();
  EXPECT_TRUE(context.Dialogs.Questions().empty());
  window->resize(640, 480);
  window->show();
  EXPECT_TRUE(uitest::SaveScreenshot(*window, "selector_designer_maket_pages"));
  EXPECT_EQ(scheme->GetMaketLink(kDemoBillDocument, false), link) << "the link is made once";

  // Another station reads the link and the page bound to it.
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERS", peer_));
  const std::string linkIdent = std::to_string(link->GetIdent());
  const std::string pageIdent = std::to_string(made.front()->GetIdent());
  ASSERT_EQ(peer_->Ask("load DOCUMENTMAKETSCHEMELINKS").rfind("OK", 0), 0u);
  EXPECT_EQ(peer_->Ask("print DOCUMENTMAKETSCHEMELINKS " + linkIdent + " MaketScheme"),
            "OK " + std::to_string(kDemoPrintingScheme));
  EXPECT_EQ(peer_->Ask("print DOCUMENTMAKETSCHEMELINKS " + linkIdent + " DocumentItem"),
            "OK " + std::to_string(kDemoBillDocument));
  ASSERT_EQ(peer_->Ask("load SELECTORS").rfind("OK", 0), 0u);
  EXPECT_EQ(peer_->Ask("print SELECTORS " + pageIdent + " GoToOperation"), "OK 929");
  EXPECT_EQ(peer_->Ask("print SELECTORS " + pageIdent + " Parameter"), "OK " + linkIdent);
}

}  // namespace
}  // namespace vq::test
