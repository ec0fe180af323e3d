#include "designers/remoteview/spyview.h"

#include <QHostInfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "cashscreen/bitmaps.h"
#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "domain/halls/resolutions.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "kernel/netkernel.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "rtl/format.h"

namespace vq {

namespace {

constexpr uint8_t kSpyInputMouse = 1;
constexpr uint8_t kSpyInputKey = 2;
constexpr uint8_t kSpyInputReset = 6;
constexpr size_t kSpyResetSize = 261;

void PutLE32(std::string& packet, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) packet.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint16_t PortValue(const TCashConfig& config, int32_t parameter, int32_t fallback) {
  return static_cast<uint16_t>(std::clamp(config.GetParamValue(parameter, fallback), 0, 65535));
}

// One key: the station's key code, the scan code of its press and whether
// it is one of the extended keys.
struct TSpyKey {
  int QtKey;
  uint32_t Code;
  uint8_t Scan;
  bool Extended;
};

// Letters and digits follow from their characters; these are the rest.
constexpr TSpyKey kSpyKeys[] = {
    {Qt::Key_Backspace, 0x08, 0x0E, false},  {Qt::Key_Tab, 0x09, 0x0F, false},
    {Qt::Key_Backtab, 0x09, 0x0F, false},    {Qt::Key_Return, 0x0D, 0x1C, false},
    {Qt::Key_Enter, 0x0D, 0x1C, true},       {Qt::Key_Shift, 0x10, 0x2A, false},
    {Qt::Key_Control, 0x11, 0x1D, false},    {Qt::Key_Alt, 0x12, 0x38, false},
    {Qt::Key_Pause, 0x13, 0x45, false},      {Qt::Key_CapsLock, 0x14, 0x3A, false},
    {Qt::Key_Escape, 0x1B, 0x01, false},     {Qt::Key_Space, 0x20, 0x39, false},
    {Qt::Key_PageUp, 0x21, 0x49, true},      {Qt::Key_PageDown, 0x22, 0x51, true},
    {Qt::Key_End, 0x23, 0x4F, true},         {Qt::Key_Home, 0x24, 0x47, true},
    {Qt::Key_Left, 0x25, 0x4B, true},        {Qt::Key_Up, 0x26, 0x48, true},
    {Qt::Key_Right, 0x27, 0x4D, true},       {Qt::Key_Down, 0x28, 0x50, true},
    {Qt::Key_Print, 0x2C, 0x37, true},       {Qt::Key_Insert, 0x2D, 0x52, true},
    {Qt::Key_Delete, 0x2E, 0x53, true},      {Qt::Key_Meta, 0x5B, 0x5B, true},
    {Qt::Key_Menu, 0x5D, 0x5D, true},        {Qt::Key_NumLock, 0x90, 0x45, true},
    {Qt::Key_ScrollLock, 0x91, 0x46, false}, {Qt::Key_Semicolon, 0xBA, 0x27, false},
    {Qt::Key_Colon, 0xBA, 0x27, false},      {Qt::Key_Equal, 0xBB, 0x0D, false},
    {Qt::Key_Plus, 0xBB, 0x0D, false},       {Qt::Key_Comma, 0xBC, 0x33, false},
    {Qt::Key_Less, 0xBC, 0x33, false},       {Qt::Key_Minus, 0xBD, 0x0C, false},
    {Qt::Key_Underscore, 0xBD, 0x0C, false}, {Qt::Key_Period, 0xBE, 0x34, false},
    {Qt::Key_Greater, 0xBE, 0x34, false},    {Qt::Key_Slash, 0xBF, 0x35, false},
    {Qt::Key_Question, 0xBF, 0x35, false},   {Qt::Key_QuoteLeft, 0xC0, 0x29, false},
    {Qt::Key_AsciiTilde, 0xC0, 0x29, false}, {Qt::Key_BracketLeft, 0xDB, 0x1A, false},
    {Qt::Key_BraceLeft, 0xDB, 0x1A, false},  {Qt::Key_Backslash, 0xDC, 0x2B, false},
    {Qt::Key_Bar, 0xDC, 0x2B, false},        {Qt::Key_BracketRight, 0xDD, 0x1B, false},
    {Qt::Key_BraceRight, 0xDD, 0x1B, false}, {Qt::Key_Apostrophe, 0xDE, 0x28, false},
    {Qt::Key_QuoteDbl, 0xDE, 0x28, false},   {Qt::Key_Exclam, '1', 0x02, false},
    {Qt::Key_At, '2', 0x03, false},          {Qt::Key_NumberSign, '3', 0x04, false},
    {Qt::Key_Dollar, '4', 0x05, false},      {Qt::Key_Percent, '5', 0x06, false},
    {Qt::Key_AsciiCircum, '6', 0x07, false}, {Qt::Key_Ampersand, '7', 0x08, false},
    {Qt::Key_Asterisk, '8', 0x09, false},    {Qt::Key_ParenLeft, '9', 0x0A, false},
    {Qt::Key_ParenRight, '0', 0x0B, false},
};

// The number pad's operators under their own codes.
constexpr TSpyKey kSpyPadKeys[] = {
    {Qt::Key_Asterisk, 0x6A, 0x37, false}, {Qt::Key_Plus, 0x6B, 0x4E, false}, {Qt::Key_Minus, 0x6D, 0x4A, false},
    {Qt::Key_Period, 0x6E, 0x53, false},   {Qt::Key_Slash, 0x6F, 0x35, true}, {Qt::Key_Enter, 0x0D, 0x1C, true},
};

// Scan codes of the letters A to Z and the digits 1 to 9, 0 in keyboard order.
constexpr uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Scan codes of the number pad's digits 0 to 9.
constexpr uint8_t kPadDigitScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

const TSpyKey* FindKey(uint32_t code) {
  for (const TSpyKey& k : kSpyKeys)
    if (k.Code == code) return &k;
  for (const TSpyKey& k : kSpyPadKeys)
    if (k.Code == code) return &k;
  return nullptr;
}

}  // namespace

std::vector<std::string> ResolveSpyStation(const std::string& netName) {
  if (netName.empty()) return {};
  std::string host = netName;
  if (const TNetKernel* kernel = NetKernel()) {
    const std::string listed = kernel->ServerAddress(netName);
    if (const size_t colon = listed.rfind(':'); colon != std::string::npos && colon > 0) host = listed.substr(0, colon);
  }
  std::vector<std::string> addresses;
  for (const QHostAddress& a : QHostInfo::fromName(QString::fromStdString(host)).addresses())
    if (a.protocol() == QHostAddress::IPv4Protocol) addresses.push_back(a.toString().toStdString());
  return addresses;
}

bool ReadSpyPorts(const TCashStation& station, TSpyPorts& ports) {
  const TCashConfig* config = station.ConfigList->FindByFileName(kSpyModuleFile, 0);
  if (config == nullptr) return false;
  ports.Receive = PortValue(*config, 3, 6000);
  ports.InputSource = PortValue(*config, 4, 6001);
  ports.StationInput = PortValue(*config, 1, 5000);
  return true;
}

std::string SpyMousePacket(TSpyPoint at, bool pressed) {
  std::string packet = std::string(kSpyMagic) + char(kSpyInputMouse) + '\0';
  uint8_t point[3];
  WriteSpyPoint(at, point);
  packet.append(reinterpret_cast<const char*>(point), 3);
  packet.push_back(pressed ? 2 : 3);
  return packet;
}

std::string SpyKeyPacket(uint32_t virtualKey, uint32_t keystrokeFlags) {
  std::string packet = std::string(kSpyMagic) + char(kSpyInputKey) + '\0' + '\0';
  PutLE32(packet, virtualKey);
  PutLE32(packet, keystrokeFlags);
  return packet;
}

std::string SpyResetPacket() {
  std::string packet = std::string(kSpyMagic) + char(kSpyInputReset) + char(2);
  packet.resize(kSpyResetSize, '\0');
  return packet;
}

uint32_t SpyVirtualKey(int qtKey, bool keypad) {
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + uint32_t(qtKey - Qt::Key_0);
    for (const TSpyKey& k : kSpyPadKeys)
      if (k.QtKey == qtKey) return k.Code;
  }
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return uint32_t(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + uint32_t(qtKey - Qt::Key_F1);
  for (const TSpyKey& k : kSpyKeys)
    if (k.QtKey == qtKey) return k.Code;
  return 0;
}

uint32_t SpyKeystrokeFlags(uint32_t virtualKey, bool alt, bool autoRepeat) {
  uint32_t scan = 0;
  bool extended = false;
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    scan = kLetterScans[virtualKey - 'A'];
  } else if (virtualKey >= '1' && virtualKey <= '9') {
    scan = 0x02 + (virtualKey - '1');
  } else if (virtualKey == '0') {
    scan = 0x0B;
  } else if (virtualKey >= 0x60 && virtualKey <= 0x69) {
    scan = kPadDigitScans[virtualKey - 0x60];
  } else if (virtualKey >= 0x70 && virtualKey <= 0x79) {
    scan = 0x3B + (virtualKey - 0x70);
  } else if (virtualKey == 0x7A || virtualKey == 0x7B) {
    scan = 0x57 + (virtualKey - 0x7A);
  } else if (const TSpyKey* key = FindKey(virtualKey)) {
    scan = key->Scan;
    extended = key->Extended;
  }
  return 1u | (scan << 16) | (extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) | (autoRepeat ? 1u << 30 : 0);
}

std::string NextSnapshotName(const std::string& folder, const std::string& netName, int32_t& counter) {
  std::string name;
  std::error_code error;
  do {
    ++counter;
    char number[16];
    std::snprintf(number, sizeof number, "%.8d", counter);
    name = folder + netName + number + ".BMP";
  } while (std::filesystem::exists(name, error));
  return name;
}

TMonitorFit FitMonitorWidth(int32_t width, int32_t frame, int32_t workWidth) {
  if (width + 2 * frame < workWidth) return {width + 2 * frame, false};
  return {workWidth - 10, true};
}

TMonitorFit FitMonitorHeight(int32_t height, int32_t frame, int32_t chrome, int32_t workHeight) {
  if (height + 2 * frame + chrome < workHeight) return {height + 2 * frame + chrome, false};
  return {workHeight, true};
}

TSpyViewModel::TSpyViewModel(TSpyViewSetup setup, TServerCalls& calls)
    : setup_(std::move(setup)),
      calls_(calls),
      decoder_(setup_.DataFolder.empty() ? std::string()
                                         : (std::filesystem::path(setup_.DataFolder) / "SpyRecvd").string()),
      receiver_(std::make_unique<TSpyUDPStreamReader>(decoder_)) {
  decoder_.OnRequestImage = [](uint8_t kind, int32_t ident) {
    IPtr<tNewReusableBitmap> bitmap;
    ImageProvider(kind, ident, bitmap);
    if (!bitmap || PictureIsEmpty(bitmap.Get())) return TSpyImage{};
    return TSpyImage{PictureImage(bitmap.Get()), true};
  };
  decoder_.OnRawData = [this](const uint8_t*, size_t) { OpenInputChannel(); };
  decoder_.OnScreenUpdate = [this] {
    if (OnScreenUpdate) OnScreenUpdate();
  };
  decoder_.OnWorkSkipped = [this] {
    if (station_ == nullptr) return;
    SetStatus(Format(Translate("Cash Station '%s' draws more than the view takes: %d commands skipped"),
                     {TVarRec(station_->FName.Value()), TVarRec(decoder_.SkippedFrames())}));
  };
  SetStatus(Translate("Please, select IP address to listen on"));
}

TSpyViewModel::~TSpyViewModel() = default;

void TSpyViewModel::SetStatus(std::string text) {
  status_ = std::move(text);
  if (OnStatusChanged) OnStatusChanged();
}

void TSpyViewModel::SelectStation(int32_t ident) {
  if (spying_) return;
  const std::filesystem::path shots = std::filesystem::path(setup_.DataFolder) / "CashShot";
  std::error_code error;
  std::filesystem::create_directories(shots, error);
  shotFolder_ = shots.string() + "/";
  shotCounter_ = -1;
  auto* station = ObjectAs<TCashStation>(FindItemByRefNo(kStationsRefNo, ident, true));
  if (station == nullptr) throw ESpyException(Format("Cash station %d is not found.", {ident}));
  station_ = station;
  ident_ = ident;
  if (ReadSpyPorts(*station, ports_)) receiver_->SetListenPort(ports_.Receive);
  const auto* resolution =
      CollectionByRefNo(kDisplayResolutionsRefNo)
          ? CollectionByRefNo(kDisplayResolutionsRefNo)->Find<TDisplayResolution>(station->FResolution.Value())
          : nullptr;
  width_ = resolution ? resolution->FWidth : 0;
  height_ = resolution ? resolution->FHeight : 0;
}

std::string TSpyViewModel::Caption() const {
  return station_ ? Format(Translate("Cash Monitor: cash station '%s'"), {station_->FName.Value()}) : std::string();
}

void TSpyViewModel::StartSpy(const std::string& localAddress) {
  if (spying_ || station_ == nullptr) return;
  // The stream is taken from the chosen station alone, never from whoever sends first.
  std::vector<QHostAddress> addresses;
  for (const std::string& a : setup_.ResolveStation(station_->FNetName))
    if (QHostAddress address(QString::fromStdString(a)); address.protocol() == QHostAddress::IPv4Protocol)
      addresses.push_back(address);
  if (addresses.empty())
    throw ESpyException(Format(Translate("The address of Cash Station '%s' (network name '%s') is not known"),
                               {station_->FName.Value(), station_->FNetName}));
  receiver_->SetStationAddresses(std::move(addresses));
  // Heard where its input goes: a second socket on its address is not the station.
  receiver_->SetStationSourcePort(ports_.StationInput);
  receiver_->SetActive(true);
  picture_ = QImage(std::max(width_, 1), std::max(height_, 1), QImage::Format_ARGB32_Premultiplied);
  decoder_.SetCanvas(&picture_, width_, height_);
  const std::string name = station_->FName.Value();
  SetStatus(Format(Translate("Requesting connection to Cash Station '%s'"), {name}));
  TRPCResults results;
  calls_.CallChecked(setup_.ServerName, kRPCRefSrvRequestCashSpy, {TVarRec(ident_), TVarRec(localAddress)}, results,
                     kCashSpyRequestTimeout);
  spying_ = true;
  SetStatus(Format(Translate("Listening Cash Station '%s' on %s"), {name, localAddress}));
}

void TSpyViewModel::StopSpy() {
  if (!spying_) return;
  spying_ = false;
  try {
    calls_.Send(setup_.ServerName, kRPCRefSrvRequestCashSpy, {TVarRec(ident_)});
  } catch (const Exception&) {
    // The station stops on its own once its datagrams go unacknowledged.
  }
}

void TSpyViewModel::OpenInputChannel() {
  if (inputOpen_) return;
  stationAddress_ = receiver_->StationAddress();
  // A taken input port leaves input off; the next block tries again.
  inputOpen_ = input_.bind(QHostAddress::AnyIPv4, ports_.InputSource);
}

void TSpyViewModel::Send(const std::string& packet) {
  if (!inputOpen_) return;
  input_.writeDatagram(packet.data(), static_cast<qint64>(packet.size()), stationAddress_, ports_.StationInput);
}

void TSpyViewModel::SendMouse(TSpyPoint at, bool pressed) { Send(SpyMousePacket(at, pressed)); }

void TSpyViewModel::SendKey(uint32_t virtualKey, uint32_t keystrokeFlags) {
  Send(SpyKeyPacket(virtualKey, keystrokeFlags));
}

void TSpyViewModel::SendReset() { Send(SpyResetPacket()); }

std::string TSpyViewModel::TakeShot() {
  if (!spying_ || station_ == nullptr) return {};
  std::lock_guard<std::mutex> hold(decoder_.DrawLock());
  const std::string name = NextSnapshotName(shotFolder_, station_->FNetName, shotCounter_);
  if (!picture_.save(QString::fromStdString(name), "BMP"))
    throw ESpyException(Format("Cannot write the file %s", {name}));
  return name;
}

}  // namespace vq
