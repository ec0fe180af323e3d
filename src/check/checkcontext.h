// What the check model asks of the cash station while it checks a check, and
// where its findings go. The manager answers with a stub; a host that shows
// findings installs its own check-error hook.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/hook.h"
#include "rtl/intf.h"
#include "rtl/varrec.h"

namespace vq {

class TCheckItem;
class TReferentItem;
struct tErrorDescr;

// The cash-station state interface, its operations in interface order.
class ICashStationState {
 public:
  VQ_INTERFACE_GUID("{7FDE8550-1226-47AC-8FCF-06CD643C0EA7}");
  virtual ~ICashStationState() = default;
  // Equal non-zero idents mean unchanged answers.
  virtual int32_t GetStateIdent() = 0;
  // The employee whose items the right test applies to.
  virtual int32_t GetEmployee() = 0;
  virtual void Reserved3() = 0;
  virtual int64_t Reserved4() = 0;
  virtual void Reserved5() = 0;
  // The sale point of the on-sale test.
  virtual int32_t GetSalePoint() = 0;
  virtual void Reserved7() = 0;
  virtual void Reserved8(int32_t (&values)[3]) = 0;
  virtual void Reserved9(const int32_t (&values)[3]) = 0;
  // Whether a reference item may be used.
  virtual bool IsItemAvailable(TReferentItem* item) = 0;
  // Whether an employee may use a right (0: no right asked).
  virtual bool HasRight(int32_t employee, int32_t right) = 0;
};

// The manager's answers: ident 0 (so limits are rebuilt each time), no
// employee, sale point 0, an item is available when it is usable, and the
// employee's role grants the right.
class TCashStateStub : public ICashStationState {
 public:
  int32_t GetStateIdent() override { return 0; }
  int32_t GetEmployee() override { return 0; }
  void Reserved3() override {}
  int64_t Reserved4() override { return 0; }
  void Reserved5() override {}
  int32_t GetSalePoint() override { return 0; }
  void Reserved7() override {}
  void Reserved8(int32_t (&values)[3]) override { values[0] = values[1] = values[2] = 0; }
  void Reserved9(const int32_t (&)[3]) override {}
  bool IsItemAvailable(TReferentItem* item) override;
  bool HasRight(int32_t employee, int32_t right) override;
};

// The process-wide stub.
ICashStationState& CashStateStub();

// Where CheckErrors reports a finding: the item, the error descriptor and
// the arguments of its format. Ignores every report by default.
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void(TCheckItem*, tErrorDescr&, std::span<const TVarRec>)> CheckErrorHook{
    [](TCheckItem*, tErrorDescr&, std::span<const TVarRec>) {}};

}  // namespace vq
