// A hall plan's row reaches the designer once the start-up registered it.
#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "designers/hallplan/hallplanopen.h"
#include "inspector/domainrows/dialogeditors.h"

namespace vq::test {
namespace {

TEST(HallPlanOpen, TheRowOpensTheDesignerOnlyAfterRegistration) {
  struct TReset {
    ~TReset() { OpenHallPlanEditorHook.Reset(); }
  } reset;
  OpenHallPlanEditorHook.Reset();
  try {
    DefaultOpenHallPlanEditor(nullptr);
    ADD_FAILURE() << "no word that the designer is missing";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("not available yet"), std::string::npos) << e.Message();
  }
  InstallHallPlanDesigner();
  // No plan: the designer opens nothing and says nothing.
  EXPECT_NO_THROW(DefaultOpenHallPlanEditor(nullptr));
}

}  // namespace
}  // namespace vq::test
