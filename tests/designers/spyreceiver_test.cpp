#include "designers/remoteview/spyreceiver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>
#include <vector>

#include "spybytes.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

// The test's station: sends datagrams from its own port and collects the
// acknowledgements that come back.
struct TTestStation {
  explicit TTestStation(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    socket.bind(address, 0);
  }
  void Send(const std::string& bytes, uint16_t port) {
    socket.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), QHostAddress::LocalHost, port);
  }
  static std::string Data(int number, const std::string& payload) {
    return std::string("GSpy") + char(kSpyKindData) + char(number & 0xFF) + char(number >> 8) + payload;
  }
  std::vector<std::string> Acks() {
    std::vector<std::string> acks;
    while (socket.hasPendingDatagrams()) {
      std::string ack(static_cast<size_t>(socket.pendingDatagramSize()), '\0');
      socket.readDatagram(ack.data(), static_cast<qint64>(ack.size()));
      acks.push_back(ack);
    }
    return acks;
  }
  QUdpSocket socket;
};

std::string Ack(int number) { return std::string("GSpy") + char(0x81) + char(number & 0xFF) + char(number >> 8); }
std::string PaletteFrame(int index, int red) { return SpyFrame(scPalette, std::string{char(index), char(red), 0, 0}); }

class SpyReceiver : public uitest::GuiFixture {
 protected:
  SpyReceiver() : decoder_(folder_.Path()), receiver_(decoder_) {
    receiver_.SetStationAddresses({QHostAddress(QHostAddress::LocalHost)});
    receiver_.SetActive(true);
    port_ = receiver_.BoundPort();
  }
  // Runs the loop until station holds count acknowledgements; a marker
  // datagram sent last makes "no acknowledgement" a definite answer.
  std::vector<std::string> AcksUntil(TTestStation& station, size_t count) {
    std::vector<std::string> acks;
    QElapsedTimer guard;
    guard.start();
    while (acks.size() < count && guard.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      station.socket.waitForReadyRead(10);
      for (std::string& a : station.Acks()) acks.push_back(std::move(a));
    }
    return acks;
  }

  test::TTempFolder folder_{"spyreceiver"};
  TSpyReader decoder_;
  TSpyUDPStreamReader receiver_;
  uint16_t port_ = 0;
};

TEST_F(SpyReceiver, AcknowledgesValidDatagramsWithTheirOwnNumbersOnly) {
  TTestStation station;
  station.Send(std::string("GSpy") + char(2) + std::string("\x01\x00", 2), port_);  // exactly 7 bytes
  station.Send(std::string("GSpy") + char(0x81) + "\x02\x00" + "x", port_);         // an acknowledgement
  station.Send(std::string("GSpz") + char(2) + "\x03\x00" + "x", port_);            // wrong magic
  // Two waiting datagrams, decoded in order: the second red wins.
  station.Send(TTestStation::Data(0x0201, PaletteFrame(1, 10)), port_);
  station.Send(TTestStation::Data(0xFFFE, PaletteFrame(1, 20)), port_);
  EXPECT_EQ(AcksUntil(station, 2), (std::vector<std::string>{Ack(0x0201), Ack(0xFFFE)}));
  EXPECT_EQ(decoder_.PaletteEntry(1), 20u << 16);
  EXPECT_EQ(receiver_.StationAddress(), QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(receiver_.StationPort(), station.socket.localPort());
}

TEST_F(SpyReceiver, AStrangerAndAFailingFrameGetNoAcknowledgement) {
  TTestStation station, stranger;
  station.Send(TTestStation::Data(1, PaletteFrame(2, 1)), port_);
  ASSERT_EQ(AcksUntil(station, 1).size(), 1u);
  stranger.Send(TTestStation::Data(2, PaletteFrame(2, 99)), port_);
  station.Send(TTestStation::Data(3, SpyFrame(scPalette, "\x02")), port_);  // short palette
  station.Send(TTestStation::Data(4, PaletteFrame(3, 7)), port_);
  EXPECT_EQ(AcksUntil(station, 1), std::vector<std::string>{Ack(4)});
  EXPECT_TRUE(stranger.Acks().empty());
  EXPECT_EQ(decoder_.PaletteEntry(2), 1u << 16);
  EXPECT_EQ(decoder_.PaletteEntry(3), 7u << 16);
}

// Whoever sends first is not the station: only the chosen station's
// address is heard, and a receiver told no address hears nobody.
TEST_F(SpyReceiver, TheChosenStationAloneIsHeardWhoeverSendsFirst) {
  const QHostAddress chosen("127.0.0.2");
  receiver_.SetStationAddresses({chosen});
  TTestStation stranger, neighbour(chosen), station(chosen);
  ASSERT_EQ(station.socket.localAddress(), chosen);
  // The station's port as the view knows it: another socket of its address is a stranger too.
  receiver_.SetStationSourcePort(station.socket.localPort());
  stranger.Send(TTestStation::Data(1, PaletteFrame(4, 66)), port_);
  neighbour.Send(TTestStation::Data(1, PaletteFrame(4, 77)), port_);
  station.Send(TTestStation::Data(2, PaletteFrame(5, 9)), port_);
  EXPECT_EQ(AcksUntil(station, 1), std::vector<std::string>{Ack(2)});
  EXPECT_TRUE(stranger.Acks().empty());
  EXPECT_TRUE(neighbour.Acks().empty());
  EXPECT_EQ(decoder_.PaletteEntry(4), 0u);
  EXPECT_EQ(decoder_.PaletteEntry(5), 9u << 16);
  EXPECT_EQ(receiver_.StationAddress(), chosen);
  EXPECT_EQ(receiver_.StationPort(), station.socket.localPort());
  EXPECT_EQ(receiver_.Strangers(), 2);

  TSpyReader other(folder_.Path());
  TSpyUDPStreamReader deaf(other);
  deaf.SetActive(true);
  station.Send(TTestStation::Data(3, PaletteFrame(5, 1)), deaf.BoundPort());
  QElapsedTimer guard;
  guard.start();
  while (deaf.Strangers() == 0 && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(deaf.Strangers(), 1);
  EXPECT_EQ(other.PaletteEntry(5), 0u);
  station.socket.waitForReadyRead(10);
  EXPECT_TRUE(station.Acks().empty());
}

// Datagrams waiting together are read a slice at a time, each slice within
// a count and a block's bound of drawing, so the window's loop turns between.
TEST_F(SpyReceiver, WaitingDatagramsAreReadASliceATurn) {
  QImage view;
  decoder_.SetCanvas(&view, 1024, 768);
  const std::string shades =
      SpyFrame(scShade, Point(0, 0) + Point(2048, 2048)) + SpyFrame(scShade, Point(0, 0) + Point(2048, 2048));
  const struct {
    const char* what;
    std::string payload;
    int sent;
    int slice;  // datagrams of the first slice
  } cases[] = {
      {"small", PaletteFrame(1, 1), 3 * kSpyDatagramsPerSlice, kSpyDatagramsPerSlice},
      // Two screens each: the slice ends once four screens' bound is reached.
      {"heavy", shades, 10, 3},
  };
  TTestStation station;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int taken = 0;
    decoder_.OnRawData = [&taken](const uint8_t*, size_t) { ++taken; };
    for (int i = 0; i < c.sent; ++i) station.Send(TTestStation::Data(i, c.payload), port_);
    // Loopback queues a datagram before its send returns: all wait at once.
    // One slice is read here directly: a single pass of the event loop may
    // run the socket's slice and the next-slice timer's both.
    receiver_.ReadPending();
    EXPECT_EQ(taken, c.slice);
    EXPECT_EQ(AcksUntil(station, size_t(c.sent)).size(), size_t(c.sent));
    EXPECT_EQ(taken, c.sent);
    decoder_.OnRawData = nullptr;
  }
}

TEST_F(SpyReceiver, OpensOnceAndABusyPortFailsToBind) {
  receiver_.SetActive(true);
  EXPECT_EQ(receiver_.BoundPort(), port_);
  TSpyReader other(folder_.Path());
  TSpyUDPStreamReader second(other);
  second.SetListenPort(port_);
  try {
    second.SetActive(true);
    ADD_FAILURE() << "bound a busy port";
  } catch (const EUDPSpyException& e) {
    EXPECT_STREQ(e.what(), "Failed to bind socket");
  }
  EXPECT_FALSE(second.Active());
  receiver_.SetActive(false);
  EXPECT_FALSE(receiver_.Active());
  EXPECT_NO_THROW(second.SetActive(true));
}

}  // namespace
}  // namespace vq
