// Stored message arguments as a persistent, and the error record a check
// keeps for one of its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/system/errors.h"
#include "rtl/classes.h"
#include "rtl/stringlist.h"

namespace vq {

// The stored arguments of a message as a persistent: its format, error stack,
// the message of the exception being handled and the values in their
// "VarArray" form.
class TVarRecsProp : public TPersistent {
  VQ_OBJECT(TVarRecsProp, TPersistent)

 public:
  tVarRecsStorage& Storage() { return FStorage; }
  void Assign(TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

  std::string GetMes() const { return FStorage.Mes; }
  void SetMes(const std::string& value) { FStorage.Mes = value; }
  TStringList* GetErrorStack() { return &FStorage.ErrorStack; }
  std::string GetExcMessage() const { return FStorage.ExcMessage; }
  void SetExcMessage(const std::string& value) { FStorage.ExcMessage = value; }

 private:
  void ReadValues(TStream& stream);
  void WriteValues(TStream& stream);
  tVarRecsStorage FStorage;
};

// An error found on a check item: the item's UNI, its reference item and
// the message with its arguments. Its error-text interface is not counted:
// the record's owner frees it.
class TCheckItemError : public TAutoCreatePersistent, public IErrorStackText {
  VQ_OBJECT(TCheckItemError, TAutoCreatePersistent)

 public:
  TCheckItemError();
  ~TCheckItemError() override;
  TVarRecsProp* GetText() const { return FText.get(); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  // The error stack of Text.
  TStrings* GetErrorStack() override { return &FText->Storage().ErrorStack; }

  int32_t UNI = 0;
  int32_t RefID = 0;
  int32_t Sifr = 0;

 private:
  std::unique_ptr<TVarRecsProp> FText;
};

}  // namespace vq
