#include "designers/remoteview/spyreceiver.h"

#include <algorithm>
#include <cstring>

#include "rtl/scopeguard.h"

namespace vq {

TSpyUDPStreamReader::TSpyUDPStreamReader(TSpyReader& decoder) : decoder_(decoder) {
  connect(&socket_, &QUdpSocket::readyRead, this, &TSpyUDPStreamReader::ReadPending);
  nextSlice_.setSingleShot(true);
  nextSlice_.setInterval(0);
  connect(&nextSlice_, &QTimer::timeout, this, &TSpyUDPStreamReader::ReadPending);
}

void TSpyUDPStreamReader::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    nextSlice_.stop();
    socket_.close();
    return;
  }
  // Not shared: a second receiver on the same port must fail, not split the stream.
  if (!socket_.bind(QHostAddress::AnyIPv4, listenPort_, QAbstractSocket::DontShareAddress))
    throw EUDPSpyException("Failed to bind socket");
  stationAddress_.clear();
  stationPort_ = 0;
  strangers_ = 0;
}

bool TSpyUDPStreamReader::IsStation(const QHostAddress& sender, uint16_t port) const {
  if (stationPort_ != 0) return sender == stationAddress_ && port == stationPort_;
  if (acceptedPort_ != 0 && port != acceptedPort_) return false;
  return std::any_of(accepted_.begin(), accepted_.end(), [&sender](const QHostAddress& a) {
    return sender.isEqual(a, QHostAddress::ConvertV4MappedToIPv4);
  });
}

void TSpyUDPStreamReader::ReadPending() {
  int taken = 0;
  int64_t pixels = 0, decoded = 0;
  while (socket_.hasPendingDatagrams()) {
    // A station sending faster than its drawing is shown waits for the
    // next turn, so the window keeps answering.
    const TSpyWorkBound& bound = decoder_.WorkBound();
    if (taken == kSpyDatagramsPerSlice || pixels >= bound.PixelsPerBlock || decoded >= bound.DecodedPerBlock) {
      nextSlice_.start();
      return;
    }
    ++taken;
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 n = socket_.readDatagram(buffer_.data(), static_cast<qint64>(buffer_.size()), &sender, &senderPort);
    if (n <= kSpyDatagramHead || std::memcmp(buffer_.data(), kSpyMagic, 4) != 0 ||
        static_cast<uint8_t>(buffer_[4]) != kSpyKindData)
      continue;
    if (!IsStation(sender, senderPort)) {
      ++strangers_;
      continue;
    }
    if (stationPort_ == 0) {
      stationAddress_ = sender;
      stationPort_ = senderPort;
    }
    // The work is counted also when the block fails.
    ScopeExit count([&] {
      pixels += decoder_.BlockWork().Pixels;
      decoded += decoder_.BlockWork().Decoded;
    });
    try {
      decoder_.Write(reinterpret_cast<const uint8_t*>(buffer_.data()) + kSpyDatagramHead,
                     static_cast<size_t>(n - kSpyDatagramHead));
    } catch (const Exception&) {
      // Unacknowledged, so the station learns the datagram was not taken.
      continue;
    }
    char ack[kSpyDatagramHead];
    std::memcpy(ack, kSpyMagic, 4);
    ack[4] = static_cast<char>(kSpyKindAck);
    ack[5] = buffer_[5];
    ack[6] = buffer_[6];
    socket_.writeDatagram(ack, kSpyDatagramHead, sender, senderPort);
  }
}

}  // namespace vq
