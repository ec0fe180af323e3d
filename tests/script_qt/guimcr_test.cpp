// Card-reader scripts, as the MCR test window runs them, may ask the user
// through GUI: on the manager the dialogs answer at once with their neutral
// values, so the script goes on and its recognition stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/found_fixture.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devicelookup.h"
#include "rtl/stringlist.h"
#include "script/mcrexecutor.h"

namespace vq::test {
namespace {

class GUIMcrTest : public FoundFixture {
 protected:
  GUIMcrTest() {
    algorithms_ = Register(new TMcrAlgorithms, kMcrAlgorithmsRefNo, "MCRALGORITHMS");
    auto* types = Register(NewCardReaderCollection(kInpDevTypesRefNo), kInpDevTypesRefNo, "INPDEVTYPES");
    Register(new TDeviceDataLookUpItems, kDeviceDataLookUpItemsRefNo, "DEVICEDATALOOKUPITEMS");
    Item<TInpDevType>(types, 1, [](TInpDevType* t) { t->FDeviceSignalConst = "DEV_MCR"; });
  }
  void Script(int32_t ident, const std::string& text) {
    Item<TMcrAlgorithm>(algorithms_, ident, [&](TMcrAlgorithm* a) {
      a->FStatus = rsActive;
      a->FCode = ident * 10;
      a->SetName(dynstr040("Alg" + std::to_string(ident)));
      a->FAlgType = mcrScript70;
      a->FObjType = mtEmployee;
      a->GetMcrDevTypes()->SetBit(1, true);
      a->GetMcrScrpt()->SetText(text);
    });
  }
  std::vector<std::string> Process(const std::string& input) {
    script::TMcrExecutor executor;
    script::TMCRParseResult results(input, 0);
    EXPECT_TRUE(executor.ProcessInput(1, 0, &results, input));
    std::vector<std::string> lines;
    for (int i = 0; i < results.Count(); ++i) lines.push_back(results.Get(i));
    return lines;
  }
  TReferentCollection* algorithms_ = nullptr;
};

TEST_F(GUIMcrTest, ACardScriptAskingTheUserGetsTheNeutralAnswers) {
  Script(1,
         "begin\n"
         "  Result := (Copy(Parameter, 1, 1) = 'G')\n"
         "    and (GUI.MessageDlg('Card ' + Parameter + '?', mtConfirmation, mbYes + mbNo, 0) = 0);\n"
         "  if Result then Parameter := GUI.InputBox('Card', 'Number', Copy(Parameter, 2, 100), true);\n"
         "end;");
  const std::vector<std::string> lines = Process("G4711");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].find('/')), "/4711");
  EXPECT_TRUE(Process("X4711").empty());
}

}  // namespace
}  // namespace vq::test
