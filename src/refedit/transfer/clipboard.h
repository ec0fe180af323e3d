// Copy and cut of reference items between the editor windows of one
// program: the clipboard carries only (ident, collection number) pairs in
// two private formats, the items stay in their collections. The processor
// keeps its own copy of the pairs, forgets them as soon as anyone else
// writes the clipboard, and has the editors redraw their cut marks. Also the
// process-wide list of items dragged out of an editor. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"

namespace vq {

class TReferentItem;
class TfmRefEdit;

// The two formats, registered by name so every instance of the program
// agrees on them.
inline constexpr const char* kClipFormatItems = "VQ7-CRI: Collection of Referent Items";
inline constexpr const char* kClipFormatApp = "VQ7-CRI-APP: Collection of Referent Items";

// What the clipboard holds of ours.
enum : uint8_t { ckNone = 0, ckCopied = 1, ckCut = 2 };

struct TClipEntry {
  int32_t Ident = 0;
  // The fixed number of the item's collection; 0 outside reference collections.
  int32_t RefNo = 0;
  bool operator==(const TClipEntry&) const = default;
};

// The entries of list's items in order (empty positions leave no gap), and
// the block they make: the kind, then per entry ident and collection number
// as little-endian 32-bit values, 1 + 8 n bytes with no count.
std::vector<TClipEntry> ClipEntriesOf(const std::vector<TReferentItem*>& list);
std::string WriteClipBlock(uint8_t kind, const std::vector<TClipEntry>& entries);
// Reads a block back; false (nothing read) unless it is exactly 1 + 8 n
// bytes with kind 1 or 2.
bool ReadClipBlock(std::string_view block, uint8_t& kind, std::vector<TClipEntry>& entries);
// The 4-byte application block of an instance token.
std::string WriteAppBlock(uint32_t token);

// The system clipboard as the processor uses it.
class IClipStore {
 public:
  virtual ~IClipStore() = default;
  // Replaces the clipboard's contents with the two formats.
  virtual void Write(const std::string& items, const std::string& app) = 0;
  // Both formats' contents; false when either is missing.
  virtual bool Read(std::string& items, std::string& app) = 0;
  virtual void Clear() = 0;
};
// The QClipboard of the running application; a clipboard of the process
// alone (for a program without one).
std::unique_ptr<IClipStore> MakeQtClipStore();
std::unique_ptr<IClipStore> MakeMemoryClipStore();

// Posts message 1431 to every editor window; tests count it.
void DefaultPostCutMarks();
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void()> PostCutMarksHook{&DefaultPostCutMarks};

class TvqCopyPasteProcessor {
 public:
  // token stands for the instance (in place of a window handle): a random
  // 32-bit value per process for the shared processor.
  TvqCopyPasteProcessor(std::unique_ptr<IClipStore> store, uint32_t token);
  ~TvqCopyPasteProcessor();
  TvqCopyPasteProcessor(const TvqCopyPasteProcessor&) = delete;
  TvqCopyPasteProcessor& operator=(const TvqCopyPasteProcessor&) = delete;

  // Writes the items of list (kind 1 copy, 2 cut); nothing for an empty
  // list or one without items.
  void CopyToClipboard(uint8_t kind, const std::vector<TReferentItem*>& list);
  // Both formats are there, carry this instance's token, and the block is
  // the one written last (another size or another token is not ours).
  bool HasOwnContent();
  void ClearIfOwn();
  // The clipboard changed: own content keeps the entries, anything else
  // clears them; a cut before or after has the editors redraw.
  void ClipboardChanged();
  // Follows the application clipboard's change signal from now on.
  void WatchQtClipboard();

  uint8_t ClipKind() const { return kind_; }
  uint32_t Token() const { return token_; }
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  // (0, 0) outside the entries.
  TClipEntry GetEntry(int index) const;
  // The entry's item by collection number and ident; null when gone.
  TReferentItem* GetEntryItem(int index) const;
  // The first entry of the item; -1 for null or none.
  int IndexOfItem(const TReferentItem* item) const;
  // The item is marked cut: a cut is pending and it is among the entries.
  bool IsCut(const TReferentItem* item) const { return kind_ == ckCut && IndexOfItem(item) >= 0; }

 private:
  struct TWatch;
  std::unique_ptr<IClipStore> store_;
  std::unique_ptr<TWatch> watch_;
  uint32_t token_;
  uint8_t kind_ = ckNone;
  std::vector<TClipEntry> entries_;
  std::string written_;
};

// The processor of the program, made on first use over the application's
// clipboard (an in-memory one without an application).
TvqCopyPasteProcessor& GetCopyPasteProcessor();

// The state image of an item in an editor: 5 while it is marked cut, else
// GetItemStateIndex.
int GetItemStateWithCut(TReferentItem* item, bool withLockMark);

// The items dragged out of a reference editor, one list for the program.
std::vector<TReferentItem*>& GetDragItems();

// Where the dragged items came from (the window, and whether its tree) from
// the drag's start, and whether the drop copies once it lands: a form's own
// drop rules may depend on both.
struct TDragSource {
  const TfmRefEdit* Window = nullptr;
  bool FromTree = false;
  bool Copy = false;
};
TDragSource& GetDragSource();

}  // namespace vq
