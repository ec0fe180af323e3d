// The receiving end of a cash station's screen stream: a UDP socket on all
// local IPv4 interfaces that checks each datagram's header and sender, pushes
// its payload into the decoder and acknowledges it to the sender. Only the
// chosen station's addresses and port are heard (the port its input goes
// to: the station streams from the socket it takes input on); its first
// valid datagram pins the address, and the remote view sends its input only
// there. GUI thread only:
// datagrams are read when the event loop reports them, a slice at a time.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <cstdint>
#include <vector>

#include "designers/remoteview/spystream.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EUDPSpyException, ESpyException);

inline constexpr char kSpyMagic[] = "GSpy";
inline constexpr uint8_t kSpyKindData = 2;
inline constexpr uint8_t kSpyKindAck = 0x81;
// The head of a data datagram: magic, kind and the station's packet number.
inline constexpr int kSpyDatagramHead = 7;
// Datagrams read in one turn of the event loop at most; the rest wait for the next.
inline constexpr int kSpyDatagramsPerSlice = 16;

class TSpyUDPStreamReader : public QObject {
  Q_OBJECT
 public:
  explicit TSpyUDPStreamReader(TSpyReader& decoder);

  uint16_t ListenPort() const { return listenPort_; }
  void SetListenPort(uint16_t port) { listenPort_ = port; }
  // The port actually bound (ListenPort, or the system's choice for 0).
  uint16_t BoundPort() const { return socket_.localPort(); }

  bool Active() const { return socket_.state() == QAbstractSocket::BoundState; }
  // Opening binds 0.0.0.0:ListenPort and forgets the station; raises
  // EUDPSpyException "Failed to bind socket" when the port is taken.
  // Setting the value it has does nothing.
  void SetActive(bool active);

  // The addresses the chosen station sends from; datagrams from any other
  // are dropped unread and unacknowledged. None set: none is heard.
  void SetStationAddresses(std::vector<QHostAddress> addresses) { accepted_ = std::move(addresses); }
  const std::vector<QHostAddress>& StationAddresses() const { return accepted_; }
  // The port the chosen station sends from; 0: any, the first valid
  // datagram pins it. Another socket on the station's address is a stranger.
  void SetStationSourcePort(uint16_t port) { acceptedPort_ = port; }

  // The pinned station, empty and 0 until its first valid datagram.
  const QHostAddress& StationAddress() const { return stationAddress_; }
  uint16_t StationPort() const { return stationPort_; }

  // Datagrams dropped for their sender since opening.
  int64_t Strangers() const { return strangers_; }

  // Reads one slice: up to kSpyDatagramsPerSlice datagrams and no more than a
  // block's bound of drawing; what is left waits for the next turn. Called by
  // the socket's readiness and by the next-slice timer.
  void ReadPending();

 private:
  bool IsStation(const QHostAddress& sender, uint16_t port) const;

  TSpyReader& decoder_;
  QUdpSocket socket_;
  uint16_t listenPort_ = 0;
  std::vector<QHostAddress> accepted_;
  uint16_t acceptedPort_ = 0;
  QHostAddress stationAddress_;
  uint16_t stationPort_ = 0;
  int64_t strangers_ = 0;
  // The next slice, when datagrams were left waiting.
  QTimer nextSlice_;
  // Sized for the largest datagram, never by what the socket says is pending.
  std::vector<char> buffer_ = std::vector<char>(65536);
};

}  // namespace vq
