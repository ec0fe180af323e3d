#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../repeat.h"
#include "designerbench.h"
#include "designers/remoteview/spyreceiver.h"
#include "designers/remoteview/spystream.h"

namespace vq {
namespace {

using bench::EnsureApplication;

constexpr size_t kPush = 1400;  // a datagram's payload

std::string Point(int x, int y) {
  std::string p(3, '\0');
  WriteSpyPoint({x, y}, reinterpret_cast<uint8_t*>(p.data()));
  return p;
}

// 10 MB of frames of a code the decoder skips, each with a 12-byte payload.
const std::string& SmallFrames() {
  static const std::string stream = [] {
    std::string s;
    const std::string frame = SpyFrame(126, std::string(12, 'x'));
    while (s.size() < 10'000'000) s += frame;
    return s;
  }();
  return stream;
}

void PushAll(TSpyReader& reader, const std::string& stream) {
  for (size_t at = 0; at < stream.size(); at += kPush)
    reader.Write(reinterpret_cast<const uint8_t*>(stream.data()) + at, std::min(kPush, stream.size() - at));
}

void BM_SpyFraming(benchmark::State& state) {
  TSpyReader reader("");
  for (auto _ : state) PushAll(reader, SmallFrames());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallFrames().size()));
}

void BM_SpyFramingBaseline(benchmark::State& state) {
  const std::string& stream = SmallFrames();
  char payload[12];
  for (auto _ : state) {
    for (size_t at = 0; at + 14 <= stream.size(); at += 14) {
      std::memcpy(payload, stream.data() + at + 2, sizeof payload);
      benchmark::DoNotOptimize(payload);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

// A recorded 1024 x 768 screen: a gradient background, framed panels of
// buttons with texts, some remembered, a shaded dialog and an invalidate.
const std::string& ScreenStream() {
  static const std::string stream = [] {
    std::string s;
    for (int i = 0; i < 16; ++i)
      s += SpyFrame(scPalette, std::string{char(i), char(i * 16), char(255 - i * 16), char(i * 8)});
    s += SpyFrame(scFont, std::string{0x21, 0, 14} + "Sans");
    s += SpyFrame(scFill, Point(0, 0) + Point(1024, 768) + std::string{1, 2, 1});
    const std::string clip = Point(0, 0) + Point(1024, 768);
    for (int row = 0; row < 12; ++row)
      for (int col = 0; col < 8; ++col) {
        const int x = col * 128, y = row * 64;
        s += SpyFrame(scFill, Point(x + 2, y + 2) + Point(x + 126, y + 62) + std::string{char(3 + col), char(4), 0});
        s += SpyFrame(scFrame, Point(x + 2, y + 2) + Point(x + 126, y + 62) + std::string{5, 2, 6});
        if (row == 0)
          s += SpyFrame(scText, std::string{1, 7} + clip + Point(x + 8, y + 20) + "Item " + std::to_string(col));
        else
          s += SpyFrame(scCachedText, std::string{0, 7} + clip + Point(x + 8, y + 20) + std::string{char(col), 0});
      }
    s += SpyFrame(scShade, Point(200, 150) + Point(824, 618));
    s += SpyFrame(scFill, Point(300, 250) + Point(724, 518) + std::string{8, 9, 7});
    s += SpyFrame(scInvalidate, std::string(13, '\0'));
    return s;
  }();
  return stream;
}

struct TScreen {
  TScreen() : reader("", clock) {
    EnsureApplication();
    reader.SetCanvas(&view, 1024, 768);
  }
  ManualClock clock;
  QImage view;
  TSpyReader reader;
};

// The hostile inputs of the receiver's bounds, as a station could send them.
// One datagram's payload of 11-byte shade frames over a whole 1024 x 768
// screen: 5,953 frames in 65,487 bytes.
std::string ShadeDatagramPayload() {
  std::string s;
  const std::string frame = SpyFrame(scShade, Point(0, 0) + Point(2048, 2048) + std::string(3, '\0'));
  while (s.size() + frame.size() <= 65487) s += frame;
  return s;
}

// A 64-byte BMP declaring 4096 x 4096 at 8 bits with run-length coding: two
// palette entries and an end-of-bitmap mark.
std::string HugeRleBmp() {
  std::string b = "BM";
  auto le32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char(v >> (8 * i) & 0xFF);
  };
  auto le16 = [&b](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
  le32(64), le32(0), le32(62);
  le32(40), le32(4096), le32(4096), le16(1), le16(8), le32(1), le32(2), le32(2835), le32(2835), le32(2), le32(2);
  b += std::string{0, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), 0};
  b += std::string{0, 1};
  return b;
}

// 100 bitmap frames of that picture: 7,300 bytes.
std::string BitmapsPayload() {
  std::string s;
  for (int i = 0; i < 100; ++i) s += SpyFrame(scBitmap, Point(0, 0) + Point(0, 0) + HugeRleBmp());
  return s;
}

// The time one hostile block holds the thread that decodes it, the GUI
// thread of the remote view; each block the first of its second.
void PushHostile(benchmark::State& state, const std::string& payload) {
  TScreen screen;
  for (auto _ : state) {
    screen.clock.Advance(1000);
    try {
      screen.reader.Write(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    } catch (const Exception&) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}

void BM_SpyHostileShadeDatagram(benchmark::State& state) { PushHostile(state, ShadeDatagramPayload()); }
void BM_SpyHostileBitmaps(benchmark::State& state) { PushHostile(state, BitmapsPayload()); }

// A station floods the receiver with shade datagrams for two seconds while
// the GUI thread runs its loop: the longest gap between the ticks of a 1 ms
// timer, how many datagrams it took and the pixels it drew.
void BM_SpyHostileFlood(benchmark::State& state) {
  EnsureApplication();
  const std::string datagram =
      std::string("GSpy") + char(kSpyKindData) + std::string("\x01\x00", 2) + ShadeDatagramPayload();
  for (auto _ : state) {
    // The seconds of the work bound are the real ones here.
    TSpyReader reader("");
    QImage view;
    reader.SetCanvas(&view, 1024, 768);
    TSpyUDPStreamReader receiver(reader);
    receiver.SetStationAddresses({QHostAddress(QHostAddress::LocalHost)});
    receiver.SetActive(true);
    const uint16_t port = receiver.BoundPort();
    std::atomic<int64_t> sent{0};
    // The station stops on its own: a frozen loop could not tell it to.
    QThread* station = QThread::create([&] {
      QUdpSocket socket;
      socket.bind(QHostAddress::LocalHost, 0);
      QElapsedTimer flood;
      flood.start();
      while (flood.elapsed() < 2000) {
        socket.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost, port);
        ++sent;
        QThread::msleep(1);
      }
    });
    station->start();
    int64_t taken = 0, pixels = 0;
    reader.OnRawData = [&](const uint8_t*, size_t) {
      ++taken;
      pixels += reader.BlockWork().Pixels;
    };
    QElapsedTimer run, tick;
    run.start();
    tick.start();
    int64_t longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max<int64_t>(longest, tick.restart()); });
    ticks.start();
    while (run.elapsed() < 2000 || !station->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max<int64_t>(longest, tick.elapsed());
    station->wait();
    delete station;
    state.counters["longest_stall_ms"] = double(longest);
    state.counters["datagrams_taken"] = double(taken);
    state.counters["pixels_drawn"] = double(pixels);
    state.counters["datagrams_sent"] = double(sent);
    state.counters["loop_ms"] = double(run.elapsed());
  }
}

// The drawing's own speed: no work bound skips any of it.
constexpr TSpyWorkBound kUnbounded{INT64_MAX / 4, INT64_MAX / 4, INT64_MAX / 4, INT64_MAX / 4};

void BM_SpyDraw(benchmark::State& state) {
  TScreen screen;
  screen.reader.SetWorkBound(kUnbounded);
  for (auto _ : state) PushAll(screen.reader, ScreenStream());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScreenStream().size()));
}

// The same screen drawn with plain QPainter into an image of the same size,
// then copied to the view as an invalidate does: the gradients, the panels'
// fills and two-colour frames, their texts in the stream's font and colour,
// the shaded dialog as two translucent checker fills and the last gradient.
void BM_SpyDrawBaseline(benchmark::State& state) {
  EnsureApplication();
  const auto colour = [](int i) { return QColor(i * 16, 255 - i * 16, i * 8); };
  QImage offScreen(1024, 768, QImage::Format_RGB32), view(1024, 768, QImage::Format_RGB32);
  QFont font(QStringLiteral("Sans"));
  font.setPixelSize(14);
  font.setBold(true);
  const int ascent = QFontMetrics(font).ascent();
  for (auto _ : state) {
    QPainter painter(&offScreen);
    QLinearGradient background(0, 0, 0, 768);
    background.setColorAt(0, colour(1));
    background.setColorAt(1, colour(2));
    painter.fillRect(QRect(0, 0, 1024, 768), background);
    painter.setFont(font);
    painter.setPen(colour(7));
    for (int row = 0; row < 12; ++row)
      for (int col = 0; col < 8; ++col) {
        const int x = col * 128, y = row * 64;
        const QRect panel(x + 2, y + 2, 124, 60);
        painter.fillRect(panel, colour(3 + col));
        painter.fillRect(QRect(panel.left(), panel.top(), panel.width(), 2), colour(5));
        painter.fillRect(QRect(panel.left(), panel.top(), 2, panel.height()), colour(5));
        painter.fillRect(QRect(panel.left(), panel.bottom() - 1, panel.width(), 2), colour(6));
        painter.fillRect(QRect(panel.right() - 1, panel.top(), 2, panel.height()), colour(6));
        painter.drawText(QPoint(x + 8, y + 20 + ascent), QStringLiteral("Item %1").arg(col));
      }
    const QRect dialog(200, 150, 624, 468);
    painter.fillRect(dialog, QBrush(QColor(255, 255, 255, 115), Qt::Dense4Pattern));
    painter.setBrushOrigin(1, 0);
    painter.fillRect(dialog, QBrush(QColor(0, 0, 0, 115), Qt::Dense4Pattern));
    QLinearGradient across(300, 0, 724, 0);
    across.setColorAt(0, colour(8));
    across.setColorAt(1, colour(9));
    painter.fillRect(QRect(300, 250, 424, 268), across);
    painter.end();
    QPainter copy(&view);
    copy.setCompositionMode(QPainter::CompositionMode_Source);
    copy.drawImage(QPoint(0, 0), offScreen);
    copy.end();
    benchmark::DoNotOptimize(view.bits());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ScreenStream().size()));
}

// Datagrams through the receiver on loopback, each decoded and acknowledged
// before the next is sent.
void BM_SpyDatagrams(benchmark::State& state) {
  EnsureApplication();
  TSpyReader reader("");
  TSpyUDPStreamReader receiver(reader);
  receiver.SetStationAddresses({QHostAddress(QHostAddress::LocalHost)});
  receiver.SetActive(true);
  QUdpSocket station;
  station.bind(QHostAddress::LocalHost, 0);
  std::string datagram = std::string("GSpy") + char(kSpyKindData) + std::string("\x01\x00", 2);
  while (datagram.size() + 14 <= kPush) datagram += SpyFrame(126, std::string(12, 'x'));
  char ack[16];
  for (auto _ : state) {
    station.writeDatagram(datagram.data(), static_cast<qint64>(datagram.size()), QHostAddress::LocalHost,
                          receiver.BoundPort());
    while (!station.hasPendingDatagrams()) QCoreApplication::processEvents();
    station.readDatagram(ack, sizeof ack);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SpyFraming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpyFramingBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpyDraw)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);
BENCHMARK(BM_SpyDrawBaseline)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);
BENCHMARK(BM_SpyHostileShadeDatagram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpyHostileBitmaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpyHostileFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SpyDatagrams)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vq
