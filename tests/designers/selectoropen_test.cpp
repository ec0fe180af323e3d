// A selector's Form row and an item's selector-group row reach the designer
// once the start-up registered it.
#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "designers/selectors/selectoropen.h"
#include "inspector/domainrows/dialogeditors.h"

namespace vq::test {
namespace {

TEST(SelectorOpen, TheRowOpensTheDesignerOnlyAfterRegistration) {
  struct TReset {
    ~TReset() {
      OpenSelectorEditorHook.Reset();
      OpenSelectorEditorForGroupHook.Reset();
    }
  } reset;
  OpenSelectorEditorHook.Reset();
  OpenSelectorEditorForGroupHook.Reset();
  const auto missing = [](auto open) {
    try {
      open();
      ADD_FAILURE() << "no word that the designer is missing";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("not available yet"), std::string::npos) << e.Message();
    }
  };
  missing([] { DefaultOpenSelectorEditor(nullptr, nullptr, false); });
  missing([] { DefaultOpenSelectorEditorForGroup(nullptr, 400, false, 1); });
  InstallSelectorDesigner();
  // No selector or group: the designer opens nothing and says nothing.
  EXPECT_NO_THROW(DefaultOpenSelectorEditor(nullptr, nullptr, false));
  EXPECT_NO_THROW(DefaultOpenSelectorEditorForGroup(nullptr, 400, false, 1));
}

}  // namespace
}  // namespace vq::test
