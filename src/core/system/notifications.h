// In-process system notifications: parts of the program that know nothing of
// each other publish events under a routing key to any number of listeners.
// Also the test-mode hook that forwards reported errors to a local harness, and two colour helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"

namespace vq {

class ISysNotificationListener {
 public:
  virtual ~ISysNotificationListener() = default;
  virtual void Notify(uint8_t kind, const std::string& routingKey, TObject* sender, const std::string& payload) = 0;
  virtual std::string GetListenerName() = 0;
};

// Puts listener into the first empty slot (or a new one) and answers the
// slot's number. Listeners stay registered for the life of the program.
int RegisterSysNotificationListener(std::shared_ptr<ISysNotificationListener> listener);

// Calls Notify of every listener in slot order, one at a time under a
// process-wide re-entrant lock; nothing when none was ever registered. A
// listener's Exception stops delivery and leaves as the raising error 2343
// "TSysNotification.Notify exception: ..." after the lock is released; other
// exceptions pass unchanged.
void SendSysNotification(uint8_t kind, const std::string& routingKey, TObject* sender, const std::string& payload);

// Drops every listener (program end, tests).
void DoneSysNotifications();

// Whether a listener was registered since the start or the last
// DoneSysNotifications: without one, SendSysNotification does nothing.
bool SysNotificationsListened();

// The test hook. Its values come from the command line once, before other
// threads start; it sends only in test mode, to a harness on 127.0.0.1.
class TTestSupp {
 public:
  // Whether params hold the switch testMode after "-" or "/", any case.
  static bool ParseTestMode(const std::vector<std::string>& params);
  // The decimal number after "testport:" in the first parameter containing
  // it (any case); 0 when it is not a 16-bit number or no parameter has it.
  static uint16_t ParseTestPort(const std::vector<std::string>& params);

  // Fixes the values from params (program start; tests). Without this call
  // they are read from the process's own command line on first use.
  static void SetCommandLine(const std::vector<std::string>& params);
  static bool TestMode();
  static uint16_t TestPort();
};

// Sends "dd.mm.yyyy hh:mm:ss:zzz <code>: <message>" and a line feed to the
// harness over TCP on 127.0.0.1:TestPort when test mode is on, the port is
// not 0 and the code is 43 or one the error kernel processes. Failures are
// swallowed. No library is loaded: the sink is built in.
void SendTestMessage(int32_t code, const std::string& message);

// maximum when value is above it, else minimum when below, else value.
int ClampInt(int value, int minimum, int maximum);

// Each of red, green and blue moved from colour toward target by step of
// steps (truncated toward colour); the fourth byte is 0. A zero steps or
// step gives colour unchanged.
uint32_t FadeColor(uint32_t colour, uint32_t target, int steps, int step);

}  // namespace vq
