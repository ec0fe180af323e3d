#include "ui/propstore.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "rtl/clock.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

constexpr const char* kEntryClass = "TvqPropertiesStoreComponent";

// -- the shared ini image ------------------------------------------------------

struct SharedImage {
  std::unique_ptr<TMemIniFile> ini;
  std::string name;
};

SharedImage& Shared() {
  static SharedImage image;
  return image;
}

void WriteWithRetries(TMemIniFile& ini) {
  for (int attempt = 0;; ++attempt) {
    try {
      ini.UpdateFile();
      return;
    } catch (const Exception&) {
      if (attempt == 2) return;
      ClockSleep(1000);
    }
  }
}

// The image of fileName; another name first writes and releases the old
// one, so no saved value is lost by switching files.
TMemIniFile& SharedIni(const std::string& fileName) {
  SharedImage& s = Shared();
  if (s.ini && SameText(s.name, fileName)) return *s.ini;
  FlushSharedIniImage();
  s.ini = std::make_unique<TMemIniFile>(fileName);
  s.name = fileName;
  return *s.ini;
}

std::string& BaseFolderSlot() {
  static std::string folder = std::filesystem::current_path().string();
  return folder;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A stored value as read: quoted text, else integer, else number, else text.
struct StoredValue {
  bool present = false;
  bool isText = true;
  std::string text;
  bool isInt = false;
  std::int64_t integer = 0;
  bool isFloat = false;
  double number = 0;
};

StoredValue ReadValue(const TCustomIniFile& ini, const std::string& section, const std::string& key) {
  StoredValue v;
  if (!ini.ValueExists(section, key)) return v;
  v.present = true;
  std::string raw = ini.ReadString(section, key, "");
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    v.text = raw.substr(1, raw.size() - 2);
    return v;
  }
  v.text = raw;
  if (TryStrToInt64(raw, v.integer)) {
    v.isText = false;
    v.isInt = true;
  } else if (TryStrToFloat(raw, v.number)) {
    v.isText = false;
    v.isFloat = true;
  }
  return v;
}

bool IsChildObject(const TObject* object) { return object && object->Is<TPersistent>() && !object->Is<TComponent>(); }

bool ItemIndexOf(const TObject* object, const std::string& name, int& index) {
  auto* collection = ObjectAs<TCollection>(const_cast<TObject*>(object));
  return collection && TryStrToInt(name, index) && index >= 0 && index < collection->Count() &&
         std::to_string(index) == name;
}

// Walks "A.B.C" from object: each head names a property holding a child
// object or an item index of a collection. Null when it does not resolve.
TObject* ResolvePath(TObject* object, std::string path, std::string& last) {
  while (object) {
    const std::size_t dot = path.find('.');
    if (dot == std::string::npos) {
      last = path;
      return object;
    }
    const std::string head = path.substr(0, dot);
    path = path.substr(dot + 1);
    int index = 0;
    const TPropInfo* prop = object->ClassType()->FindProperty(head);
    if (prop && prop->Kind == tkClass && prop->HasGetter()) {
      TObject* child = GetObjectProp(object, prop);
      object = IsChildObject(child) ? child : nullptr;
    } else if (ItemIndexOf(object, head, index)) {
      object = static_cast<TCollection*>(object)->Items(index);
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

// The stored text of a plain value; false for nothing to store.
bool ValueText(const TObject* object, const TPropInfo* prop, std::string& out) {
  if (!prop->HasGetter()) return false;
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
      out = std::to_string(GetInt64Prop(object, prop));
      return true;
    case tkEnumeration:
      out = Quoted(GetEnumName(prop->PropType, GetOrdProp(object, prop)));
      return true;
    case tkFloat:
      out = FloatToStr(GetFloatProp(object, prop));
      return true;
    case tkString:
    case tkLString:
    case tkWString:
      out = Quoted(GetStrProp(object, prop));
      return true;
    case tkSet:
      out = Quoted(GetSetProp(object, prop, true));
      return true;
    case tkClass: {
      TObject* value = GetObjectProp(object, prop);
      if (!value) {
        out = Quoted("");
        return true;
      }
      if (auto* component = ObjectAs<TComponent>(value)) {
        out = Quoted(component->Name());
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

TComponent* FindComponentNear(const TComponent* near, const TComponent* storeOwner, const std::string& name) {
  for (const TComponent* c : std::initializer_list<const TComponent*>{near ? near->Owner() : nullptr, storeOwner})
    if (c)
      if (TComponent* found = c->FindComponent(name)) return found;
  return nullptr;
}

// Applies a stored value by the property's kind; values that do not fit are
// skipped and the property keeps its value.
void ApplyValue(TObject* object, const TPropInfo* prop, const StoredValue& v, const TComponent* storeOwner) {
  if (!prop->HasSetter()) return;
  try {
    switch (prop->Kind) {
      case tkInteger:
      case tkChar:
      case tkWChar:
      case tkInt64:
        if (v.isInt) SetInt64Prop(object, prop, v.integer);
        return;
      case tkEnumeration: {
        const int value = GetEnumValue(prop->PropType, v.text);
        if (value >= 0) SetOrdProp(object, prop, value);
        return;
      }
      case tkFloat:
        if (v.isFloat || v.isInt) SetFloatProp(object, prop, v.isInt ? static_cast<double>(v.integer) : v.number);
        return;
      case tkString:
      case tkLString:
      case tkWString:
        SetStrProp(object, prop, v.text);
        return;
      case tkSet:
        SetSetProp(object, prop, v.text);
        return;
      case tkClass: {
        if (v.text.empty()) {
          SetObjectProp(object, prop, nullptr);
          return;
        }
        const TComponent* near = ObjectAs<TComponent>(object);
        if (TComponent* found = FindComponentNear(near, storeOwner, v.text)) SetObjectProp(object, prop, found);
        return;
      }
      default:
        return;
    }
  } catch (const EPropertyConvertError&) {
  } catch (const EPropertyError&) {
  }
}

void WriteChild(TMemIniFile& ini, const std::string& path, TObject* object) {
  const std::string section = path + ": " + object->ClassName();
  std::string text;
  for (const TPropInfo* prop : object->ClassType()->Properties()) {
    if (prop->Kind == tkClass && prop->HasGetter()) {
      TObject* child = GetObjectProp(object, prop);
      if (IsChildObject(child)) {
        WriteChild(ini, path + "/" + prop->Name, child);
        continue;
      }
    }
    if (ValueText(object, prop, text)) ini.WriteString(section, prop->Name, text);
  }
  if (auto* collection = ObjectAs<TCollection>(object))
    for (int i = 0; i < collection->Count(); ++i) WriteChild(ini, path + "/" + std::to_string(i), collection->Items(i));
}

void ReadChild(TMemIniFile& ini, const std::string& path, TObject* object, const TComponent* storeOwner) {
  const std::string section = path + ": " + object->ClassName();
  for (const TPropInfo* prop : object->ClassType()->Properties()) {
    if (prop->Kind == tkClass && prop->HasGetter()) {
      TObject* child = GetObjectProp(object, prop);
      if (IsChildObject(child)) {
        ReadChild(ini, path + "/" + prop->Name, child, storeOwner);
        continue;
      }
    }
    const StoredValue v = ReadValue(ini, section, prop->Name);
    if (v.present) ApplyValue(object, prop, v, storeOwner);
  }
  if (auto* collection = ObjectAs<TCollection>(object))
    for (int i = 0; i < collection->Count(); ++i)
      ReadChild(ini, path + "/" + std::to_string(i), collection->Items(i), storeOwner);
}

std::string RectText(int a, int b, int c, int d) {
  return Quoted(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d));
}

// Words separated by blanks and commas; fallback for a missing or bad one.
std::vector<std::int32_t> Words(const std::string& text, const std::vector<std::int32_t>& fallback) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + ",") {
    if (c == ',' || c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<std::int32_t> out = fallback;
  for (std::size_t i = 0; i < out.size() && i < words.size(); ++i) {
    std::int32_t value = 0;
    if (TryStrToInt(words[i], value)) out[i] = value;
  }
  return out;
}

std::map<const TComponent*, TvqCustomPropertiesStore*>& HookingStores() {
  static std::map<const TComponent*, TvqCustomPropertiesStore*> stores;
  return stores;
}

}  // namespace

std::string StoreBaseFolder() { return BaseFolderSlot(); }
void SetStoreBaseFolder(const std::string& folder) { BaseFolderSlot() = folder; }

void FlushSharedIniImage() {
  SharedImage& s = Shared();
  if (!s.ini) return;
  WriteWithRetries(*s.ini);
  s.ini.reset();
  s.name.clear();
}

// -- entries ---------------------------------------------------------------------------

VQ_BEGIN_CLASS(TvqPropertiesStoreComponent)
VQ_END_CLASS

TvqCustomPropertiesStore* TvqPropertiesStoreComponent::Store() const {
  auto* owned = Collection() ? dynamic_cast<TOwnedCollection*>(Collection()) : nullptr;
  return owned ? dynamic_cast<TvqCustomPropertiesStore*>(owned->GetOwner()) : nullptr;
}

void TvqPropertiesStoreComponent::SetComponent(TComponent* component) {
  if (component == component_) return;
  TvqCustomPropertiesStore* store = Store();
  if (component_ && store && !component_->ComponentState().Contains(csDestroying))
    component_->RemoveFreeNotification(store);
  component_ = component;
  if (component_ && store) component_->FreeNotification(store);
}

std::string TvqPropertiesStoreComponent::ObjectName() const {
  std::string name;
  if (auto* provider = dynamic_cast<const IStoreNameProvider*>(component_))
    name = provider->GetStoreName();
  else if (component_)
    name = component_->Name();
  return name.empty() ? "Component" + std::to_string(Index()) : name;
}

// -- the store --------------------------------------------------------------------------

VQ_BEGIN_CLASS(TvqCustomPropertiesStore)
VQ_END_CLASS
VQ_BEGIN_CLASS(TvqPropertiesStore)
VQ_END_CLASS

TvqCustomPropertiesStore::TvqCustomPropertiesStore(TComponent* owner)
    : TComponent(owner), components_(new TOwnedCollection(this, TvqPropertiesStoreComponent::StaticClass())) {
  // It forgets an entry's component that goes from the form it stores.
  ListenToOwner();
}

TvqCustomPropertiesStore::~TvqCustomPropertiesStore() {
  try {
    FlushSharedIniImage();
  } catch (...) {
  }
  if (hookedOwner_) {
    auto& stores = HookingStores();
    if (auto it = stores.find(hookedOwner_); it != stores.end() && it->second == this) stores.erase(it);
  }
  delete components_;
}

TvqPropertiesStoreComponent* TvqCustomPropertiesStore::AddEntry(TComponent* component,
                                                                std::vector<std::string> properties) {
  auto* entry = static_cast<TvqPropertiesStoreComponent*>(components_->Add());
  entry->SetComponent(component);
  entry->Properties = std::move(properties);
  return entry;
}

int TvqCustomPropertiesStore::EntryCount() const { return components_->Count(); }
TvqPropertiesStoreComponent* TvqCustomPropertiesStore::Entry(int index) const {
  return static_cast<TvqPropertiesStoreComponent*>(components_->Items(index));
}

void TvqCustomPropertiesStore::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (active_) Restore(false);
}

std::string TvqCustomPropertiesStore::StorageName() const { return storageName_.empty() ? Name() : storageName_; }

void TvqCustomPropertiesStore::SetStorageName(const std::string& value) {
  if (value == storageName_) return;
  storageName_ = value;
  if (ComponentState().Contains(csDesigning)) return;
  std::size_t at = storageName_.find(".\\");
  if (at == std::string::npos) at = storageName_.find("./");
  if (at == std::string::npos) return;
  std::string rest = storageName_.substr(at + 2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  storageName_ = StoreBaseFolder() + "/" + rest;
}

void TvqCustomPropertiesStore::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || component == this || component == Owner()) return;
  for (int i = components_->Count() - 1; i >= 0; --i)
    if (Entry(i)->Component() == component) components_->Delete(i);
}

void TvqCustomPropertiesStore::Loaded() {
  TComponent::Loaded();
  if (ComponentState().Contains(csDesigning) || !OwnerForm()) return;
  auto& stores = HookingStores();
  if (stores.count(Owner())) return;
  stores[Owner()] = this;
  hookedOwner_ = Owner();
}

void TvqCustomPropertiesStore::OwnerCreated(TComponent* owner) {
  auto& stores = HookingStores();
  if (auto it = stores.find(owner); it != stores.end()) it->second->Restore(false);
}

void TvqCustomPropertiesStore::OwnerDestroying(TComponent* owner) {
  auto& stores = HookingStores();
  auto it = stores.find(owner);
  if (it == stores.end() || it->second->StorageType == stStream) return;
  it->second->Store(false, false);
}

IFormPlacement* TvqCustomPropertiesStore::OwnerForm() const { return dynamic_cast<IFormPlacement*>(Owner()); }

std::vector<std::string> TvqCustomPropertiesStore::PropertyList(const TvqPropertiesStoreComponent& entry) const {
  IFormPlacement* form = OwnerForm();
  const bool skipSizes = entry.Component() && entry.Component()->Owner() == Owner() && form &&
                         !Options.Contains(soState) && form->WindowState() != TFormWindowState::Normal;
  if (!skipSizes) return entry.Properties;
  std::vector<std::string> list;
  for (const std::string& line : entry.Properties)
    if (line.find("Width") == std::string::npos && line.find("Height") == std::string::npos) list.push_back(line);
  return list;
}

std::string TvqCustomPropertiesStore::EntryPath(const TvqPropertiesStoreComponent& entry) const {
  return NamePrefix.empty() ? entry.ObjectName() : NamePrefix + "." + entry.ObjectName();
}

std::string TvqCustomPropertiesStore::FormPath() const {
  if (!UseFormName) return "";
  std::string name;
  if (auto* provider = dynamic_cast<const IStoreNameProvider*>(Owner()))
    name = provider->GetStoreName();
  else if (Owner())
    name = Owner()->Name();
  return NamePrefix.empty() ? name : NamePrefix + "." + name;
}

void TvqCustomPropertiesStore::WalkEntry(
    const TvqPropertiesStoreComponent& entry,
    const std::function<void(const std::string& childPath, TObject* child)>& onChild,
    const std::function<void(const std::string& line, TObject* object, const TPropInfo* prop)>& onValue) const {
  if (!entry.Component()) return;
  const std::string path = EntryPath(entry);
  std::string last;
  for (const std::string& line : PropertyList(entry)) {
    TObject* object = ResolvePath(entry.Component(), line, last);
    if (!object) continue;
    int index = 0;
    if (ItemIndexOf(object, last, index)) {
      onChild(path + "/" + line, static_cast<TCollection*>(object)->Items(index));
      continue;
    }
    const TPropInfo* prop = object->ClassType()->FindProperty(last);
    if (!prop) continue;
    if (prop->Kind == tkClass && prop->HasGetter()) {
      TObject* child = GetObjectProp(object, prop);
      if (IsChildObject(child)) {
        onChild(path + "/" + line, child);
        continue;
      }
    }
    onValue(line, object, prop);
  }
}

void TvqCustomPropertiesStore::StoreEntry(TMemIniFile& ini, const TvqPropertiesStoreComponent& entry) {
  const std::string section = EntryPath(entry) + ": " + kEntryClass;
  std::string text;
  WalkEntry(
      entry, [&](const std::string& childPath, TObject* child) { WriteChild(ini, childPath, child); },
      [&](const std::string& line, TObject* object, const TPropInfo* prop) {
        if (ValueText(object, prop, text)) ini.WriteString(section, line, text);
      });
}

void TvqCustomPropertiesStore::RestoreEntry(TMemIniFile& ini, const TvqPropertiesStoreComponent& entry) {
  const std::string section = EntryPath(entry) + ": " + kEntryClass;
  WalkEntry(
      entry, [&](const std::string& childPath, TObject* child) { ReadChild(ini, childPath, child, Owner()); },
      [&](const std::string& line, TObject* object, const TPropInfo* prop) {
        const StoredValue v = ReadValue(ini, section, line);
        if (v.present) ApplyValue(object, prop, v, Owner());
      });
}

void TvqCustomPropertiesStore::StorePlacement(TMemIniFile& ini) {
  IFormPlacement* form = OwnerForm();
  if (!form || ComponentState().Contains(csLoading) || !form->HasWindowHandle()) return;
  TWindowPlacementRec p = form->GetPlacement();
  if (form->IsMainForm() && form->ApplicationMinimized()) p.ShowCmd = 2;
  if (form->IsMdiChild() && form->WindowState() == TFormWindowState::Minimized) p.Flags |= 1;
  const std::string section = FormPath() + ": " + kEntryClass;
  ini.WriteString(section, "{Flags}", std::to_string(p.Flags));
  ini.WriteString(section, "{ShowCmd}", std::to_string(p.ShowCmd));
  ini.WriteString(section, "{PixelsPerInch}", std::to_string(form->ScreenPixelsPerInch()));
  ini.WriteString(section, "{MinMaxPos}", RectText(p.MinX, p.MinY, p.MaxX, p.MaxY));
  ini.WriteString(section, "{NormPos}", RectText(p.Left, p.Top, p.Right, p.Bottom));
}

void TvqCustomPropertiesStore::RestorePlacement(TMemIniFile& ini) {
  IFormPlacement* form = OwnerForm();
  if (!form || ComponentState().Contains(csLoading) || !form->HasWindowHandle()) return;
  const std::string section = FormPath() + ": " + kEntryClass;
  TWindowPlacementRec p = form->GetPlacement();
  if (!form->IsVisible()) p.ShowCmd = 0;
  if (Options.Contains(soPosition)) {
    bool found = false;
    p.Flags = ini.ReadInteger(section, "{Flags}", 0);
    const StoredValue minMax = ReadValue(ini, section, "{MinMaxPos}");
    if (!minMax.text.empty()) {
      found = true;
      const auto w = Words(minMax.text, {0, 0, 0, 0});
      p.MinX = w[0], p.MinY = w[1], p.MaxX = w[2], p.MaxY = w[3];
    }
    const StoredValue norm = ReadValue(ini, section, "{NormPos}");
    const TWindowPlacementRec now = form->GetPlacement();
    if (!norm.text.empty()) {
      found = true;
      const auto w = Words(norm.text, {now.Left, now.Top, now.Right, now.Bottom});
      p.Left = w[0], p.Top = w[1], p.Right = w[2], p.Bottom = w[3];
    }
    const int ppi = ini.ReadInteger(section, "{PixelsPerInch}", 0);
    if (ppi != 0 && ppi != form->ScreenPixelsPerInch()) found = false;
    if (found) {
      if (!form->IsSizeable()) {
        p.Right = p.Left + (now.Right - now.Left);
        p.Bottom = p.Top + (now.Bottom - now.Top);
      }
      if (p.Left < p.Right) {
        if (form->IsCentered()) form->SetDesignedPosition();
        if (form->ScreenWidth() < p.Left) {
          p.Right -= p.Left;
          p.Left = 0;
        }
        if (form->ScreenHeight() < p.Top) {
          p.Bottom -= p.Top;
          p.Top = 0;
        }
        form->SetPlacement(p);
      }
    }
  }
  if (Options.Contains(soState)) {
    TFormWindowState state = TFormWindowState::Normal;
    const bool mainLike = form->IsMainForm();
    if (mainLike && (form->IsMdiFrame() || form->HasDefaultPosition())) state = TFormWindowState::Maximized;
    switch (ini.ReadInteger(section, "{ShowCmd}", 0)) {
      case 1:
      case 5:
      case 9:
        state = TFormWindowState::Normal;
        break;
      case 2:
      case 6:
      case 7:
        state = TFormWindowState::Minimized;
        break;
      case 3:
        state = TFormWindowState::Maximized;
        break;
      default:
        break;
    }
    if (state == TFormWindowState::Minimized && mainLike) {
      form->MinimizeApplication();
      return;
    }
    form->SetWindowState(state);
  }
  form->UpdateNow();
}

void TvqCustomPropertiesStore::Restore(bool force) {
  if (!active_ && !force) return;
  if (StorageType != stIniFile) return;  // no registry here; nothing assigns a stream
  TMemIniFile& ini = SharedIni(StorageName());
  if (!Options.Empty()) RestorePlacement(ini);
  for (int i = 0; i < EntryCount(); ++i) RestoreEntry(ini, *Entry(i));
}

void TvqCustomPropertiesStore::Store(bool reCreate, bool force) {
  if (!active_ && !force) return;
  if (StorageType != stIniFile) return;
  FlushSharedIniImage();
  if (reCreate) std::filesystem::remove(StorageName());
  TMemIniFile& ini = SharedIni(StorageName());
  for (int i = 0; i < EntryCount(); ++i) StoreEntry(ini, *Entry(i));
  if (!Options.Empty()) StorePlacement(ini);
}

}  // namespace vq
