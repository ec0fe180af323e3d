// A selector's Form row reaches the designer once the start-up registered it.
#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "designers/selectors/selectoropen.h"
#include "inspector/domainrows/dialogeditors.h"

namespace vq::test {
namespace {

TEST(SelectorOpen, TheRowOpensTheDesignerOnlyAfterRegistration) {
  struct TReset {
    ~TReset() { OpenSelectorEditorHook.Reset(); }
  } reset;
  OpenSelectorEditorHook.Reset();
  try {
    DefaultOpenSelectorEditor(nullptr, nullptr, false);
    ADD_FAILURE() << "no word that the designer is missing";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("not available yet"), std::string::npos) << e.Message();
  }
  InstallSelectorDesigner();
  // No selector: the designer opens nothing and says nothing.
  EXPECT_NO_THROW(DefaultOpenSelectorEditor(nullptr, nullptr, false));
}

}  // namespace
}  // namespace vq::test
