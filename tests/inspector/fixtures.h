// Small inspected classes with one published property of each kind the
// editors serve, and helpers that bind an editor to them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "inspector/base/propedit.h"
#include "inspector/editors/stdeditors.h"
#include "rtl/classes.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"

namespace vq::test {

VQ_ENUM(TSampleKind, skNone, skSmall, skLarge);
VQ_SET(TSampleKinds, TSampleKind);
VQ_ENUM(TShelf, shBar, shBarCode, shSecret);
VQ_SET(TShelves, TShelf);
struct TZeroToHundred final : TNamedValue<TZeroToHundred, std::int32_t> {
  using TNamedValue::TNamedValue;
};
VQ_NAMED_RECORD_(TZeroToHundred, MakeOrdinalType("TZeroToHundred", tkInteger, otSLong, 0, 100));

class TSample : public TPersistent {
  VQ_OBJECT(TSample, TPersistent)
 public:
  TSample() = default;
  std::int32_t FCount = 0;
  TZeroToHundred FLevel{0};
  char FLetter = 'A';
  TSampleKind FKind = skNone;
  bool FActive = false;
  double FRatio = 0;
  float FSmall = 0;
  std::int64_t FBig = 0;
  std::string FName;
  dynstr020 FCode;
  TSampleKinds FKinds;
  TShelves FShelves;
  TMoney FPrice{0};
  TRate FRate{0};
  TPercent FDiscount{0};
  TSmallWeight FPortion{0};
  TQuantity FAmount{0};
  tIntTime FOpens{0};
  THexValueI32 FMask{0};
  TFontCharset FCharset{0};
  TShelf FShelf = shBar;
  TStringList* GetLines() const { return lines_.get(); }
  void SetLines(TStringList* v) { lines_->Assign(*v); }

 private:
  std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
};

// A descendant with one more property.
class TSampleChild : public TSample {
  VQ_OBJECT(TSampleChild, TSample)
 public:
  std::int32_t FExtra = 0;
};

// An unrelated class sharing the Count and Name properties.
class TOther : public TPersistent {
  VQ_OBJECT(TOther, TPersistent)
 public:
  std::int32_t FCount = 0;
  std::string FName;
  TNotifyEvent FOnChange;
};

// A note edited in the string form (its registration serves this class only).
class TFormSample : public TPersistent {
  VQ_OBJECT(TFormSample, TPersistent)
 public:
  std::string FNote;
};
void RegisterFormSample();

// Binds an editor of class E to the property of each object; the test's
// current dialogs host it (a sub-editor keeps its parent's).
template <class E>
std::unique_ptr<E> Bind(const std::vector<TObject*>& objects, const std::string& prop,
                        TvqPropertyEditor* parent = nullptr) {
  auto editor = std::make_unique<E>(nullptr, int(objects.size()), parent);
  if (parent == nullptr) editor->SetDialogs(CurrentProgramDialogs());
  for (size_t i = 0; i < objects.size(); ++i)
    editor->SetPropEntry(int(i), objects[i], objects[i]->ClassType()->FindProperty(prop));
  return editor;
}

// Registers the captions the user-enumeration tests read (once).
void RegisterSampleCaptions();

class TTempFolder;
// Builds a resource-only library named name in temp with the given RCDATA
// resources (name, bytes), by the mingw binutils; answers its file.
std::string BuildLibrary(TTempFolder& temp, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& resources);

}  // namespace vq::test
