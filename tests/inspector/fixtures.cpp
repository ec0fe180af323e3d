#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "domain/meta/enumcaptions.h"
#include "inspector/base/propreg.h"
#include "support/tempfolder.h"

using namespace vq::test;

VQ_BEGIN_CLASS(TSample)
VQ_PROP(Count, &TSample::FCount, &TSample::FCount);
VQ_PROP(Level, &TSample::FLevel, &TSample::FLevel);
VQ_PROP(Letter, &TSample::FLetter, &TSample::FLetter);
VQ_PROP(Kind, &TSample::FKind, &TSample::FKind);
VQ_PROP(Active, &TSample::FActive, &TSample::FActive);
VQ_PROP(Ratio, &TSample::FRatio, &TSample::FRatio);
VQ_PROP(Small, &TSample::FSmall, &TSample::FSmall);
VQ_PROP(Big, &TSample::FBig, &TSample::FBig);
VQ_PROP(Name, &TSample::FName, &TSample::FName);
VQ_PROP(Code, &TSample::FCode, &TSample::FCode);
VQ_PROP(Kinds, &TSample::FKinds, &TSample::FKinds);
VQ_PROP(Shelves, &TSample::FShelves, &TSample::FShelves);
VQ_PROP(Price, &TSample::FPrice, &TSample::FPrice);
VQ_PROP(Rate, &TSample::FRate, &TSample::FRate);
VQ_PROP(Discount, &TSample::FDiscount, &TSample::FDiscount);
VQ_PROP(Portion, &TSample::FPortion, &TSample::FPortion);
VQ_PROP(Amount, &TSample::FAmount, &TSample::FAmount);
VQ_PROP(Opens, &TSample::FOpens, &TSample::FOpens);
VQ_PROP(Mask, &TSample::FMask, &TSample::FMask);
VQ_PROP(Charset, &TSample::FCharset, &TSample::FCharset);
VQ_PROP(Shelf, &TSample::FShelf, &TSample::FShelf);
VQ_PROP(Lines, &TSample::GetLines, &TSample::SetLines);
VQ_END_CLASS

VQ_BEGIN_CLASS(TSampleChild)
VQ_PROP(Extra, &TSampleChild::FExtra, &TSampleChild::FExtra);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOther)
VQ_PROP(Count, &TOther::FCount, &TOther::FCount);
VQ_PROP(Name, &TOther::FName, &TOther::FName);
VQ_PROP(OnChange, &TOther::FOnChange, &TOther::FOnChange);
VQ_END_CLASS

VQ_BEGIN_CLASS(TFormSample)
VQ_PROP(Note, &TFormSample::FNote, &TFormSample::FNote);
VQ_END_CLASS

namespace vq::test {

void RegisterFormSample() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPropertyEditor(TypeInfoOf<std::string>(), TFormSample::StaticClass(), "Note",
                         TvqStringPropertyWithFormEdit::StaticEditorClass());
}

void RegisterSampleCaptions() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEnumCaptions(TypeInfoOf<TShelf>(), {"Bar", "Bar code", "####Secret"});
}

std::string BuildLibrary(TTempFolder& temp, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& resources) {
  std::string rc;
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string data = temp.File(name + std::to_string(i) + ".bin");
    std::ofstream(data, std::ios::binary) << resources[i].second;
    rc += resources[i].first + " RCDATA \"" + data + "\"\n";
  }
  std::ofstream(temp.File(name + ".rc")) << rc;
  const std::string obj = temp.File(name + ".o"), dll = temp.File(name);
  const std::string cmd = "x86_64-w64-mingw32-windres --preprocessor=cpp -i " + temp.File(name + ".rc") + " -o " + obj +
                          " && x86_64-w64-mingw32-ld -shared -e 0 -o " + dll + " " + obj;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return dll;
}

}  // namespace vq::test
