// The hall-plan designer without its window: one plan on a map panel, the
// tables that may still be placed on it, placing, removing, saving the plan
// in one edit and following what other stations change while it is open.
// The plan's blobs and its edit go through IHallPlanStore, so the rules can
// be driven without a server. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/mappanel.h"

namespace vq {

struct tErrorDescr;
class THallPlan;
class TReferentItem;
class Tvq7Table;
struct THallPlanEvent;

// The plan's blobs and edit state as the designer needs them.
class IHallPlanStore {
 public:
  virtual ~IHallPlanStore() = default;
  // The blob's stored bytes ("" when there is none).
  virtual std::string ReadBlob(THallPlan* plan, const std::string& name) = 0;
  virtual void BeginEdit(THallPlan* plan) = 0;
  virtual void WriteBlob(THallPlan* plan, const std::string& name, const std::string& data) = 0;
  virtual void Post(THallPlan* plan) = 0;
  virtual void Cancel(THallPlan* plan) = 0;
};

// Through the reference item: server blobs, its edit, post and cancel.
std::unique_ptr<IHallPlanStore> NewReferenceHallPlanStore();

extern tErrorDescr eHallPlanSave;  // 5113

class THallPlanDesign {
 public:
  static constexpr std::size_t kItemTextLength = 40;

  explicit THallPlanDesign(std::unique_ptr<IHallPlanStore> store);
  ~THallPlanDesign();

  THallPlan* Plan() const { return plan_; }
  THallPlanMapPanel* Panel() const { return panel_; }
  // Hands the panel to the widget that shows it; the design keeps using it
  // and must go before that widget.
  std::unique_ptr<THallPlanMapPanel> TakePanel() { return std::move(ownPanel_); }
  bool Modified() const { return modified_; }
  bool PictureChanged() const { return pictureChanged_; }
  // "Hall '%s'" with the plan's name; "" without a plan.
  std::string Caption() const;

  // Another plan (not none) becomes the edited one, loaded with its "DFM" read anew.
  void SetPlan(THallPlan* plan);
  // Reads the panel from the kept "DFM" text (read again when asked or
  // empty), the background picture (ignored when it does not decode) and the
  // plan's items; clean afterwards. A text that is no panel stream raises.
  void LoadPlan(bool readText);
  // Nothing to do when clean. A failed save cancels the plan's edit and asks
  // "Undo changes and continue?" with error 5113: Yes reloads and answers true.
  bool SavePlan();
  // Also notices a background changed on the panel itself (the inspector's
  // picture editor): the picture-changed flag is set then.
  void SetModified();
  // The panel's background; sets the picture-changed flag.
  void SetPicture(const QImage& image);

  // Active tables of this plan not on the map, grouped by table group (in
  // the groups' collection order, tables without a group last).
  std::vector<Tvq7Table*> PaletteTables() const;
  // One level of the palette. Under none: the active table groups without
  // an active parent group that have a table to place below them (at any
  // depth), then the tables to place without an active group. Under a
  // group: its sub-groups that pass, then its own tables to place.
  std::vector<TReferentItem*> PaletteChildren(TReferentItem* node) const;
  bool IsPlaceable(TReferentItem* item) const;
  // A reference editor's drag: exactly one placeable table.
  bool AcceptsDrop(const std::vector<TReferentItem*>& items) const;
  // A synchronised item for the table at (x, y); null when it is not placeable.
  TMapItem* PlaceTable(Tvq7Table* table, std::int32_t x, std::int32_t y);
  void DeleteItem(TMapItem* item);
  // After "Are you sure you want to remove all tables from the hall plan?".
  void ClearAll();

  // A change record of the hall-plan notifier.
  void HallEventReceived(const THallPlanEvent& event);

  // Yes/No questions; none answers No.
  std::function<bool(const std::string& question)> Ask;
  // The palette's tables may have changed.
  std::function<void()> OnPaletteChanged;
  // Modified or the loaded plan changed (captions, enabled actions).
  std::function<void()> OnStateChanged;
  // A map item took another place (a drag, a key, pulled inside the plan):
  // what shows its values reads them again.
  std::function<void()> OnItemMoved;

 private:
  // The "DFM" text anew, behind the wait window.
  void ReadText();
  void WritePlan();
  void Changed() const;
  void PaletteChanged() const;
  bool OnMap(std::int32_t ident) const;
  // Identifies the panel's own picture as it stands (-1: none, 0: empty).
  std::int64_t PictureKey() const;
  void FreeItemsOf(std::int32_t ident);

  std::unique_ptr<IHallPlanStore> store_;
  std::unique_ptr<THallPlanMapPanel> ownPanel_;
  THallPlanMapPanel* panel_ = nullptr;
  std::unique_ptr<TObject> events_;
  THallPlan* plan_ = nullptr;
  std::string dfm_;
  bool modified_ = false;
  bool pictureChanged_ = false;
  std::int64_t pictureKey_ = -1;
  bool asking_ = false;
  // A save is writing the plan.
  bool saving_ = false;
};

// The bitmap's stream form (BMP) and back; a null image for bytes that do not decode.
std::string HallPlanPictureBytes(const QImage& image);
QImage HallPlanPictureFromBytes(const std::string& bytes);

}  // namespace vq
