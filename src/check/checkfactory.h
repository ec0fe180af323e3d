// Creating check items with their author, session and seat, as the preview
// data of the designers does: a factory for one employee and session.
#pragma once

#include <cstdint>
#include <memory>

#include "check/checkitem.h"
#include "domain/meta/stationenums.h"
#include "rtl/intf.h"

namespace vq {

class TDiscount;

// The factory interface.
class ICheckItemFactory {
 public:
  VQ_INTERFACE_GUID("{99FF4BFB-894E-4180-AF38-551C9A5DE431}");
  virtual ~ICheckItemFactory() = default;
  // A new item of cls (a check-item class) with Sifr, seat, the factory's
  // employee as creator and author, and its session. With a session every
  // item but a modifier, void or consumator joins the session's lines (which
  // own it); the caller owns any other. A charge line whose discount has no
  // charge menu item raises 3446; a charge line with a session gets a dish
  // of that menu item.
  virtual TCheckItem* CreateItem(TClass cls, int32_t sifr, uint8_t seat) = 0;
};

class tSimpleCheckItemFactory : public ICheckItemFactory {
 public:
  tSimpleCheckItemFactory(int32_t employee, TOrderSession* session) : FEmployee(employee), FSession(session) {}
  TCheckItem* CreateItem(TClass cls, int32_t sifr, uint8_t seat) override;

 private:
  int32_t FEmployee;
  TOrderSession* FSession;
};

std::unique_ptr<ICheckItemFactory> CreateCheckItemFactory(int32_t employee, TOrderSession* session);
TCheckItem* CreateCheckItem(TClass cls, int32_t sifr, int32_t employee, uint8_t seat, TOrderSession* session);

// Where a discount applies: on the seat (of the order, or of the visit when
// the check holds several orders) for a seat discount with a seat, else on
// the order or visit for an order discount, else nowhere in particular.
TChargeLocalization DiscountLocalization(const TOrderSessions* sessions, const TDiscount* discount, uint8_t seat);

}  // namespace vq
