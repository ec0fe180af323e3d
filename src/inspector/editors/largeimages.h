// The large image files of an item: a ";"-separated list of file names
// relative to the image folder (system parameter 241). Entries keep "\"
// between folders as stored; only names below the folder are taken: an
// absolute name, a drive or share, or a ".." step is refused, and the
// folder's own spelling is kept (file systems here know case).
#pragma once

#include <string>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"

namespace vq {

struct tErrorDescr;
extern tErrorDescr eImageFolderMissing;  // 5108
extern tErrorDescr eImageOutsideFolder;  // 5125

std::vector<std::string> SplitImageList(const std::string& value);
// Whether an entry names a file below the folder.
bool IsSafeImageEntry(const std::string& entry);
// The folder of parameter 241 with a trailing separator.
std::string LargeImageFolder();
// The file an entry names, for the file system; raises 5125 for an unsafe entry.
std::string ImageEntryPath(const std::string& folder, const std::string& entry);
// A chosen file as an entry ("\" between folders) when it lies below the folder; empty otherwise.
std::string ImageEntryOfFile(const std::string& folder, const std::string& file);
// The list with entry index (-1: the adding row; beyond the list: appended)
// set to text: a non-empty text replaces or appends, an empty one deletes.
// An unsafe text raises 5125 and changes nothing.
std::string StoreImageEntry(const std::string& list, int index, const std::string& text);

// The row of entry Index of a large-image list (0 the main row, -1 the adding row).
class TLargeImageFileNameProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TLargeImageFileNameProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void ButtonClick(TEditInfo& info) override;
  int Index = 0;
};

void RegisterLargeImageEditors();

}  // namespace vq
