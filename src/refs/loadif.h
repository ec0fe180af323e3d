// TLoadIf: the condition of a conditional collection load. It holds
// name=value condition lines and, optionally, a translator that turns a named
// condition into SQL text written by our own code; a loader (the local
// database's) receives both. Values given to Create are kept as data: the
// loader binds them as parameters, never as SQL text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "rtl/classes.h"
#include "rtl/intf.h"
#include "rtl/stringlist.h"
#include "rtl/varrec.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EReferentError, Exception);

// Gives the condition text of a named condition.
class ILoadIfTranslator : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{8A3F1E52-6C0B-4D7A-9E21-5B4C3D2A1F90}");
  virtual std::string GetConditionText(std::string_view name) = 0;

 protected:
  ~ILoadIfTranslator() = default;
};

// What a load condition is applied to.
class ILoadIfLoader {
 public:
  virtual ~ILoadIfLoader() = default;
  virtual void SetConditions(const TStrings& conditions) = 0;
  virtual void AddExtraCondition(const std::string& text) = 0;
  // The loader's final operation; its result is what Apply answers.
  virtual bool Finish() = 0;
};

class TLoadIf : public TInterfacedObject {
  VQ_OBJECT(TLoadIf, TInterfacedObject)

 public:
  TLoadIf() = default;
  // name=value per position: strings as they are, integers in decimal;
  // another kind raises EReferentError "TLoadIf.Create: unable to read data
  // (data type: %d)"; arrays of different length fail an assertion.
  TLoadIf(std::span<const std::string> names, std::span<const TVarRec> values);

  void AddCondition(std::string_view name, std::string_view value);
  void SetTranslator(std::string_view name, IPtr<ILoadIfTranslator> translator);
  // Hands the conditions (and the translator's text) to the loader.
  bool Apply(ILoadIfLoader& loader);

  TStringList Conditions;
  IPtr<ILoadIfTranslator> Translator;
  std::string TranslatorName;
};

}  // namespace vq
