// The station interface that scripts reach: the manager answers the callback
// operations from its reference data where it can and neutrally elsewhere,
// and TVQ7IFPSInterface holds that callback and the cash user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/system/intflib.h"
#include "rtl/classes.h"
#include "rtl/hook.h"
#include "script/scripttypes.h"

namespace vq::script {

// The buffer rule of the callback's texts; answers the text's length.
int32_t CopyToCallBackBuffer(const std::string& text, char* buffer, int32_t size);

// The previews' sample order, built with one session when there is none:
// the current order scripts see in the manager. The check view fills it at
// start-up; nil in a program without one.
inline Hook<TObject*()> SampleOrderHook{[]() -> TObject* { return nullptr; }};

class TNonCashCallBackSupport : public TInterfacedObject, public iVQ7InterfaceCallBack {
  VQ_OBJECT(TNonCashCallBackSupport, TInterfacedObject)

 public:
  bool GetIntParameter(IInterface*, int32_t, const char* name, int32_t& value) override;
  bool GetStrParameter(IInterface*, int32_t, const char* name, char* buffer, int32_t size, int32_t& length) override;
  bool Reserved3(IInterface*, int32_t) override { return false; }
  bool Reserved4(IInterface*, int32_t, int32_t) override { return false; }
  bool GetOrdProperty(IInterface*, TObject* object, const char* name, int32_t& value) override;
  bool GetInt64Property(IInterface*, TObject* object, const char* name, int64_t& value) override;
  bool GetStrProperty(IInterface*, TObject* object, const char* name, char* buffer, int32_t size,
                      int32_t& length) override;
  bool GetObjectInterface(IInterface*, TObject* object, const TGUID& iid, void** out) override;
  int32_t Reserved9(IInterface*, int32_t) override { return 0; }
  // Waits for the collection's load; 0 for a collection the program lacks.
  int32_t GetRefItemCount(IInterface*, int32_t refNo) override;
  // Nil outside 0 .. count - 1.
  TObject* GetRefItem(IInterface*, int32_t refNo, int32_t index) override;
  int32_t Reserved12(IInterface*, int32_t) override { return 0; }
  int32_t Reserved13(IInterface*, int32_t) override { return 0; }
  // The manager has no check being entered.
  int32_t GetCheckItemCount(IInterface*) override { return 0; }
  int32_t GetCheckItemByNumber(IInterface*, int32_t) override { return 0; }
  int32_t Reserved16(IInterface*) override { return 0; }
  // The manager has no order being entered: the previews' sample order.
  TObject* GetCurrentOrder(IInterface*) override { return SampleOrderHook(); }
  bool Reserved18(IInterface*, int32_t, int32_t, int32_t) override { return false; }
  void SetStringLength(std::string& text, int32_t length) override;
  int32_t StringLength(const std::string& text) override { return int32_t(text.size()); }

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }
};

class TVQ7IFPSInterface : public TPersistent {
  VQ_OBJECT(TVQ7IFPSInterface, TPersistent)

 public:
  TVQ7IFPSInterface();
  ~TVQ7IFPSInterface() override;

  iVQ7InterfaceCallBack& CallBack() { return *callBack_; }
  TCashUser* GetCashUser() const { return cashUser_.get(); }

  int32_t GetCheckItemByNumber(int32_t number, int32_t);
  int32_t GetCheckItemCount(int32_t);
  TObject* GetCurrentOrder();
  bool GetInt64Property(TObject* object, const std::string& name, int64_t& value);
  bool GetOrdProperty(TObject* object, const std::string& name, int32_t& value);

 private:
  IPtr<iVQ7InterfaceCallBack> callBack_;
  std::unique_ptr<TCashUser> cashUser_;
};

// The program's interface object.
TVQ7IFPSInterface& VQ7IFPSInterface();

}  // namespace vq::script
