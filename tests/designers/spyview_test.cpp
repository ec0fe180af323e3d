// The remote view of a station's screen: its packets and key codes as
// tables, the ports and snapshot names, and the window on loopback with the
// test as the cash station (an encoder of the stream, the input port) and as
// the reference server answering the start and stop calls; lastly the real
// reference server's refusal.
#include "designers/remoteview/spyform.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/values/varrecut.h"
#include "designers/remoteview/localaddr.h"
#include "domain/collection_fixture.h"
#include "domain/halls/resolutions.h"
#include "domain/model/itemsof.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "inspector/settings/inspsettingsview.h"
#include "kernel/net_support.h"
#include "kernel/netkernel.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refeditview.h"
#include "refs/server/serverfuncs.h"
#include "rtl/scopeguard.h"
#include "spybytes.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq {
namespace {

namespace fs = std::filesystem;

TEST(SpyInput, PacketsCarryTheirFieldsLittleEndian) {
  const struct {
    const char* name;
    std::string packet;
    std::string expected;
  } cases[] = {
      {"press", SpyMousePacket({5, 3}, true), "GSpy" + Bytes({1, 0}) + Point(5, 3) + Bytes({2})},
      // Coordinates beyond the packed range are clamped to it.
      {"release far out", SpyMousePacket({-3000, 2100}, false),
       "GSpy" + Bytes({1, 0}) + Point(-2048, 2048) + Bytes({3})},
      {"key", SpyKeyPacket(0x41, 0x401E0001), "GSpy" + Bytes({2, 0, 0, 0x41, 0, 0, 0, 0x01, 0x00, 0x1E, 0x40})},
      {"reset", SpyResetPacket(), "GSpy" + Bytes({6, 2}) + std::string(255, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(c.packet, c.expected) << c.name;
  EXPECT_EQ(SpyMousePacket({0, 0}, true).size(), 10u);
  EXPECT_EQ(SpyKeyPacket(0, 0).size(), 15u);
  EXPECT_EQ(SpyResetPacket().size(), 261u);
}

TEST(SpyInput, QtKeysBecomeTheStationsCodesAndKeystrokeFlags) {
  constexpr uint32_t kExtended = 1u << 24, kAlt = 1u << 29, kRepeat = 1u << 30;
  const struct {
    int key;
    bool keypad, alt, repeat;
    uint32_t code, flags;
  } cases[] = {
      {Qt::Key_A, false, false, false, 0x41, 0x001E0001},
      {Qt::Key_A, false, false, true, 0x41, 0x001E0001 | kRepeat},
      {Qt::Key_Q, false, true, false, 0x51, 0x00100001 | kAlt},
      {Qt::Key_0, false, false, false, 0x30, 0x000B0001},
      {Qt::Key_5, true, false, false, 0x65, 0x004C0001},
      {Qt::Key_F12, false, false, false, 0x7B, 0x00580001},
      {Qt::Key_Left, false, false, false, 0x25, 0x004B0001 | kExtended},
      {Qt::Key_Delete, false, false, false, 0x2E, 0x00530001 | kExtended},
      {Qt::Key_Return, false, false, false, 0x0D, 0x001C0001},
      {Qt::Key_Colon, false, false, false, 0xBA, 0x00270001},  // shifted ";"
      {Qt::Key_Slash, true, false, false, 0x6F, 0x00350001 | kExtended},
      {Qt::Key_Exclam, false, false, false, '1', 0x00020001},
  };
  for (const auto& c : cases) {
    const uint32_t code = SpyVirtualKey(c.key, c.keypad);
    EXPECT_EQ(code, c.code) << std::hex << c.key;
    const uint32_t flags = SpyKeystrokeFlags(code, c.alt, c.repeat);
    EXPECT_EQ(flags, c.flags) << std::hex << c.key;
    EXPECT_EQ(flags >> 31, 0u) << "a press, never a release";
  }
  EXPECT_EQ(SpyVirtualKey(Qt::Key_VolumeUp, false), 0u);
}

TEST(SpyLocalAddresses, EveryInterfacesIPv4AddressInPlaceOfTheListsContent) {
  std::vector<std::string> list{"left over"};
  ASSERT_TRUE(ListLocalAddresses(list));
  EXPECT_NE(std::find(list.begin(), list.end(), "127.0.0.1"), list.end());
  for (const std::string& a : list)
    EXPECT_EQ(QHostAddress(QString::fromStdString(a)).protocol(), QHostAddress::IPv4Protocol) << a;
}

TEST(SpyMonitorFit, AScreenLargerThanTheWorkAreaScrolls) {
  const struct {
    int32_t side, frame, chrome, work;
    TMonitorFit across, down;
  } cases[] = {
      {640, 2, 60, 1000, {644, false}, {704, false}},
      {1024, 2, 60, 800, {790, true}, {800, true}},
      // Exactly the work area's size does not fit.
      {996, 2, 0, 1000, {990, true}, {1000, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitMonitorWidth(c.side, c.frame, c.work), c.across) << c.side;
    EXPECT_EQ(FitMonitorHeight(c.side, c.frame, c.chrome, c.work), c.down) << c.side;
  }
}

TEST(SpySnapshots, TheNextFreeNumberAfterTheFilesThere) {
  test::TTempFolder folder("spyshots");
  const std::string base = folder.Path() + "/";
  for (const char* name :
       {"BAR100000000.BMP", "BAR100000001.BMP", "BAR100000002.BMP", "BAR100000004.BMP", "OTHER00000003.BMP"})
    std::ofstream(base + name) << "x";
  int32_t counter = -1;
  EXPECT_EQ(NextSnapshotName(base, "BAR1", counter), base + "BAR100000003.BMP");
  EXPECT_EQ(counter, 3);
  std::ofstream(base + "BAR100000003.BMP") << "x";
  EXPECT_EQ(NextSnapshotName(base, "BAR1", counter), base + "BAR100000005.BMP");
}

// A UDP port nobody holds at the moment it is asked for.
uint16_t FreeUdpPort() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

// The test's cash station: streams from the socket it takes input on.
struct TStreamStation {
  TStreamStation() { stream.bind(QHostAddress::LocalHost, 0); }
  void Send(int number, const std::string& frames, uint16_t port) {
    const std::string d = std::string("GSpy") + char(2) + char(number & 0xFF) + char(number >> 8) + frames;
    stream.writeDatagram(d.data(), qint64(d.size()), QHostAddress::LocalHost, port);
  }
  struct TReceived {
    std::string Bytes;
    QHostAddress From;
    uint16_t Port = 0;
  };
  static std::vector<TReceived> Drain(QUdpSocket& socket) {
    std::vector<TReceived> all;
    while (socket.hasPendingDatagrams()) {
      TReceived r;
      r.Bytes.resize(size_t(socket.pendingDatagramSize()));
      quint16 port = 0;
      socket.readDatagram(r.Bytes.data(), qint64(r.Bytes.size()), &r.From, &port);
      r.Port = port;
      all.push_back(std::move(r));
    }
    return all;
  }
  QUdpSocket stream;
  QUdpSocket& input = stream;
};

constexpr int32_t kResolution = 5;

// The start and stop calls the test's server received, as text.
std::mutex gCallsLock;
std::vector<std::string> gCalls;

// Stations of collection 71 over resolution 5 (400 x 300): 1 "Bar" with the
// module's ports, 2 without the module, 3 with it under number 1 only, 4 with
// it and no parameters; 4 alone is not active.
class SpyView : public uitest::GuiFixture {
 protected:
  SpyView() {
    {
      std::lock_guard<std::mutex> hold(gCallsLock);
      gCalls.clear();
    }
    StartBaseReferenceManager(false, "MAN1");
    auto* resolutions = test::RegisterLoaded<TDisplayResolutions>(kDisplayResolutionsRefNo, "RESOLUTIONS");
    resolution_ = static_cast<TDisplayResolution*>(resolutions->CreateItem(kResolution));
    resolution_->FWidth = 400;
    resolution_->FHeight = 300;
    auto* stations = test::RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
    const char* names[] = {"Bar", "Kitchen", "Hall", "Terrace"};
    for (int32_t ident = 1; ident <= 4; ++ident) {
      auto* s = static_cast<TCashStation*>(stations->CreateItem(ident));
      s->SetName(dynstr040(names[ident - 1]));
      s->FNetName = "BAR" + std::to_string(ident);
      s->FResolution = TLinkToDisplayResolution(kResolution);
      if (ident != 4) s->FStatus = rsActive;
    }
    receivePort_ = FreeUdpPort();
    sourcePort_ = FreeUdpPort();
    TCashConfig* bar = Station(1)->ConfigList->Add("DevUdeRu.DLL", 0, 0);
    bar->FModClass = kSpyModuleClass;
    bar->GetParams()->Obtain(1)->FValInt = station_.input.localPort();
    bar->GetParams()->Obtain(3)->FValInt = receivePort_;
    bar->GetParams()->Obtain(4)->FValInt = sourcePort_;
    Station(3)->ConfigList->Add(kSpyModuleFile, 0, 1)->GetParams()->Obtain(1)->FValInt = 7000;
    Station(4)->ConfigList->Add(kSpyModuleFile, 0, 0);
    setup_.DataFolder = folder_.Path();
    // The test's station streams from the loopback address; the others have none.
    setup_.ResolveStation = [](const std::string& netName) {
      return netName == "BAR1" ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{};
    };
  }
  ~SpyView() override {
    if (a_) test::StopStationPair(*a_, *b_);
    StopBaseReferenceManager();
  }
  TCashStation* Station(int32_t ident) { return RefItemOf<TCashStation>(kStationsRefNo, ident); }

  // The test answers the start and stop calls in place of the reference server.
  void ServeSpyRequests() {
    // Registered for the process: it records into the file's list, never the fixture.
    RegisterOwnServerFunction(kRPCRefSrvRequestCashSpy, [](const TArrayOfConst& args, TArrayOfConst&) {
      std::string call = std::to_string(GetConstArgInt(args, 0, -1));
      if (args.size() > 1) call += " " + GetConstArgStr(args, 1, "");
      std::lock_guard<std::mutex> hold(gCallsLock);
      gCalls.push_back(call);
    });
    test::StartStationPair(a_, b_);
    setup_.ServerName = "B";
  }
  // The calls once count are there, or after a few seconds. The server's
  // handler runs as a task: the baton goes to it while waiting.
  static std::vector<std::string> CallsWhenThere(size_t count) {
    QElapsedTimer guard;
    guard.start();
    while (Calls().size() < count && guard.elapsed() < 5000) {
      TBatonRelease release;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Calls();
  }
  static std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(gCallsLock);
    return gCalls;
  }
  // Runs the loop until socket holds count datagrams, at most a few seconds.
  std::vector<TStreamStation::TReceived> Receive(QUdpSocket& socket, size_t count) {
    std::vector<TStreamStation::TReceived> all;
    QElapsedTimer guard;
    guard.start();
    while (all.size() < count && guard.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      socket.waitForReadyRead(10);
      for (auto& r : TStreamStation::Drain(socket)) all.push_back(std::move(r));
    }
    return all;
  }
  std::vector<std::string> Texts(const std::vector<TStreamStation::TReceived>& received) {
    std::vector<std::string> texts;
    for (const auto& r : received) texts.push_back(r.Bytes);
    return texts;
  }

  test::TTempFolder folder_{"spyview"};
  test::TScriptedContext context_;
  TDisplayResolution* resolution_ = nullptr;
  TStreamStation station_;
  uint16_t receivePort_ = 0;
  uint16_t sourcePort_ = 0;
  TSpyViewSetup setup_;
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(SpyView, PortsComeFromTheModuleNumberZeroElseStayAsTheyWere) {
  TSpyViewModel model(setup_, ProgramServerCalls());
  EXPECT_EQ(model.Status(), "Please, select IP address to listen on");
  const struct {
    int32_t station;
    TSpyPorts ports;
  } steps[] = {
      {2, {0, 0, 0}},           // a fresh view without the module
      {4, {6000, 6001, 5000}},  // the module without parameters
      {3, {6000, 6001, 5000}},  // only under number 1: kept
      {1, {receivePort_, sourcePort_, station_.input.localPort()}},
      {2, {receivePort_, sourcePort_, station_.input.localPort()}},
  };
  for (const auto& s : steps) {
    model.SelectStation(s.station);
    EXPECT_EQ(model.Ports(), s.ports) << s.station;
  }
  EXPECT_EQ(model.Caption(), "Cash Monitor: cash station 'Kitchen'");
  EXPECT_EQ(model.ScreenWidth(), 400);
  EXPECT_EQ(model.ScreenHeight(), 300);
  EXPECT_THROW(model.SelectStation(99), Exception);
  EXPECT_EQ(model.StationIdent(), 2);
}

// The whole way on loopback: the start call, a recorded screen, input before
// and after the first datagram, a held key, the reset, a snapshot and the stop.
TEST_F(SpyView, TheStationsScreenIsShownAndInputGoesBackToIt) {
  ServeSpyRequests();
  TfmSpyForm form(setup_);
  form.SetLocalAddresses({"127.0.0.1", "127.0.0.2"});
  form.SelectStation(1);
  EXPECT_EQ(form.windowTitle(), "Cash Monitor: cash station 'Bar'");
  EXPECT_EQ(form.StationCombo()->currentText(), "Bar");
  EXPECT_EQ(form.StationCombo()->count(), 3) << "only the usable stations";
  EXPECT_FALSE(form.Model().Spying()) << "two addresses: the manager chooses";
  EXPECT_TRUE(form.StartAction()->isEnabled());
  EXPECT_FALSE(form.ShotAction()->isEnabled());
  EXPECT_TRUE(Calls().empty());

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.StartAction()->trigger();
  ASSERT_TRUE(form.Model().Spying()) << context_.Dialogs.MessageTexts().size();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"1 127.0.0.1"}));
  EXPECT_EQ(form.StatusText(), "Listening Cash Station 'Bar' on 127.0.0.1");
  EXPECT_FALSE(form.StationCombo()->isEnabled());
  EXPECT_FALSE(form.AddressCombo()->isEnabled());
  EXPECT_FALSE(form.StartAction()->isEnabled());
  EXPECT_TRUE(form.ShotAction()->isEnabled());

  // Before the first datagram there is nobody to send input to.
  QTest::mouseClick(form.Monitor(), Qt::LeftButton, {}, QPoint(7, 9));
  EXPECT_FALSE(form.Model().InputActive());

  // Whoever sends first from another address, or from another port of the
  // station's own address, is neither shown nor answered.
  QUdpSocket stranger, neighbour;
  ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.3"), 0));
  ASSERT_TRUE(neighbour.bind(QHostAddress::LocalHost, 0));
  const std::string foreign = "GSpy" + Bytes({2, 9, 0}) + SpyFrame(scPalette, Bytes({9, 255, 255, 255}));
  stranger.writeDatagram(foreign.data(), qint64(foreign.size()), QHostAddress::LocalHost, receivePort_);
  neighbour.writeDatagram(foreign.data(), qint64(foreign.size()), QHostAddress::LocalHost, receivePort_);
  QElapsedTimer heard;
  heard.start();
  while (form.Model().Receiver().Strangers() < 2 && heard.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_EQ(form.Model().Receiver().Strangers(), 2);
  EXPECT_EQ(form.Model().Decoder().PaletteEntry(9), 0u);
  EXPECT_FALSE(form.Model().InputActive());

  // The station's screen: blue with a red block and a green one.
  const std::string frames = SpyFrame(scPalette, Bytes({1, 0, 0, 255})) + SpyFrame(scPalette, Bytes({2, 255, 0, 0})) +
                             SpyFrame(scPalette, Bytes({3, 0, 255, 0})) +
                             SpyFrame(scFill, Point(0, 0) + Point(400, 300) + Bytes({1, 1, 0})) +
                             SpyFrame(scFill, Point(10, 10) + Point(50, 40) + Bytes({2, 2, 0})) +
                             SpyFrame(scFill, Point(100, 60) + Point(150, 110) + Bytes({3, 3, 0})) +
                             SpyFrame(scInvalidate, std::string(13, '\0'));
  station_.Send(0x0102, frames, receivePort_);
  const auto acks = Receive(station_.stream, 1);
  ASSERT_EQ(Texts(acks), (std::vector<std::string>{"GSpy" + Bytes({0x81, 0x02, 0x01})}));
  const QImage& picture = form.Model().Picture();
  const struct {
    int x, y;
    QRgb colour;
  } points[] = {{0, 0, 0x0000FF},   {20, 20, 0xFF0000},  {49, 39, 0xFF0000},
                {50, 40, 0x0000FF}, {120, 80, 0x00FF00}, {399, 299, 0x0000FF}};
  for (const auto& p : points) EXPECT_EQ(picture.pixel(p.x, p.y) & 0xFFFFFF, p.colour) << p.x << "," << p.y;
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Monitor()->grab().toImage().pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmSpyForm"));

  // Now a click goes to the station's input port from the input source port.
  ASSERT_TRUE(form.Model().InputActive());
  QTest::mouseClick(form.Monitor(), Qt::LeftButton, {}, QPoint(30, 25));
  QTest::mouseClick(form.Monitor(), Qt::RightButton, {}, QPoint(30, 25));
  const auto clicks = Receive(station_.input, 2);
  ASSERT_EQ(Texts(clicks), (std::vector<std::string>{SpyMousePacket({30, 25}, true), SpyMousePacket({30, 25}, false)}));
  EXPECT_EQ(clicks[0].From, QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(clicks[0].Port, sourcePort_);

  // A held key: the press and its repeat, never the release; nothing without
  // the monitor's focus.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Monitor()->setFocus();
  ASSERT_TRUE(form.Monitor()->hasFocus());
  for (bool repeat : {false, true}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", repeat);
    QApplication::sendEvent(form.Monitor(), &press);
  }
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(form.Monitor(), &release);
  form.Monitor()->clearFocus();
  QKeyEvent unfocused(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QApplication::sendEvent(form.Monitor(), &unfocused);
  form.ResetAction()->trigger();
  EXPECT_EQ(
      Texts(Receive(station_.input, 3)),
      (std::vector<std::string>{SpyKeyPacket(0x41, 0x001E0001), SpyKeyPacket(0x41, 0x401E0001), SpyResetPacket()}));

  // Snapshots go on after the station's files there.
  for (int n = 0; n < 3; ++n) std::ofstream(folder_.Path() + "/CashShot/BAR10000000" + std::to_string(n) + ".BMP");
  form.ShotAction()->trigger();
  const QImage shot(QString::fromStdString(folder_.Path() + "/CashShot/BAR100000003.BMP"), "BMP");
  ASSERT_FALSE(shot.isNull()) << context_.Dialogs.MessageTexts().size();
  EXPECT_EQ(shot.size(), QSize(400, 300));
  EXPECT_EQ(shot.pixel(120, 80) & 0xFFFFFF, 0x00FF00u);

  // Closing stops the stream with the station alone.
  form.close();
  EXPECT_EQ(CallsWhenThere(2), (std::vector<std::string>{"1 127.0.0.1", "1"}));
  EXPECT_TRUE(context_.Dialogs.MessageTexts().empty());
}

TEST_F(SpyView, OneLocalAddressStartsAtOnceAndEscapeStopsLikeClosing) {
  ServeSpyRequests();
  TfmSpyForm form(setup_);
  form.SetLocalAddresses({"127.0.0.1"});
  form.SelectStation(1);
  EXPECT_TRUE(form.Model().Spying());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"1 127.0.0.1"}));
  form.show();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(CallsWhenThere(2), (std::vector<std::string>{"1 127.0.0.1", "1"}));
}

// A datagram of 5,953 11-byte shades over the whole screen: what fits the
// bound of its block is drawn, the rest is skipped with a note, and it is
// acknowledged.
TEST_F(SpyView, DrawingPastTheBoundIsSkippedWithANoteInTheStatusBar) {
  ServeSpyRequests();
  TfmSpyForm form(setup_);
  form.SetLocalAddresses({"127.0.0.1"});
  form.SelectStation(1);
  ASSERT_TRUE(form.Model().Spying());
  const std::string shade = SpyFrame(scShade, Point(0, 0) + Point(2048, 2048) + Bytes({0, 0, 0}));
  std::string shades;
  while (shades.size() + shade.size() <= 65487) shades += shade;
  ASSERT_EQ(shades.size() / shade.size(), 5953u);
  station_.Send(7, shades, receivePort_);
  EXPECT_EQ(Texts(Receive(station_.stream, 1)), std::vector<std::string>{"GSpy" + Bytes({0x81, 7, 0})});
  const TSpyReader& decoder = form.Model().Decoder();
  const int64_t drawn = decoder.WorkBound().PixelsPerBlock / (400 * 300);
  EXPECT_EQ(decoder.BlockWork().Pixels, drawn * 400 * 300);
  EXPECT_EQ(decoder.SkippedFrames(), 5953 - drawn);
  EXPECT_EQ(form.StatusText().toStdString(),
            "Cash Station 'Bar' draws more than the view takes: " + std::to_string(5953 - drawn) + " commands skipped");
}

TEST_F(SpyView, ABusyPortLeavesSpyingOffWithTheReason) {
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, receivePort_, QAbstractSocket::DontShareAddress));
  TfmSpyForm form(setup_);
  form.SetLocalAddresses({"127.0.0.1", "127.0.0.2"});
  form.SelectStation(1);
  form.StartAction()->trigger();
  EXPECT_FALSE(form.Model().Spying());
  EXPECT_TRUE(form.StartAction()->isEnabled());
  EXPECT_EQ(context_.Dialogs.MessageTexts(), (std::vector<std::string>{"Failed to bind socket"}));
}

// The station choice shows each station's class icon in its state and the
// snapshot command its toolbar picture, from the program's image lists, or
// the style's pictures when the lists have none.
TEST_F(SpyView, StationsShowTheirIconsAndTheSnapshotItsPicture) {
  const auto colourOf = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF; };
  {
    TfmSpyForm plain(setup_);
    ASSERT_EQ(plain.StationCombo()->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(plain.StationCombo()->itemIcon(i).isNull()) << i;
    EXPECT_FALSE(plain.ShotAction()->icon().isNull());
  }
  const auto solid = [](QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
  };
  std::vector<std::string> asked;
  ObjectTypeImageHook.Set([&](const std::string& name) {
    asked.push_back(name);
    return solid(0xFFC00000u);
  });
  ToolImageIndexHook.Set([](const std::string& name) { return name == "SAVE_IMAGE" ? 7 : -1; });
  ToolImageHook.Set([&](int index) { return index == 7 ? solid(0xFF0000C0u) : QImage(); });
  ScopeExit reset([] {
    ObjectTypeImageHook.Reset();
    ToolImageIndexHook.Reset();
    ToolImageHook.Reset();
  });
  TfmSpyForm form(setup_);
  EXPECT_EQ(asked, std::vector<std::string>(3, "TCashStation"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(colourOf(form.StationCombo()->itemIcon(i)), 0xC00000u) << i;
  EXPECT_EQ(colourOf(form.ShotAction()->icon()), 0x0000C0u);
}

TEST_F(SpyView, AStationWithoutAnAddressIsNotAskedToStream) {
  ServeSpyRequests();
  setup_.ResolveStation = [](const std::string&) { return std::vector<std::string>{"::1", "not an address"}; };
  TfmSpyForm form(setup_);
  form.SetLocalAddresses({"127.0.0.1", "127.0.0.2"});
  form.SelectStation(1);
  form.StartAction()->trigger();
  EXPECT_FALSE(form.Model().Spying());
  EXPECT_FALSE(form.Model().Receiver().Active());
  EXPECT_EQ(context_.Dialogs.MessageTexts(),
            (std::vector<std::string>{"The address of Cash Station 'Bar' (network name 'BAR1') is not known"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SpyView, AStationScreenLargerThanTheWorkAreaScrollsAndTheBarChoosesAnother) {
  TfmSpyForm form(setup_);
  form.SetLocalAddresses({});
  form.SelectStation(1);
  EXPECT_FALSE(form.MonitorScrolls());
  resolution_->FWidth = 4000;
  resolution_->FHeight = 3000;
  form.SelectStation(1);
  EXPECT_TRUE(form.MonitorScrolls());
  EXPECT_EQ(form.Monitor()->size(), QSize(4000, 3000));
  EXPECT_LT(form.width(), 4000);

  // Choosing another station in the bar selects it as the entry point does.
  const int kitchen = form.StationCombo()->findText("Kitchen");
  ASSERT_GE(kitchen, 0);
  emit form.StationCombo()->activated(kitchen);
  EXPECT_EQ(form.Model().StationIdent(), 2);
  EXPECT_EQ(form.windowTitle(), "Cash Monitor: cash station 'Kitchen'");
}

TEST_F(SpyView, TheHiddenCommandNeedsTheModuleAndOpensTheView) {
  RegisterRemoteViewAction([this] { return setup_; });
  TRefEditActionCommon* action = nullptr;
  for (TRefEditActionCommon* a : GetRefEditActions())
    if (a->ActionClassName() == "TSpyCashAction") action = a;
  ASSERT_NE(action, nullptr);
  // The view opens through the dialogs of the editor window the action runs in.
  TfmRefEdit window(ProgramDialogs());
  TRefEditActionInfo info;
  info.Owner = &window;
  info.Dialogs = &window.Dialogs();
  info.Items = {Station(2)};
  info.Visible = info.Enabled = true;
  action->RunUpdate(info);
  EXPECT_EQ(info.Caption, "Remote &View");
  EXPECT_FALSE(info.Visible);
  EXPECT_FALSE(info.Enabled);

  std::vector<int32_t> opened;
  context_.Dialogs.OnModal(&ShowCashSpy, [&](int32_t ident, const TSpyViewSetup& setup) {
    EXPECT_EQ(setup.DataFolder, setup_.DataFolder);
    opened.push_back(ident);
    return true;
  });
  try {
    action->RunExecute(info);
    ADD_FAILURE() << "no error without the module";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Module 'devuderu.dll' required for this functionality");
  }
  info.Items = {Station(1), Station(2)};
  action->RunExecute(info);
  EXPECT_EQ(opened, (std::vector<int32_t>{1}));
  info.Dialogs = nullptr;
  action->RunExecute(info);
  EXPECT_EQ(opened, (std::vector<int32_t>{1})) << "no dialogs, nobody to show the view to";
  ClearRefEditActions();

  // A station that cannot be selected leaves no view behind.
  EXPECT_THROW(ShowCashSpy(99, setup_), Exception);
}

// The real reference server has no station to pass the request to.
class SpyViewDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override { chain_.Stop(); }
  test::TDemoLogin chain_;
  test::TTempFolder folder_{"spydemo"};
};

TEST_F(SpyViewDemo, TheRefusalLeavesSpyingOffWithTheRequestShown) {
  TCashStation* station = RefItemOf<TCashStation>(kStationsRefNo, 1);
  ASSERT_NE(station, nullptr);
  ASSERT_FALSE(station->FNetName.empty());
  // The station's address comes from the manager's address book.
  ASSERT_NE(NetKernel(), nullptr);
  NetKernel()->SetServerAddress(station->FNetName, "127.0.0.1:5000");
  EXPECT_EQ(ResolveSpyStation(station->FNetName), std::vector<std::string>{"127.0.0.1"});
  TSpyViewModel model({folder_.Path(), test::TDemoLogin::kServer}, ProgramServerCalls());
  model.SelectStation(station->GetIdent());
  // Whatever ports the demo station names, a free one here.
  model.Receiver().SetListenPort(0);
  try {
    model.StartSpy("127.0.0.1");
    ADD_FAILURE() << "the request was not refused";
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.InnerCode, 5112);
    EXPECT_NE(e.Message().find("RPCRefSrvRequestCashSpy is not available"), std::string::npos) << e.Message();
  }
  EXPECT_FALSE(model.Spying());
  EXPECT_EQ(model.Status(), "Requesting connection to Cash Station '" + station->FName.Value() + "'");
  EXPECT_EQ(model.Receiver().StationAddresses(), std::vector<QHostAddress>{QHostAddress("127.0.0.1")});
}

}  // namespace
}  // namespace vq
