// The GUI namespace's members of the mask and date-time editors, the
// progress bar, the QR-code panel, the report panel and the web window,
// over real cash-screen components on the offscreen platform.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cashscreen/bpanels.h"
#include "cashscreen/maskedit.h"
#include "cashscreen/progressbar.h"
#include "cashscreen/qrcodepanel.h"
#include "cashscreen/reppanel.h"
#include "cashscreen/timer.h"
#include "cashscreen/webbrowser.h"
#include "guiscript.h"
#include "kernel/libmanager.h"
#include "print/pdprnt.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "ui/vqapplication.h"

extern const char STUB_BROWSER_FOLDER[];

namespace vq::test {
namespace {

TObject* Obj(TObject* object) { return object; }

TEST(GUINamespaceComponents, ADateTimeEditorWrittenZeroIsEmptyAndReadsZero) {
  EnsureApplication();
  const TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = '/';
  FormatSettings().TimeSeparator = ':';
  FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  FormatSettings().ShortTimeFormat = "hh:mm";
  const struct {
    TDateTimeKind Kind;
    int Year, Hour;
    const char* Shown;
  } cases[] = {{dtkDate, 2024, 0, "15/03/2024"}, {dtkTime, 0, 9, "09:30"}, {dtkDateTime, 2024, 9, "15/03/2024 09:30"}};
  TScript script(
      "var Read: TDateTime;\n"
      "procedure Put(E: TGDateTimeEditor; Year, Month, Day, Hour, Minute: integer);\n"
      "var Value: TDateTime;\n"
      "begin\n"
      "  Value := EncodeTime(Hour, Minute, 0, 0);\n"
      "  if Year > 0 then Value := Value + EncodeDate(Year, Month, Day);\n"
      "  E.AsDateTime := Value;\n"
      "  Read := E.AsDateTime;\n"
      "end;");
  for (const auto& c : cases) {
    TGPanel form;
    auto* editor = new TGDateTimeEditor(&form);
    editor->SetParent(&form);
    editor->SetKind(c.Kind);
    const int minute = c.Hour ? 30 : 0;
    const double value = (c.Year ? EncodeDate(c.Year, 3, 15).Value() : 0) + (c.Hour * 60 + minute) / 1440.0;
    ASSERT_EQ(script.Run("Put", {Obj(editor), c.Year, 3, 15, c.Hour, minute}), "") << c.Shown;
    EXPECT_EQ(editor->MaskText(), c.Shown);
    EXPECT_NEAR(script.Float("Read"), value, 1e-6) << c.Shown;

    ASSERT_EQ(script.Run("Put", {Obj(editor), 0, 0, 0, 0, 0}), "") << c.Shown;
    EXPECT_TRUE(editor->TextIsEmpty()) << c.Shown << " left '" << editor->MaskText() << "'";
    EXPECT_EQ(script.Float("Read"), 0.0) << c.Shown;
  }

  // A half-typed date cannot be read: the script stops with an error, the program goes on.
  TGDateTimeEditor partial;
  partial.SetKind(dtkDate);
  partial.SetMaskText("15/0");
  TScript reader("var D: TDateTime; procedure Get(E: TGDateTimeEditor); begin D := E.AsDateTime; end;");
  const std::string error = reader.Run("Get", {Obj(&partial)});
  EXPECT_NE(error.find("not a valid date"), std::string::npos) << error;
  FormatSettings() = saved;
}

TEST(GUINamespaceComponents, FurtherScreenClassesPublishTheirPropertiesToScripts) {
  EnsureApplication();
  TGProgressBar bar;
  bar.SetBounds(0, 0, 200, 20);
  TGMaskEditor editor;
  TQRCodePanel code;
  TScript script(
      "var Position: integer; Mask, Data: string;\n"
      "procedure Apply(B: TGProgressBar; E: TGMaskEditor; Q: TQRCodePanel);\n"
      "begin\n"
      "  B.Max := 200; B.Position := 50; B.ShowText := true;\n"
      "  E.EditMask := '00-00';\n"
      "  Q.QRCodeData := 'table 12';\n"
      "  Position := B.Position; Mask := E.EditMask; Data := Q.QRCodeData;\n"
      "end;");
  ASSERT_EQ(script.Run("Apply", {Obj(&bar), Obj(&editor), Obj(&code)}), "");
  EXPECT_EQ(bar.Max(), 200);
  EXPECT_EQ(bar.Position(), 50);
  EXPECT_TRUE(bar.ShowText());
  EXPECT_EQ(editor.EditMask(), "00-00");
  EXPECT_EQ(code.QRCodeData(), "table 12");
  EXPECT_EQ(script.Int("Position"), 50);
  EXPECT_EQ(script.Str("Mask"), "00-00");
  EXPECT_EQ(script.Str("Data"), "table 12");
}

// Counts a timer's calls.
struct Ticks : TObject {
  int Count = 0;
  void Tick(TObject*) { ++Count; }
};

TEST(GUINamespaceComponents, AScriptSetsUpAFormsTimerThatRunsOnTheKernelClock) {
  ManualClock clock;
  ScopedClock installed(clock);
  TTimer timer;
  timer.SetEnabled(false);
  Ticks ticks;
  timer.SetOnTimer(MethodOf<&Ticks::Tick>(&ticks));
  TScript script(
      "var Interval: integer; Enabled: boolean;\n"
      "procedure Start(T: TTimer);\n"
      "begin\n"
      "  T.Interval := 250; T.Enabled := true;\n"
      "  Interval := T.Interval; Enabled := T.Enabled;\n"
      "end;");
  ASSERT_EQ(script.Run("Start", {Obj(&timer)}), "");
  EXPECT_EQ(script.Int("Interval"), 250);
  EXPECT_EQ(script.Int("Enabled"), 1);
  clock.Advance(249);
  TTimer::RunDueTimers();
  EXPECT_EQ(ticks.Count, 0);
  clock.Advance(1);
  TTimer::RunDueTimers();
  EXPECT_EQ(ticks.Count, 1);
}

TEST(GUINamespaceComponents, AReportPanelsTextIsThePrintableTextOfItsPage) {
  EnsureApplication();
  TReportPanel panel;
  TScript script("var S: string; procedure Read(P: TReportPanel); begin S := P.Text; end;");
  ASSERT_EQ(script.Run("Read", {Obj(&panel)}), "");
  EXPECT_EQ(script.Str("S"), "") << "no page";

  TOutBuffer page(40, 2);
  page.PutText(0, 0, "Total 5.00");
  page.PutText(2, 1, "Thank you");
  panel.SetBuffer(&page);
  ASSERT_EQ(script.Run("Read", {Obj(&panel)}), "");
  EXPECT_EQ(script.Str("S"), "Total 5.00\r\n  Thank you\r\n");
  panel.SetBuffer(nullptr);
}

TEST(GUINamespaceComponents, AWebWindowLoadsTheAddressThroughItsPlugin) {
  EnsureApplication();
  const auto savedFolders = LibraryFolders();
  const std::string savedPlugins = BrowserPluginFolder();
  SetLibraryFolders({STUB_BROWSER_FOLDER});
  BrowserPluginFolder() = STUB_BROWSER_FOLDER;
  {
    TWebBrowserWindow window;
    window.SetBounds(0, 0, 120, 80);
    window.Loaded();
    ASSERT_GE(window.Handle(), 0) << "the stub plug-in did not load";
    void* module = dlopen(window.LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto count = reinterpret_cast<int (*)()>(dlsym(module, "StubMessageCount"));
    auto message = reinterpret_cast<int (*)(int, char*, int)>(dlsym(module, "StubMessage"));
    auto clear = reinterpret_cast<void (*)()>(dlsym(module, "StubClear"));
    dlclose(module);
    ASSERT_TRUE(count && message && clear);
    clear();

    TScript script("procedure Go(W: TWebBrowserWindow); begin W.load('http://127.0.0.1/menu?a=1&b=2'); end;");
    ASSERT_EQ(script.Run("Go", {Obj(&window)}), "");
    std::vector<std::string> sent;
    char buffer[2048];
    for (int i = 0; i < count(); ++i) {
      message(i, buffer, sizeof buffer);
      sent.emplace_back(buffer);
    }
    EXPECT_EQ(sent, std::vector<std::string>{std::to_string(window.Handle()) + ":" +
                                             LoadURLMessage("http://127.0.0.1/menu?a=1&b=2")});
  }
  SetLibraryFolders(savedFolders);
  BrowserPluginFolder() = savedPlugins;
}

}  // namespace
}  // namespace vq::test
