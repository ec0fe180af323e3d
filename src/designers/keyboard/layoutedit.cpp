#include "designers/keyboard/layoutedit.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cashscreen/bitmaps.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "designers/keyboard/kbddriver.h"
#include "designers/keyboard/kbdpaint.h"
#include "designers/keyboard/kbdspecial.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/visualitems.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/staff/access.h"
#include "domain/stations/workmodules.h"
#include "inspector/links/linkprop.h"
#include "kernel/programcontext.h"
#include "refedit/tree/chooser.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr eKbdLayoutFileError{.Code = 710, .Raise = 1, .NoLastError = 1, .Format = "Error '%s' opening file '%s'"};

namespace {

// The collection notification list that runs on the GUI task.
constexpr int kGuiNotifyList = 2;
// Export files larger than this are no key exports.
constexpr std::uintmax_t kMaxKeysFileSize = 16u * 1024u * 1024u;

TColor ShownColor(int32_t value) { return TColor(uint32_t(value) & 0xFFFFFFu); }

// A layout's values with its keys' preset marks, which a plain copy drops.
void CopyLayout(TKbdLayout& to, TKbdLayout& from) {
  to.Assign(&from);
  TKbdKeysCollection* keys = from.GetKeys();
  for (int32_t i = 0; i < keys->GetCount(); ++i)
    if (TKbdLayoutKey* copy = to.GetKeys()->FindKey(keys->GetKey(i)->GetIdent()))
      copy->FOvalisPreset = keys->GetKey(i)->FOvalisPreset;
}

// Copies one key's values into another key of another code.
void CopyKeyValues(TKbdLayoutKey& to, TKbdLayoutKey& from) {
  to.FTradeObject = from.FTradeObject;
  to.FObjectSifr = from.FObjectSifr;
  to.FAltTradeObject = from.FAltTradeObject;
  to.FAltObjectSifr = from.FAltObjectSifr;
  to.FMainChar = from.FMainChar;
  to.FAltChar = from.FAltChar;
  to.FFlags = from.FFlags;
  to.FOvalisPreset = from.FOvalisPreset;
  to.FVisualMode = from.FVisualMode;
  to.FName = from.FName;
  to.FAltName = from.FAltName;
  to.FImage = from.FImage;
  to.FBColor = from.FBColor;
  to.FTextColor = from.FTextColor;
  to.FVisualFlags = from.FVisualFlags;
}

QImage ProvidedImage(int32_t index) {
  if (index == 0) return {};
  IPtr<tNewReusableBitmap> bitmap;
  ImageProvider(0, index, bitmap);
  return PictureImage(bitmap.Get());
}

TReferentItem* DefaultChooseObject(TUserDialogs& dialogs, bool kitchen) {
  std::vector<TTradeObj> kinds;
  std::vector<std::string> captions;
  for (int k = toNone + 1; k <= toModiScheme; ++k) {
    const auto kind = static_cast<TTradeObj>(k);
    if (kind == toMeuItemTariff || (kitchen && kind != toEmployee)) continue;
    if (TradeObjKindEditorForm(kind) == nullptr || TradeObjRefNo(kind) <= 0) continue;
    kinds.push_back(kind);
    captions.push_back(GetEnumCaption(VQ_TYPEINFO(TTradeObj), k));
  }
  const int chosen = ChooseString(dialogs, Translate("Choose object type"), captions);
  if (chosen < 0 || size_t(chosen) >= kinds.size()) return nullptr;
  TReferentCollection* collection = CollectionByRefNo(TradeObjRefNo(kinds[size_t(chosen)]));
  if (collection == nullptr) return nullptr;
  TRefChooseRequest request;
  request.FormClass = TradeObjKindEditorForm(kinds[size_t(chosen)]);
  request.ItemClass = FindClass(TradeObjItemClassName(kinds[size_t(chosen)]));
  request.Collection = collection;
  request.Accept = [](TReferentItem* item) { return IsItemUsable(item); };
  return RefChooseItemHook(request);
}

}  // namespace

int AskYesNoCancel(TUserDialogs& dialogs, const std::string& question) {
  TChoice choice;
  choice.Question = question;
  // The buttons in the order of the answers.
  choice.Buttons = {Translate("&Yes"), Translate("&No"), Translate("Cancel")};
  choice.Default = kAnswerYes;
  choice.Cancel = kAnswerCancel;
  const int button = dialogs.AskChoice(choice);
  return button == kAnswerYes || button == kAnswerNo ? button : kAnswerCancel;
}

TKbdLayoutEditor::TKbdLayoutEditor(std::string startFolder, TWModDescList* descriptions, TUserDialogs& dialogs)
    : startFolder_(std::move(startFolder)),
      descriptions_(std::make_unique<TWModDescList>()),
      working_(std::make_unique<TKbdLayout>()),
      dialogs_(dialogs) {
  if (descriptions != nullptr) descriptions_->Assign(descriptions);
  ChooseObject = [this](bool kitchen) { return DefaultChooseObject(dialogs_, kitchen); };
  panel_.SetFactor(2);
  panel_.SetSelBorder(255);
  panel_.OnCanDrag = [this](TvqKbdItem* item) { return CanDrag(item); };
  panel_.OnSelectItem = [this](TvqKbdItem*) { Inspect(); };
  UpdateCaption();
}

TKbdLayoutEditor::~TKbdLayoutEditor() { Listen(false); }

void TKbdLayoutEditor::Listen(bool on) {
  TReferentCollection* layouts = CollectionByRefNo(kKbdLayoutsRefNo);
  if (layouts == nullptr) return;
  TRefNotifyProc proc;
  proc.Code = &TKbdLayoutEditor::Notified;
  proc.Object = this;
  layouts->Notifications().RemoveFromList(kGuiNotifyList, proc);
  if (on) layouts->Notifications().AddToList(kGuiNotifyList, proc);
}

void TKbdLayoutEditor::Notified(void* self, const TNotifyArgs& args) {
  static_cast<TKbdLayoutEditor*>(self)->LayoutChanged(args);
}

void TKbdLayoutEditor::Inspect() {
  if (OnInspect) OnInspect();
  retired_.reset();
}

void TKbdLayoutEditor::SetLayout(TKbdLayout* layout) {
  if (layout != nullptr && layout == layout_) return;
  type_ = layout != nullptr && CollectionByRefNo(kKbdTypesRefNo) != nullptr ? layout->GetKbdTypeItem() : nullptr;
  layout_ = layout;
  TakeLayoutValues();
  Listen(layout_ != nullptr);
  modified_ = false;
  UpdateCaption();
  LoadKeyboard();
}

void TKbdLayoutEditor::TakeLayoutValues() {
  retired_ = std::move(working_);
  working_ = std::make_unique<TKbdLayout>();
  if (layout_ != nullptr) CopyLayout(*working_, *layout_);
  takenImage_ = layout_ != nullptr ? ObjectToNetString(layout_) : std::string();
}

void TKbdLayoutEditor::UpdateCaption() {
  if (layout_ == nullptr) {
    caption_ = Translate("<Unknown>");
  } else {
    caption_ = layout_->GetName();
    if (type_ != nullptr) caption_ += " <" + type_->GetName() + "(" + type_->FModuleName.Value() + ")>";
  }
  if (OnCaption) OnCaption();
}

void TKbdLayoutEditor::LoadKeyboard() {
  panel_.BeginUpdate();
  panel_.Clear();
  canMakeALT_ = false;
  zeroKey_ = doubleZeroKey_ = -1;
  if (type_ != nullptr) {
    const std::string module = type_->FModuleName.Value();
    const std::string path = (std::filesystem::path(KeyboardDriverFolder(startFolder_)) / module).string();
    bool loaded = false;
    try {
      loaded = PrepareKeyboardDriver(module, type_->FModuleIdent, startFolder_, descriptions_.get()) &&
               LoadKeyboardDriver(path);
    } catch (const Exception&) {
      // The picture stays empty; the driver's errors have been reported.
      loaded = false;
    }
    if (loaded) {
      canMakeALT_ = DriverCanMakeALT();
      if (!DriverFixedZeros(zeroKey_, doubleZeroKey_)) zeroKey_ = doubleZeroKey_ = -1;
      DriverGetKeys([this](const TKbdDriverKey& key) {
        panel_.ItemFor(key.Code)->SetBounds(key.Left, key.Top, key.Width, key.Height);
      });
    }
  }
  RefreshAllKeys();
  panel_.EndUpdate();
}

void TKbdLayoutEditor::RefreshAllKeys() {
  TvqKbdColors colors = panel_.Colors();
  colors.MainCharColor = ShownColor(working_->FMainCharColor.Value());
  colors.AltCharColor = ShownColor(working_->FAltCharColor.Value());
  const bool back = working_->GetLayoutFlag(kbdlUseBackColor);
  colors.MainCharBack = colors.AltCharBack = back ? ShownColor(working_->FBackCharColor.Value()) : clNone;
  panel_.BeginUpdate();
  panel_.AssignCharColors(colors);
  for (int32_t i = 0; i < panel_.Count(); ++i) RefreshKey(panel_.Item(i));
  panel_.EndUpdate();
}

void TKbdLayoutEditor::RefreshKey(TvqKbdItem* item) {
  if (item == nullptr) return;
  panel_.BeginUpdate();
  ScopeExit end([&] { panel_.EndUpdate(); });
  item->Reset();
  const int32_t code = item->KeyObject();
  if (code == zeroKey_ || code == doubleZeroKey_) {
    item->SetCaption(code == zeroKey_ ? "0" : "00");
    return;
  }
  TKbdLayoutKey* key = working_->GetKeys()->FindKey(code);
  if (key == nullptr) return;
  if (key->GetKeyFlag(kbdfUseMainChar) && working_->GetLayoutFlag(kbdlUseMainChars)) item->SetMainChar(key->FMainChar);
  if (key->GetKeyFlag(kbdfUseAltChar) && working_->GetLayoutFlag(kbdlUseAltChars)) item->SetAltChar(key->FAltChar);
  item->SetMode(key->FVisualMode == vmImage ? kbdimImage : kbdimCaption);
  TReferentItem* object = key->GetObjectItem();
  auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(object);
  if (key->GetKeyFlag(kbdfOwnCaption))
    item->SetCaption(key->GetCaption(IsAltLanguageActive()));
  else if (object != nullptr)
    item->SetCaption(object->GetCaption(IsAltLanguageActive()));
  else if (key->FTradeObject == toNone)
    item->SetCaption(KbdSpecialText(key->FObjectSifr));
  int32_t text = clNoColor, background = clNoColor;
  if (key->GetKeyFlag(kbdfOwnTextColor))
    text = key->FTextColor.Value();
  else if (visual != nullptr)
    text = visual->GetTextColor().Value();
  if (key->GetKeyFlag(kbdfOwnBColor))
    background = key->FBColor.Value();
  else if (visual != nullptr)
    background = visual->GetBColor().Value();
  item->SetTextColor(ShownColor(text == clNoColor ? working_->FDfltFontColor.Value() : text));
  item->SetColor(ShownColor(background == clNoColor ? working_->FDfltBackColor.Value() : background));
  if (key->FVisualMode == vmImage) {
    const int32_t image = key->GetKeyFlag(kbdfOwnImage) ? key->GetVisualType_Image().Value()
                          : visual != nullptr           ? visual->GetVisualType_Image().Value()
                                                        : 0;
    item->SetImage(ProvidedImage(image));
  }
}

TKbdLayoutKey* TKbdLayoutEditor::SelectedKey() {
  TvqKbdItem* item = panel_.Selected();
  return item != nullptr ? working_->GetKeys()->FindKey(item->KeyObject()) : nullptr;
}

TObject* TKbdLayoutEditor::Inspected() {
  if (panel_.Selected() == nullptr) return working_.get();
  return SelectedKey();
}

bool TKbdLayoutEditor::InspectedReadOnly() {
  TKbdLayoutKey* key = SelectedKey();
  return panel_.Selected() != nullptr && key != nullptr && IsPresetProtected(key) != 0;
}

void TKbdLayoutEditor::PropertyChanged() {
  if (panel_.Selected() != nullptr)
    RefreshKey(panel_.Selected());
  else
    RefreshAllKeys();
}

bool TKbdLayoutEditor::PropertyShown(const std::string& propName, TObject* object) {
  if (SameText(propName, "OvalisPreset")) return UserHasPrivilege(1) || IsPresetProtected(object) != 0;
  return true;
}

bool TKbdLayoutEditor::PropertyEditable(const std::string& propName, TObject* object) {
  auto* key = ObjectAs<TKbdLayoutKey>(object);
  if (key == nullptr) return true;
  if ((SameText(propName, "MainChar") || SameText(propName, "AltChar")) && key->FTradeObject == toNone &&
      !KbdSpecialText(key->FObjectSifr).empty())
    return false;
  if ((SameText(propName, "TradeObject") || SameText(propName, "AltTradeObject")) && type_ != nullptr &&
      type_->FKitchenKeyb)
    return false;
  return true;
}

bool TKbdLayoutEditor::CanAssign() {
  TvqKbdItem* item = panel_.Selected();
  if (item == nullptr || item->KeyObject() == doubleZeroKey_) return false;
  TKbdLayoutKey* key = SelectedKey();
  return key == nullptr || IsPresetProtected(key) == 0;
}

bool TKbdLayoutEditor::CanRemove() {
  TKbdLayoutKey* key = SelectedKey();
  return key != nullptr && IsPresetProtected(key) == 0;
}

void TKbdLayoutEditor::ZoomIn() {
  if (CanZoomIn()) panel_.SetFactor(panel_.Factor() - 1);
}

void TKbdLayoutEditor::ZoomOut() {
  if (CanZoomOut()) panel_.SetFactor(panel_.Factor() + 1);
}

TKbdLayoutKey* TKbdLayoutEditor::Assign(int32_t code, TReferentItem* object, bool alternative) {
  TKbdKeysCollection* keys = working_->GetKeys();
  TKbdLayoutKey* key = keys->FindKey(code);
  if (key == nullptr) key = static_cast<TKbdLayoutKey*>(keys->CreateItem(code));
  const bool hadObject = key->FTradeObject != toNone || key->FObjectSifr != 0 || key->FAltTradeObject != toNone ||
                         key->FAltObjectSifr != 0;
  const bool useMain = key->GetKeyFlag(kbdfUseMainChar), useAlt = key->GetKeyFlag(kbdfUseAltChar);
  key->FFlags = TKdbLayoutKeyFlags{};
  key->SetKeyFlag(kbdfUseMainChar, useMain);
  key->SetKeyFlag(kbdfUseAltChar, useAlt);
  if (object != nullptr) key->SetKeyFlag(kbdfOwnCaption, true);
  if (!hadObject) {
    key->FVisualMode = vmCaption;
    key->FBColor = vcl::TColor(0xFFFFFF);
    key->FTextColor = vcl::TColor(0);
    key->SetVisualType_Image(TImageIndex(0));
  }
  const TTradeObj kind = GetTradeObjOf(object);
  const int32_t ident = object != nullptr ? object->GetIdent() : 0;
  if (alternative) {
    key->SetAltTradeObject(kind);
    key->FAltObjectSifr = ident;
  } else {
    key->SetTradeObject(kind);
    key->FObjectSifr = ident;
  }
  SetKeyNames(key);
  if (!key->GetKeyFlag(kbdfOwnImage)) {
    TReferentItem* shown = key->GetObjectItem() != nullptr ? key->GetObjectItem() : key->GetAltObjectItem();
    if (auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(shown))
      key->SetVisualType_Image(visual->GetVisualType_Image());
  }
  return key;
}

void TKbdLayoutEditor::AssignChosenObject(bool alternative) {
  if (!CanAssign()) return;
  modified_ = true;
  TReferentItem* object = ChooseObject ? ChooseObject(type_ != nullptr && type_->FKitchenKeyb) : nullptr;
  if (object == nullptr) return;
  TvqKbdItem* item = panel_.Selected();
  Assign(item->KeyObject(), object, alternative);
  RefreshKey(item);
  Inspect();
}

void TKbdLayoutEditor::CreateEmpty() {
  if (!CanAssign()) return;
  modified_ = true;
  TvqKbdItem* item = panel_.Selected();
  Assign(item->KeyObject(), nullptr, false);
  RefreshKey(item);
  Inspect();
}

void TKbdLayoutEditor::Special(int tag, bool alternative) {
  if (tag < 0 || tag > kKbdSpecialAltTag || !CanAssign()) return;
  modified_ = true;
  TvqKbdItem* item = panel_.Selected();
  TKbdLayoutKey* key = Assign(item->KeyObject(), nullptr, alternative);
  key->SetTradeObject(toNone);
  key->FObjectSifr = KbdSpecialCode(tag);
  const std::string text = KbdSpecialText(key->FObjectSifr);
  key->SetName(dynstr040(text));
  key->SetAltName(dynstr040(text));
  RefreshKey(item);
  Inspect();
}

void TKbdLayoutEditor::RemoveAssignment() {
  if (!CanRemove()) return;
  modified_ = true;
  TvqKbdItem* item = panel_.Selected();
  // The inspector lets go of the key before it is freed.
  panel_.SetSelectedQuietly(nullptr);
  Inspect();
  working_->GetKeys()->DeleteByIdent(item->KeyObject());
  panel_.SetSelectedQuietly(item);
  RefreshKey(item);
  Inspect();
}

void TKbdLayoutEditor::ClearKeyboard() {
  if (!dialogs_.AskYesNo(Translate("Are you sure you want to clear the keyboard?"))) return;
  modified_ = true;
  TvqKbdItem* selected = panel_.Selected();
  panel_.SetSelectedQuietly(nullptr);
  Inspect();
  TKbdKeysCollection* keys = working_->GetKeys();
  for (int32_t i = keys->GetCount() - 1; i >= 0; --i)
    if (IsPresetProtected(keys->GetKey(i)) == 0) keys->DeleteByIdent(keys->GetKey(i)->GetIdent());
  panel_.SetSelectedQuietly(selected);
  RefreshAllKeys();
  Inspect();
}

bool TKbdLayoutEditor::CanDrag(const TvqKbdItem* item) {
  // A protected key is neither moved away nor swapped, as it cannot be cleared.
  TKbdLayoutKey* key = item != nullptr ? working_->GetKeys()->FindKey(item->KeyObject()) : nullptr;
  return key != nullptr && IsPresetProtected(key) == 0;
}

bool TKbdLayoutEditor::CanDrop(int32_t sourceCode, const TvqKbdItem* target) {
  if (target == nullptr || target->KeyObject() == sourceCode || IsFixedKey(target->KeyObject())) return false;
  TKbdLayoutKey* source = working_->GetKeys()->FindKey(sourceCode);
  TKbdLayoutKey* other = working_->GetKeys()->FindKey(target->KeyObject());
  return source != nullptr && IsPresetProtected(source) == 0 && (other == nullptr || IsPresetProtected(other) == 0);
}

void TKbdLayoutEditor::Drop(int32_t sourceCode, TvqKbdItem* target, bool alternative) {
  if (!CanDrop(sourceCode, target)) return;
  TKbdKeysCollection* keys = working_->GetKeys();
  modified_ = true;
  panel_.SetSelectedQuietly(nullptr);
  Inspect();
  TKbdLayoutKey* dragged = keys->FindKey(sourceCode);
  if (TKbdLayoutKey* other = keys->FindKey(target->KeyObject())) {
    TKbdLayoutKey swap(0);
    CopyKeyValues(swap, *other);
    CopyKeyValues(*other, *dragged);
    CopyKeyValues(*dragged, swap);
  } else {
    TKbdLayoutKey* moved = Assign(target->KeyObject(), nullptr, alternative);
    CopyKeyValues(*moved, *keys->FindKey(sourceCode));
    keys->DeleteByIdent(sourceCode);
  }
  RefreshKey(panel_.FindItem(sourceCode));
  panel_.SetSelectedQuietly(target);
  RefreshKey(target);
  Inspect();
}

bool TKbdLayoutEditor::CanDropItem(const TvqKbdItem* target) {
  if (target == nullptr || IsFixedKey(target->KeyObject())) return false;
  TKbdLayoutKey* key = working_->GetKeys()->FindKey(target->KeyObject());
  return key == nullptr || IsPresetProtected(key) == 0;
}

void TKbdLayoutEditor::DropItem(TReferentItem* item, TvqKbdItem* target, bool alternative) {
  if (item == nullptr || GetTradeObjOf(item) == toNone || !CanDropItem(target)) return;
  modified_ = true;
  Assign(target->KeyObject(), item, alternative);
  panel_.SetSelectedQuietly(target);
  RefreshKey(target);
  Inspect();
}

bool TKbdLayoutEditor::SaveUndo(bool undo) {
  if (!modified_ || reloading_ || ApplicationClosingHook()) return !modified_;
  reloading_ = true;
  ScopeExit reset([this] {
    reloading_ = false;
    Inspect();
  });
  try {
    if (undo || layout_ == nullptr) {
      TakeLayoutValues();
      RefreshAllKeys();
      modified_ = false;
    } else {
      layout_->BeginEdit();
      {
        ScopeFail cancel([this] { layout_->Cancel(); });
        CopyLayout(*layout_, *working_);
        layout_->Post();
      }
      takenImage_ = ObjectToNetString(layout_);
      modified_ = false;
    }
    // The name may have changed with the values taken or saved.
    UpdateCaption();
    return true;
  } catch (const Exception& e) {
    if (OnBringToFront) OnBringToFront();
    if (!undo) {
      if (dialogs_.AskYesNo(e.Message() + "\n" + Translate("Undo changes and continue?"))) {
        reloading_ = false;
        SaveUndo(true);
      }
    } else if (dialogs_.AskYesNo(e.Message() + "\n" + Translate("Can not continue. Exit program?"))) {
      RequestApplicationCloseHook();
    }
    return false;
  }
}

bool TKbdLayoutEditor::CloseQuery() {
  if (!modified_ || ApplicationClosingHook()) return true;
  if (OnBringToFront) OnBringToFront();
  const int answer =
      AskYesNoCancel(dialogs_, Translate("Current layout was modified. Do you want to save changes before exit?"));
  if (answer == kAnswerCancel) return false;
  if (answer == kAnswerNo) return true;
  return SaveUndo(false);
}

void TKbdLayoutEditor::LayoutChanged(const TNotifyArgs& args) {
  // Our own save and undo announce the item as well.
  if (layout_ == nullptr || reloading_ || args.ChangeType != nUpdated || args.Origin >= 2) return;
  if (args.Ident != layout_->GetIdent() && args.Item != layout_) return;
  // A lock or a re-read announces the item too; only new values are a change.
  if (ObjectToNetString(layout_) == takenImage_) return;
  if (OnBringToFront) OnBringToFront();
  if (!dialogs_.AskYesNo(Translate("Current layout was changed by other user. Do you want to reload it?"))) return;
  modified_ = true;
  SaveUndo(true);
}

void TKbdLayoutEditor::SaveKeysToFile(const std::string& fileName) {
  const std::string bytes = ObjectToNetString(working_->GetKeys());
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) ProcessErrorDescr(eKbdLayoutFileError, {TVarRec("write failed"), TVarRec(fileName)});
}

void TKbdLayoutEditor::LoadKeysFromFile(const std::string& fileName) {
  std::unique_ptr<TObject> read;
  try {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    if (error) throw Exception(error.message());
    if (size > kMaxKeysFileSize) throw Exception("file too large");
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    size_t consumed = 0;
    read = CreateObjectFromNetBytes(TKbdKeysCollection::StaticClass(), data.data(), data.size(), consumed);
  } catch (const Exception& e) {
    ProcessErrorDescr(eKbdLayoutFileError, {TVarRec(e.Message()), TVarRec(fileName)});
    return;
  }
  auto* keys = ObjectAs<TKbdKeysCollection>(read.get());
  if (keys == nullptr || keys->GetCount() == 0) return;
  modified_ = true;
  panel_.SetSelectedQuietly(nullptr);
  Inspect();
  TKbdKeysCollection* own = working_->GetKeys();
  for (int32_t i = 0; i < keys->GetCount(); ++i) {
    TKbdLayoutKey* key = keys->GetKey(i);
    if (panel_.FindItem(key->GetIdent()) == nullptr) continue;
    TKbdLayoutKey* target = own->FindKey(key->GetIdent());
    // A file neither replaces a protected key nor protects one.
    if (target != nullptr && IsPresetProtected(target) != 0) continue;
    if (target == nullptr) target = static_cast<TKbdLayoutKey*>(own->CreateItem(key->GetIdent()));
    const TvqPresetMode preset = target->FOvalisPreset;
    CopyKeyValues(*target, *key);
    target->FOvalisPreset = preset;
  }
  bool cleared = false;
  for (int32_t i = 0; i < own->GetCount(); ++i) {
    TKbdLayoutKey* key = own->GetKey(i);
    if (key->FTradeObject != toNone && key->GetObjectItem() == nullptr) {
      key->SetTradeObject(toNone);
      key->FObjectSifr = 0;
      cleared = true;
    }
    if (key->FAltTradeObject != toNone && key->GetAltObjectItem() == nullptr) {
      key->SetAltTradeObject(toNone);
      key->FAltObjectSifr = 0;
      cleared = true;
    }
  }
  if (cleared)
    dialogs_.ShowMessage(TMessageKind::Warning,
                         Translate("Some keys on layout have invalid object or alt. object field. Invalid "
                                   "field values will be cleared."));
  RefreshAllKeys();
}

QImage TKbdLayoutEditor::Bitmap(int32_t ppi) { return vq::PaintKbdImage(panel_, ppi); }

}  // namespace vq
