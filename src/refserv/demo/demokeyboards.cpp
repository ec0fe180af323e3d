#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/data/lzw.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/stations/workmodules.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kKeyboardModuleClass = 1130;
constexpr int32_t kDigitCodeBase = 0x60000030;
constexpr int32_t kAltCode = 0x60000001;

void AssignDish(TKbdLayout& layout, int32_t code, int32_t dish) {
  auto* key = static_cast<TKbdLayoutKey*>(layout.GetKeys()->CreateItem(code));
  key->SetTradeObject(toDish);
  key->FObjectSifr = dish;
  if (auto* item = RefItemOf<TReferentItem>(kMenuItemsRefNo, dish)) key->SetName(dynstr040(item->GetName()));
}

void AssignSpecial(TKbdLayout& layout, int32_t code, int32_t special, const std::string& text) {
  auto* key = static_cast<TKbdLayoutKey*>(layout.GetKeys()->CreateItem(code));
  key->SetTradeObject(toNone);
  key->FObjectSifr = special;
  key->SetName(dynstr040(text));
}

}  // namespace

std::string DemoKeyboardDescription() {
  std::string text = "VQ7KBD 1\n";
  for (int32_t row = 0; row < kDemoKeyboardRows; ++row)
    for (int32_t column = 0; column < kDemoKeyboardColumns; ++column)
      text += "key " + std::to_string(row * kDemoKeyboardColumns + column + 1) + " " +
              std::to_string(column * kDemoKeyPitch) + " " + std::to_string(row * kDemoKeyPitch) + " " +
              std::to_string(kDemoKeySize) + " " + std::to_string(kDemoKeySize) + "\n";
  text += "zeros " + std::to_string(kDemoZeroKey) + " " + std::to_string(kDemoDoubleZeroKey) + "\nalt 1\n";
  return text;
}

void BuildKeyboardDemo() {
  auto module = std::make_unique<TWModDescript>();
  module->FFileName = kDemoKeyboardModule;
  module->FModIdent = 1;
  module->FAClass = kKeyboardModuleClass;
  module->FVersion = 1;
  module->FDispName = "Programmable keyboard 64";
  module->FVersionInfo = "1.0";
  GetWorkModDescList(false)->AddSorted(module.release());

  auto* type = NewDemoItemOfCollection<TKBDType>(kKbdTypesRefNo, kDemoKeyboardType);
  type->SetName(dynstr040("Keyboard 64"));
  type->FModuleName = String12(kDemoKeyboardModule);
  type->FModuleIdent = 1;
  type->Post();

  auto* layout = NewDemoItemOfCollection<TKbdLayout>(kKbdLayoutsRefNo, kDemoKeyboardLayout);
  layout->SetName(dynstr040("Riverside bar keys"));
  layout->SetKBDType(TLinkToKbdType(kDemoKeyboardType));
  AssignDish(*layout, 1, 1);
  AssignDish(*layout, 2, 2);
  AssignSpecial(*layout, 3, kDigitCodeBase + 5, "5");
  AssignSpecial(*layout, 4, kAltCode, "ALT");
  AssignDish(*layout, kDemoPresetKey, 3);
  // Set on the copy held in the layout, so no privilege check stands between.
  layout->GetKeys()->FindKey(kDemoPresetKey)->FOvalisPreset = pmOvalis;
  layout->SetStatus(rsActive);
  layout->Post();
}

void WriteKeyboardDemoFiles(const std::string& modulesFolder) {
  std::string packed;
  if (LZWCompressBytes(DemoKeyboardDescription(), packed) != kLZWOk)
    throw Exception("Demo data: the keyboard description cannot be packed");
  std::filesystem::create_directories(modulesFolder);
  const std::filesystem::path file = std::filesystem::path(modulesFolder) / kDemoKeyboardModule;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(packed.data(), std::streamsize(packed.size()));
  out.close();
  if (!out) throw EWriteError("Cannot write " + file.string());
}

}  // namespace vq
