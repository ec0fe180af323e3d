// Property stores: remember chosen published properties of a form's
// components and the form's window placement between runs, in an ini file
// laid out as sections "path: ClassName" with quoted texts and bare numbers.
// Forms, the object grid and the inspector keep their layouts through them.
//
// GUI thread only (the shared ini image is not guarded).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/classes.h"

namespace vq {

class TMemIniFile;

VQ_ENUM(TvqStorageType, stIniFile, stRegistry, stStream);
VQ_ENUM(TvqStorageOption, soState, soPosition);
VQ_SET(TvqStorageOptions, TvqStorageOption);

// A component that answers one stored name for all its instances.
class IStoreNameProvider {
 public:
  virtual ~IStoreNameProvider() = default;
  virtual std::string GetStoreName() const = 0;
};

// The window placement record of a form, in screen pixels.
struct TWindowPlacementRec {
  std::int32_t Flags = 0;
  std::int32_t ShowCmd = 1;  // 0 hide, 1 normal, 2 minimised, 3 maximised
  std::int32_t MinX = -1, MinY = -1, MaxX = -1, MaxY = -1;
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // the normal rectangle
};

enum class TFormWindowState { Normal, Minimized, Maximized };

// What a store needs of its owner form; a form component implements it
// (formplacement.h gives the Qt one). Owners without it are not forms.
class IFormPlacement {
 public:
  virtual ~IFormPlacement() = default;
  virtual bool HasWindowHandle() const = 0;
  virtual bool IsMainForm() const = 0;
  virtual bool IsMdiChild() const = 0;
  virtual bool IsMdiFrame() const = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsSizeable() const = 0;
  // Positioned by the window system (default position) or centred on the screen.
  virtual bool HasDefaultPosition() const = 0;
  virtual bool IsCentered() const = 0;
  virtual void SetDesignedPosition() = 0;
  virtual TFormWindowState WindowState() const = 0;
  virtual void SetWindowState(TFormWindowState state) = 0;
  virtual TWindowPlacementRec GetPlacement() const = 0;
  virtual void SetPlacement(const TWindowPlacementRec& placement) = 0;
  virtual int ScreenPixelsPerInch() const = 0;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  virtual bool ApplicationMinimized() const = 0;
  // Minimises the whole application instead of the form.
  virtual void MinimizeApplication() = 0;
  virtual void UpdateNow() = 0;
};

class TvqCustomPropertiesStore;

// One stored component and the property paths stored for it.
class TvqPropertiesStoreComponent : public TCollectionItem {
  VQ_OBJECT(TvqPropertiesStoreComponent, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  TComponent* Component() const { return component_; }
  // Moves the free notification from the old component to the new one.
  void SetComponent(TComponent* component);
  // "Width", "OptionsView.RowHeaderWidth", "Font": one path per entry.
  std::vector<std::string> Properties;
  // "Component" + index when the component is missing or unnamed.
  std::string ObjectName() const;

 private:
  TvqCustomPropertiesStore* Store() const;
  TComponent* component_ = nullptr;
};

class TvqCustomPropertiesStore : public TComponent {
  VQ_OBJECT(TvqCustomPropertiesStore, TComponent)

 public:
  explicit TvqCustomPropertiesStore(TComponent* owner = nullptr);
  // Flushes the shared ini image, then frees the entries.
  ~TvqCustomPropertiesStore() override;

  TvqPropertiesStoreComponent* AddEntry(TComponent* component, std::vector<std::string> properties);
  int EntryCount() const;
  TvqPropertiesStoreComponent* Entry(int index) const;

  bool Active() const { return active_; }
  // Switching on restores at once.
  void SetActive(bool value);
  // The storage name set, or the store's Name when none.
  std::string StorageName() const;
  // A name holding ".\" (else "./") has everything up to and including its
  // first occurrence replaced by the base folder and "/" (not while designing).
  void SetStorageName(const std::string& value);
  TvqStorageType StorageType = stIniFile;
  std::string NamePrefix;
  TvqStorageOptions Options{soState, soPosition};
  bool UseFormName = true;

  // Restores placement and entries (only when active or forced).
  void Restore(bool force = false);
  // Saves entries, then placement (only when active or forced); never empties
  // the file first unless reCreate.
  void Store(bool reCreate = false, bool force = false);

  // The owner form's creation and destruction as the first loaded store of
  // the owner sees them: restore before the form's own creation code, save
  // after its destruction code. Other stores of the owner do nothing here.
  static void OwnerCreated(TComponent* owner);
  static void OwnerDestroying(TComponent* owner);
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  IFormPlacement* OwnerForm() const;
  std::vector<std::string> PropertyList(const TvqPropertiesStoreComponent& entry) const;
  std::string EntryPath(const TvqPropertiesStoreComponent& entry) const;
  std::string FormPath() const;
  // Resolves every listed path of entry: child objects (persistent objects
  // and collection items) go to onChild, plain published properties to onValue.
  void WalkEntry(
      const TvqPropertiesStoreComponent& entry,
      const std::function<void(const std::string& childPath, TObject* child)>& onChild,
      const std::function<void(const std::string& line, TObject* object, const TPropInfo* prop)>& onValue) const;
  void StoreEntry(TMemIniFile& ini, const TvqPropertiesStoreComponent& entry);
  void RestoreEntry(TMemIniFile& ini, const TvqPropertiesStoreComponent& entry);
  void StorePlacement(TMemIniFile& ini);
  void RestorePlacement(TMemIniFile& ini);

  bool active_ = true;
  std::string storageName_;
  TCollection* components_;
  // The owner this store restores and saves for; kept because the owner
  // may already have let go of the store when it is destroyed.
  const TComponent* hookedOwner_ = nullptr;
};

class TvqPropertiesStore : public TvqCustomPropertiesStore {
  VQ_OBJECT(TvqPropertiesStore, TvqCustomPropertiesStore)

 public:
  using TvqCustomPropertiesStore::TvqCustomPropertiesStore;
};

// The folder ".\" names: the current folder when first asked, unless set.
std::string StoreBaseFolder();
void SetStoreBaseFolder(const std::string& folder);
// Writes the shared ini image to its file (retried twice after 1,000 ms on
// the current clock; a third failure is ignored) and releases it.
void FlushSharedIniImage();

}  // namespace vq
