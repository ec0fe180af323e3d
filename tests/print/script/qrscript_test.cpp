// Scripts read and write the Text of a graphic document's QR Code object.
#include "print/script/qrscript.h"

#include <gtest/gtest.h>

#include "print/graph/graphqrcode.h"
#include "rtl/scopeguard.h"
#include "script/engine/engine.h"
#include "script/engine/value.h"

namespace vq {
namespace {

// An engine that declares what the registry's namespaces give every script,
// and a global QR of the object's class.
struct QRScript {
  script::TScriptEngine engine;

  explicit QRScript(const std::string& text) {
    engine.OnCompileImport = [](script::TScriptEngine& e) {
      script::GlobalScriptNamespaces().RegisterCompileTimeTypes(nullptr, e);
      script::GlobalScriptNamespaces().RegisterRuntimeClasses(nullptr, e);
      e.AddGlobal("QR", "TfrxVQ7QRcode");
      e.AddGlobal("S", "string");
    };
    compiled = engine.Compile(text);
  }
  bool Run(TfrxVQ7QRcode* code) {
    QRCodeScriptFunctions().SetGlobalObject(engine, "QR", code);
    return engine.RunMain();
  }
  bool compiled = false;
};

TEST(QRCodeScript, TheRegistryGivesScriptsTheObjectsText) {
  UnregisterQRCodeScriptFunctions();
  {
    // Without the namespace scripts do not know the class.
    QRScript unknown("begin S := QR.Text; end.");
    EXPECT_FALSE(unknown.compiled);
  }
  RegisterQRCodeScriptFunctions();
  RegisterQRCodeScriptFunctions();
  ScopeExit leave([] { UnregisterQRCodeScriptFunctions(); });
  int times = 0;
  for (int i = 0; i < script::GlobalScriptNamespaces().NamespaceCount(); ++i)
    times += script::GlobalScriptNamespaces().NamespaceAt(i) == &QRCodeScriptFunctions();
  EXPECT_EQ(times, 1) << "registering twice adds it once";

  TfrxVQ7QRcode code;
  QRScript s("begin S := QR.Text; QR.Text := QR.Text + ' 42'; end.");
  ASSERT_TRUE(s.compiled);
  ASSERT_TRUE(s.Run(&code)) << s.engine.LastErrorText();
  EXPECT_EQ(s.engine.Global("S")->Text(), "QR Code") << "a new object's text";
  EXPECT_EQ(code.Text(), "QR Code 42");

  // The printed symbol carries the text the script wrote.
  TGraphReport report;
  TGraphItem item;
  ASSERT_TRUE(code.PrepareItem(report, item));
  EXPECT_EQ(item.Text, "QR Code 42");

  // A script without an object stops with a run-time error, writing nothing.
  EXPECT_FALSE(s.Run(nullptr));
  EXPECT_EQ(code.Text(), "QR Code 42");
}

}  // namespace
}  // namespace vq
