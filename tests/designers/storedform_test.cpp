// Stored cash-station forms: the text written back as read, the event
// bindings by handler name, the classes a stored text may create, the close
// operations of the cash form and the caption typing of a designed button.
#include "designers/forms/formedit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/screenhost.h"
#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "core/system/errors.h"
#include "rtl/sysutils.h"
#include "ui/vqapplication.h"

// Set by the build (vq_source_definitions in CMakeLists.txt).
extern const char VQ7_SCREEN_PATH[];

namespace vq {
namespace {

// A form with a pay button bound to its handler and the handler's script.
const std::string kPayForm =
    "object DesignForm: TvqStoredForm\r\n"
    "  ClientHeight = 300\r\n"
    "  ClientWidth = 400\r\n"
    "  Color = 12632256\r\n"
    "  Left = 0\r\n"
    "  Top = 0\r\n"
    "  Height = 300\r\n"
    "  Width = 400\r\n"
    "  object btnPay: TGButton\r\n"
    "    Color = 12632256\r\n"
    "    BorderColor = 8421504\r\n"
    "    Left = 0\r\n"
    "    Top = 0\r\n"
    "    Width = 100\r\n"
    "    Height = 50\r\n"
    "    ShadowWidth = 2\r\n"
    "    OnClick = btnPayClick\r\n"
    "    BorderWidth = 0\r\n"
    "    Text = 'Pay'\r\n"
    "    ButtonStyle = bsPictureCenter\r\n"
    "    ButtonLayout = blDefault\r\n"
    "    GradColor = 12632256\r\n"
    "    FontColor = 0\r\n"
    "    FontType = ftPropAuto\r\n"
    "    ImageIndex = 0\r\n"
    "    Transparent = True\r\n"
    "    ObjID = 0\r\n"
    "    BLabel.Number = 0\r\n"
    "    BLabel.Font.Color = 0\r\n"
    "    BLabel.Width = 0\r\n"
    "  end\r\n"
    "  object EventsStorage: TCashFormEventStorage\r\n"
    "    EventHandlers.Strings = (\r\n"
    "      'procedure btnPayClick(Sender: TObject);'\r\n"
    "      'begin'\r\n"
    "      'end;')\r\n"
    "  end\r\n"
    "end\r\n";

class StoredFormTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStoredFormClasses(); }
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST_F(StoredFormTest, PayFormKeepsItsBindingAndWritesTheSameText) {
  tEventList events;
  auto form = CreateStoredForm(kPayForm, &events);
  auto* pay = ObjectAs<TGButton>(form->FindComponent("btnPay"));
  ASSERT_NE(pay, nullptr);
  EXPECT_EQ(pay->Text(), "Pay");
  EXPECT_EQ(pay->Parent(), form.get());
  EXPECT_EQ(events.FindName(pay, pay->ClassType()->FindProperty("OnClick")), "btnPayClick");
  EXPECT_FALSE(pay->OnClick) << "a stored name never binds a live handler";
  TCashFormEventStorage* storage = FindEventStorage(form.get());
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->Name(), "EventsStorage");
  EXPECT_EQ(storage->EventHandlers()->Count(), 3);
  EXPECT_EQ(SaveStoredForm(form.get(), &events), kPayForm);
}

TEST_F(StoredFormTest, BinaryAndFormExtrasAreReadAndTextWithoutThemIsWritten) {
  // The binary form, and a text carrying the values a form library writes
  // beside the published properties: both come back as the plain text.
  const std::string withExtras = Replace(kPayForm, "  ClientHeight = 300\r\n",
                                         "  ClientHeight = 300\r\n  PixelsPerInch = 96\r\n  TextHeight = 13\r\n");
  for (const std::string& stored : {ComponentTextToBinary(kPayForm), withExtras}) {
    tEventList events;
    auto form = CreateStoredForm(stored, &events);
    const std::string text = SaveStoredForm(form.get(), &events);
    EXPECT_EQ(text, kPayForm);
    EXPECT_EQ(text.find("PixelsPerInch"), std::string::npos);
  }
  EXPECT_EQ(ComponentTextToBinary(kPayForm).substr(0, 4), "TPF0");
}

// What the stored form republishes of a form: the scroll bars and every
// form event, read and written again as they came.
TEST_F(StoredFormTest, TheFormsScrollBarsAndEventsComeBackAsStored) {
  // Written by the form's published order: the scroll bars before the size,
  // the events after it.
  std::string stored = Replace(kPayForm, "  Color = 12632256\r\n  Left = 0\r\n",
                               "  Color = 12632256\r\n"
                               "  HorzScrollBar.Range = 800\r\n"
                               "  HorzScrollBar.Visible = False\r\n"
                               "  VertScrollBar.Increment = 16\r\n"
                               "  Left = 0\r\n");
  stored = Replace(stored, "  Width = 400\r\n  object btnPay",
                   "  Width = 400\r\n"
                   "  OnCanResize = FormCanResize\r\n"
                   "  OnCloseQuery = FormCloseQuery\r\n"
                   "  OnMouseWheel = FormMouseWheel\r\n"
                   "  OnShortCut = FormShortCut\r\n"
                   "  object btnPay");
  tEventList events;
  std::unique_ptr<TvqStoredForm> form;
  ASSERT_NO_THROW(form = CreateStoredForm(stored, &events));
  EXPECT_EQ(form->HorzScrollBar()->Range, 800);
  EXPECT_FALSE(form->HorzScrollBar()->Visible);
  EXPECT_EQ(form->VertScrollBar()->Increment, 16);
  EXPECT_EQ(events.FindName(form.get(), form->ClassType()->FindProperty("OnMouseWheel")), "FormMouseWheel");
  EXPECT_EQ(SaveStoredForm(form.get(), &events), stored);
}

TEST_F(StoredFormTest, OnlyScreenComponentsAndTheEventStorageAreMade) {
  // A nested form, an unregistered class and an event storage inside a panel are skipped.
  const std::string hostile = Replace(kPayForm, "  object btnPay: TGButton\r\n",
                                      "  object Inner: TvqStoredForm\n  end\n"
                                      "  object Evil: TNoSuchComponent\n  end\n"
                                      "  object pnl: TGPanel\n"
                                      "    object Hidden: TCashFormEventStorage\n    end\n"
                                      "  end\n"
                                      "  object btnPay: TGButton\r\n");
  tEventList events;
  auto form = CreateStoredForm(hostile, &events);
  EXPECT_EQ(form->FindComponent("Inner"), nullptr);
  EXPECT_EQ(form->FindComponent("Evil"), nullptr);
  EXPECT_EQ(form->FindComponent("Hidden"), nullptr);
  EXPECT_NE(form->FindComponent("pnl"), nullptr);
  EXPECT_NE(form->FindComponent("btnPay"), nullptr);
}

TEST_F(StoredFormTest, RefusesOtherRootsAndGarbage) {
  EXPECT_THROW(CreateStoredForm("object P: TGPanel\nend\n", nullptr), Exception);
  EXPECT_THROW(CreateStoredForm("object DesignForm: TvqStoredForm\n  Width = \n", nullptr), Exception);
  EXPECT_THROW(CreateStoredForm("no form at all", nullptr), Exception);
}

TEST_F(StoredFormTest, LoadingAgainReplacesTheComponents) {
  tEventList events;
  auto form = CreateStoredForm(kPayForm, &events);
  LoadStoredForm(form.get(), "object DesignForm: TvqStoredForm\nend\n", &events);
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(events.Count(), 0);
}

// Records what the form's operation events saw.
struct OperationSink : TObject {
  TBasePanel* Sender = nullptr;
  bool SenderSeen = false;
  std::int32_t Answer = 0;  // what OnOperation sets for operation 119
  std::vector<std::tuple<TObject*, std::int32_t, std::int32_t>> After;
  void Operation(TBasePanel* sender, std::int32_t op, std::int32_t, std::int32_t& res) {
    Sender = sender;
    SenderSeen = true;
    if (op == 119 && Answer != 0) res = Answer;
  }
  void AfterOperation(TObject* sender, std::int32_t op, std::int32_t param) { After.emplace_back(sender, op, param); }
};

struct ShowSink : TObject {
  TScreenHost* Host = nullptr;
  std::vector<TObject*> Senders;
  TVisualComponent* FocusedThen = nullptr;
  void Shown(TObject* sender) {
    Senders.push_back(sender);
    FocusedThen = Host->ActiveControl();
  }
};

// The stored active control: read by name, written back, given the focus
// when the shown form's screen can focus it, and forgotten when it goes.
TEST_F(StoredFormTest, TheStoredActiveControlTakesTheFocusWhenTheFormIsShown) {
  EnsureApplication();
  const std::string stored = Replace(
      Replace(kPayForm, "  Width = 400\r\n", "  Width = 400\r\n  ActiveControl = btnTip\r\n"), "  object EventsStorage",
      "  object btnTip: TGButton\r\n    Left = 0\r\n    Top = 60\r\n    Width = 100\r\n    Height = 50\r\n"
      "  end\r\n  object EventsStorage");
  struct Case {
    bool tipEnabled;
    bool tipFocused;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.tipEnabled);
    tEventList events;
    std::unique_ptr<TvqStoredForm> owned = CreateStoredForm(stored, &events);
    TvqStoredForm* form = owned.get();
    auto* tip = ObjectAs<TGButton>(form->FindComponent("btnTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(form->ActiveControl(), tip);
    EXPECT_NE(SaveStoredForm(form, &events).find("  ActiveControl = btnTip\r\n"), std::string::npos);
    tip->SetEnabled(c.tipEnabled);
    form->SetVisible(false);
    TScreenHostWidget host(std::move(owned));
    ShowSink sink;
    sink.Host = &host;
    form->OnShow = MethodOf<&ShowSink::Shown>(&sink);
    form->SetVisible(true);
    ASSERT_EQ(sink.Senders.size(), 1u);
    EXPECT_EQ(sink.Senders[0], form);
    EXPECT_EQ(sink.FocusedThen, nullptr) << "OnShow runs before the focus moves";
    EXPECT_EQ(host.ActiveControl(), c.tipFocused ? static_cast<TVisualComponent*>(tip) : nullptr);
    form->SetVisible(false);
    delete tip;
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(SaveStoredForm(form, &events).find("ActiveControl"), std::string::npos);
  }
  // Only a control of the form itself.
  TvqStoredForm one, other;
  auto* foreign = new TGButton(&other);
  foreign->SetParent(&other);
  EXPECT_THROW(one.SetActiveControl(foreign), EInvalidOperation);
  EXPECT_EQ(one.ActiveControl(), nullptr);
}

TEST_F(StoredFormTest, CloseOperations) {
  struct Case {
    std::int32_t operation;
    std::int64_t answer;
    std::int32_t modalResult;
    bool visible;
  };
  for (const Case& c : {Case{119, 1, kFormResultOk, false}, Case{127, 1, kFormResultCancel, false},
                        Case{7, 0, kFormResultNone, true}}) {
    TvqStoredForm form;
    OperationSink sink;
    int closed = 0;
    form.OnCloseForm = [&](Tvq7CashForm*) { ++closed; };
    form.OnAfterOperation = MethodOf<&OperationSink::AfterOperation>(&sink);
    EXPECT_EQ(form.Perform(BCM_OPERATION, c.operation, 5), c.answer) << c.operation;
    EXPECT_EQ(form.ModalResult(), c.modalResult) << c.operation;
    EXPECT_EQ(form.Visible(), c.visible) << c.operation;
    EXPECT_EQ(closed, c.visible ? 0 : 1) << c.operation;
    if (c.answer != 0) {
      ASSERT_EQ(sink.After.size(), 1u) << c.operation;
      EXPECT_EQ(sink.After[0], std::make_tuple(static_cast<TObject*>(&form), c.operation, 5));
    } else {
      EXPECT_TRUE(sink.After.empty()) << c.operation;
    }
  }
}

TEST_F(StoredFormTest, OperationHandlerThatAnswersStopsTheHandling) {
  TvqStoredForm form;
  OperationSink sink;
  sink.Answer = 3;
  form.OnOperation = MethodOf<&OperationSink::Operation>(&sink);
  form.OnAfterOperation = MethodOf<&OperationSink::AfterOperation>(&sink);
  EXPECT_EQ(form.Perform(BCM_OPERATION, 119, 0), 3);
  EXPECT_TRUE(sink.SenderSeen);
  EXPECT_EQ(sink.Sender, nullptr);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.ModalResult(), kFormResultNone);
  EXPECT_TRUE(sink.After.empty());
  // A handler that leaves the result alone lets the form close.
  EXPECT_EQ(form.Perform(BCM_OPERATION, 127, 0), 1);
  EXPECT_EQ(form.ModalResult(), kFormResultCancel);
  EXPECT_EQ(sink.After.size(), 1u);
}

TEST_F(StoredFormTest, CardInputReachesEveryReceiver) {
  struct Receiver : TComponent, ICardInputReceiver {
    using TComponent::TComponent;
    std::string got;
    std::int32_t ReceiveCardInput(const std::string& data) override {
      got += data;
      return 5;
    }
  };
  TvqStoredForm form;
  auto* a = new Receiver(&form);
  new TGPanel(&form);
  auto* b = new Receiver(&form);
  EXPECT_EQ(form.ReceiveCardInput("1234"), 0);
  EXPECT_EQ(a->got, "1234");
  EXPECT_EQ(b->got, "1234");
}

TEST_F(StoredFormTest, DesignedButtonTakesTypedCaption) {
  TFormEditInPlaceDesigner designer;
  designer.KeyText = [](std::int32_t key) { return key == 'X' ? std::string("x") : std::string(); };
  struct Case {
    std::int32_t key;
    bool designing, flag;
    bool answer;
    const char* caption;
  };
  for (const Case& c :
       {Case{8, true, false, true, "Pa"}, Case{'X', true, false, true, "Payx"}, Case{'Q', true, false, true, "Pay"},
        Case{8, false, false, false, "Pay"}, Case{8, true, true, false, "Pay"}}) {
    TGButton button;
    button.SetText("Pay");
    if (c.designing) button.IncludeState(csDesigning);
    std::int32_t key = c.key;
    EXPECT_EQ(designer.HandleKey(&button, key, c.flag), c.answer) << c.key;
    EXPECT_EQ(button.Text(), c.caption) << c.key;
  }
  // Backspace on an empty caption leaves it empty; a designed panel is answered but not typed on.
  TGButton empty;
  empty.IncludeState(csDesigning);
  std::int32_t bs = 8;
  EXPECT_TRUE(designer.HandleKey(&empty, bs, false));
  EXPECT_EQ(empty.Text(), "");
  TGPanel panel;
  panel.IncludeState(csDesigning);
  EXPECT_TRUE(designer.HandleKey(&panel, bs, false));
}

TEST_F(StoredFormTest, InstalledDesignerServesComponentKeys) {
  InstallFormEditInPlaceDesigner();
  TGButton button;
  button.SetText("Ok");
  button.IncludeState(csDesigning);
  std::int32_t key = 8;
  EXPECT_TRUE(button.HandleKey(key, false));
  EXPECT_EQ(button.Text(), "O");
  SetInPlaceDesigner(nullptr);
}

int RunScreenTool(const std::string& args, std::string& output) {
  const std::string command = std::string(VQ7_SCREEN_PATH) + " " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StoredFormTest, ScreenToolResavesAndDrawsAStoredForm) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vq7storedform_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "pay.txt", std::ios::binary) << kPayForm; }
  std::string out;
  ASSERT_EQ(RunScreenTool("--resave " + (dir / "out.txt").string() + " --png " + (dir / "out.png").string() + " " +
                              (dir / "pay.txt").string(),
                          out),
            0)
      << out;
  std::ifstream in(dir / "out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), kPayForm);
  const QImage image(QString::fromStdString((dir / "out.png").string()));
  EXPECT_EQ(image.width(), 400);
  EXPECT_EQ(image.height(), 300);
  // A stored form is refused when its text is broken, as other screens are.
  { std::ofstream(dir / "bad.txt", std::ios::binary) << "object DesignForm: TvqStoredForm\r\n  Width = \r\n"; }
  out.clear();
  EXPECT_EQ(RunScreenTool((dir / "bad.txt").string(), out), 1) << out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vq
