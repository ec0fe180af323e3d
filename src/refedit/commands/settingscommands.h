// The item commands that ask for their parameters in the settings dialog:
// "Copy &values from..." on a price type (the reference server copies the
// prices of the chosen price type into it), "Send Waiter &Message" on a cash
// group (the text goes to the group's cash server), with their settings
// items. Registered once at start-up. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "inspector/settings/settingsitem.h"
#include "refs/items/linktypes.h"

namespace vq {

class TCashGroup;

// The price type whose values are copied and the one that receives them
// (arguments: from, into). OK needs two different price types.
class TCopyPriceTypeValuesSettings : public TSettingsItem {
  VQ_OBJECT(TCopyPriceTypeValuesSettings, TSettingsItem)

 public:
  TCopyPriceTypeValuesSettings();
  void SetArgs(const TArrayOfConst& args) override;
  std::string GetDictionaryPrefix() override { return "configCopyPriceTypeValuesSettings"; }
  bool CanApply() override;
  void StoreProperty(const std::string& name, bool& store) override { store = false; }

  TLinkToPriceTypeUsual FCopyFromPriceType{0};
  TLinkToPriceTypeUsual FCopyIntoPriceType{0};
};

// A text for a waiter, sent to the cash server of a cash group on OK
// (argument: the cash group's ident). The waiter and the text are kept for
// next time, the cash group never.
class TSendWaiterMessageSettings : public TSettingsItem {
  VQ_OBJECT(TSendWaiterMessageSettings, TSettingsItem)

 public:
  TSendWaiterMessageSettings();
  void SetArgs(const TArrayOfConst& args) override;
  std::string GetDictionaryPrefix() override { return "configSendWaiterMessageSettings"; }
  bool CanApply() override;
  void StoreProperty(const std::string& name, bool& store) override;

  // The cash group of collection 94; an unknown ident gives none (read back as 0).
  TLinkToMidServer GetCashGroup() const;
  void SetCashGroup(TLinkToMidServer ident);
  TLinkToEmployee FWaiter{0};
  std::string FMessageTxt;

  // "RPCWaiterNotifyMessage" (user, waiter, text, 0, 13, 0) on the cash
  // group's cash server; a failed call raises.
  void Send();

 private:
  TCashGroup* cashGroup_ = nullptr;
};

// "RPCWaiterNotifyMessage" on cashServer with (user, waiter, text, 0, 13,
// 0); the answer is not used. A failed call raises.
void SendWaiterMessage(const std::string& cashServer, int32_t user, int32_t waiter, const std::string& text);

// The current user's ident, the message's sender.
inline Hook<int32_t()> CurrentUserIdentHook{[] { return int32_t(0); }};

// Registers "Send Waiter &Message" and "Copy &values from...", once, in that order.
void RegisterSettingsCommands();

}  // namespace vq
