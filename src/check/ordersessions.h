// The root of a check (the order-session list) and the order session, as far
// as binding and numbering need them: a session knows the list it is in and
// its order; the list is its own root and hands out new UNIs.
#pragma once

#include <cstdint>
#include <memory>

#include "check/checkitem.h"

namespace vq {

class IUNIGenerator;

// One order session: its own session; bound to the list that holds it.
class TOrderSession : public TCheckItem {
  VQ_OBJECT(TOrderSession, TCheckItem)

 public:
  TOrderSession();
  static std::string GetCollectionName() { return "OrderSessions"; }
  // The list the session is bound to; null before binding.
  TOrderSessions* GetSessions() const { return FSessions; }
  TOrderSessions* GetRoot() const override { return FSessions; }
  void SessionLoaded(TOrderSessions* root) override;

  int32_t OrderIdent = 0;

 private:
  TOrderSessions* FSessions = nullptr;
};

// The list of an order's sessions: the root of the check.
class TOrderSessions : public TCheckItemList {
  VQ_OBJECT(TOrderSessions, TCheckItemList)

 public:
  TOrderSessions();
  ~TOrderSessions() override;

  // Created on first use and kept.
  IUNIGenerator& GetUNIGenerator();
  // Drops the generator (the list is given another order).
  void DropUNIGenerator();

  int32_t OrderIdent = 0;

 private:
  std::unique_ptr<IUNIGenerator> FUNIGenerator;
};

}  // namespace vq
