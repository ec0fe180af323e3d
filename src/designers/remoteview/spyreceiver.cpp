#include "designers/remoteview/spyreceiver.h"

#include <cstring>

namespace vq {

TSpyUDPStreamReader::TSpyUDPStreamReader(TSpyReader& decoder) : decoder_(decoder) {
  connect(&socket_, &QUdpSocket::readyRead, this, &TSpyUDPStreamReader::ReadPending);
}

void TSpyUDPStreamReader::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    socket_.close();
    return;
  }
  // Not shared: a second receiver on the same port must fail, not split the stream.
  if (!socket_.bind(QHostAddress::AnyIPv4, listenPort_, QAbstractSocket::DontShareAddress))
    throw EUDPSpyException("Failed to bind socket");
  stationAddress_.clear();
  stationPort_ = 0;
}

void TSpyUDPStreamReader::ReadPending() {
  while (socket_.hasPendingDatagrams()) {
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 n = socket_.readDatagram(buffer_.data(), static_cast<qint64>(buffer_.size()), &sender, &senderPort);
    if (n <= kSpyDatagramHead || std::memcmp(buffer_.data(), kSpyMagic, 4) != 0 ||
        static_cast<uint8_t>(buffer_[4]) != kSpyKindData)
      continue;
    if (stationPort_ == 0) {
      stationAddress_ = sender;
      stationPort_ = senderPort;
    } else if (sender != stationAddress_ || senderPort != stationPort_) {
      continue;
    }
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
