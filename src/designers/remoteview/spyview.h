// The remote view of a cash station's screen, without its window: the
// station and its ports, the reference server's start and stop of the
// stream, the decoder and receiver that draw it, the mouse, key and reset
// packets sent back to the station, and the snapshots. GUI thread only.
#pragma once

#include <QImage>
#include <QUdpSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designers/remoteview/spyreceiver.h"
#include "designers/remoteview/spystream.h"

namespace vq {

class TCashStation;
class TServerCalls;

// The screen-capture module whose configuration of number 0 holds the ports.
inline constexpr const char* kSpyModuleFile = "devuderu.dll";
inline constexpr int32_t kSpyModuleClass = 1101;

struct TSpyPorts {
  uint16_t Receive = 0;       // the stream and its acknowledgements (parameter 3)
  uint16_t InputSource = 0;   // this side of the input packets (parameter 4)
  uint16_t StationInput = 0;  // the station's side of them (parameter 1)
  bool operator==(const TSpyPorts&) const = default;
};

// The ports from the station's "devuderu.dll" configuration of number 0;
// false, ports untouched, when the station has none.
bool ReadSpyPorts(const TCashStation& station, TSpyPorts& ports);

// Input packets: "GSpy", the kind and its fields, little-endian.
std::string SpyMousePacket(TSpyPoint at, bool pressed);
std::string SpyKeyPacket(uint32_t virtualKey, uint32_t keystrokeFlags);
std::string SpyResetPacket();

// The station's key code of a Qt key, 0 for a key it has none for. keypad
// picks the number pad's codes for digits and operators.
uint32_t SpyVirtualKey(int qtKey, bool keypad);
// The keystroke flag word of a press: repeat count 1, the key's scan code,
// the extended-key bit, bit 29 with Alt held and bit 30 for an auto-repeat.
uint32_t SpyKeystrokeFlags(uint32_t virtualKey, bool alt, bool autoRepeat);

// The first "<folder><netName><8 digits>.BMP" after counter that names no
// existing file; counter ends at its number.
std::string NextSnapshotName(const std::string& folder, const std::string& netName, int32_t& counter);

// One side of the monitor fitted to the work area: the window's client side
// and whether the monitor keeps its own size inside a scrolling box.
struct TMonitorFit {
  int32_t Client = 0;
  bool Scrolls = false;
  bool operator==(const TMonitorFit&) const = default;
};
// frame: the borders round the monitor on each side; chrome: the bars above
// and below it.
TMonitorFit FitMonitorWidth(int32_t width, int32_t frame, int32_t workWidth);
TMonitorFit FitMonitorHeight(int32_t height, int32_t frame, int32_t chrome, int32_t workHeight);

// The IPv4 addresses of a station's network name: its host in the network
// kernel's address book when listed there, else the name looked up as a host
// name. None when it cannot be resolved.
std::vector<std::string> ResolveSpyStation(const std::string& netName);

// Where the view keeps its files, whom it asks for the stream and how it
// finds the addresses the station's stream may come from.
struct TSpyViewSetup {
  std::string DataFolder;  // holds "CashShot" and the received files
  std::string ServerName;  // the reference server
  std::function<std::vector<std::string>(const std::string& netName)> ResolveStation = &ResolveSpyStation;
};

class TSpyViewModel {
 public:
  // The reference server is asked through calls to make the station send.
  TSpyViewModel(TSpyViewSetup setup, TServerCalls& calls);
  ~TSpyViewModel();
  TSpyViewModel(const TSpyViewModel&) = delete;
  TSpyViewModel& operator=(const TSpyViewModel&) = delete;

  // The station of ident from collection 71 (a missing one raises), its
  // caption, ports, resolution and snapshot folder; not while spying.
  void SelectStation(int32_t ident);
  TCashStation* Station() const { return station_; }
  int32_t StationIdent() const { return ident_; }
  std::string Caption() const;
  const TSpyPorts& Ports() const { return ports_; }
  int32_t ScreenWidth() const { return width_; }
  int32_t ScreenHeight() const { return height_; }

  // Resolves the station's addresses, opens the receiver to them and the
  // station's input port alone (the station streams from it),
  // prepares the picture and asks the reference server for the stream to
  // localAddress. A station without an address raises ESpyException; errors
  // leave spying off and pass on.
  void StartSpy(const std::string& localAddress);
  // The quiet stop of the stream, when spying.
  void StopSpy();
  bool Spying() const { return spying_; }

  // Input is possible once the station's first datagram has arrived.
  bool InputActive() const { return inputOpen_; }
  void SendMouse(TSpyPoint at, bool pressed);
  void SendKey(uint32_t virtualKey, uint32_t keystrokeFlags);
  void SendReset();

  // Saves the picture as the next free snapshot; returns its file name.
  std::string TakeShot();
  const std::string& ShotFolder() const { return shotFolder_; }

  const std::string& Status() const { return status_; }
  QImage& Picture() { return picture_; }
  TSpyReader& Decoder() { return decoder_; }
  TSpyUDPStreamReader& Receiver() { return *receiver_; }
  // The port the input packets leave from once open.
  uint16_t InputLocalPort() const { return input_.localPort(); }

  std::function<void()> OnStatusChanged;
  std::function<void()> OnScreenUpdate;

 private:
  void SetStatus(std::string text);
  void OpenInputChannel();
  void Send(const std::string& packet);

  TSpyViewSetup setup_;
  TServerCalls& calls_;
  bool spying_ = false;
  TSpyReader decoder_;
  std::unique_ptr<TSpyUDPStreamReader> receiver_;
  QUdpSocket input_;
  bool inputOpen_ = false;
  QHostAddress stationAddress_;
  int32_t ident_ = 0;
  TCashStation* station_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::string shotFolder_;
  int32_t shotCounter_ = -1;
  TSpyPorts ports_;
  QImage picture_;
  std::string status_;
};

}  // namespace vq
