#include "inspector/editors/largeimages.h"

#include <QFileDialog>
#include <filesystem>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/values/vqclass.h"
#include "domain/settings/parameters.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eImageFolderMissing{.Code = 5108, .Raise = 1, .NoLastError = 1, .Format = "Directory '%s' does not exists"};
tErrorDescr eImageOutsideFolder{
    .Code = 5125, .Raise = 1, .NoLastError = 1, .Format = "Image file '%s' must lie below the image folder"};

namespace {

constexpr int32_t kParamImageFolder = 241;

std::vector<std::string> Steps(const std::string& entry) {
  std::vector<std::string> steps;
  std::string step;
  for (char c : entry) {
    if (c == '\\' || c == '/') {
      steps.push_back(step);
      step.clear();
    } else {
      step += c;
    }
  }
  steps.push_back(step);
  return steps;
}

}  // namespace

std::vector<std::string> SplitImageList(const std::string& value) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t semi = value.find(';', start);
    if (semi == std::string::npos) semi = value.size();
    std::string entry = Trim(value.substr(start, semi - start));
    if (!entry.empty()) entries.push_back(entry);
    start = semi + 1;
  }
  return entries;
}

bool IsSafeImageEntry(const std::string& entry) {
  if (entry.empty() || entry.front() == '\\' || entry.front() == '/') return false;
  if (entry.size() > 1 && entry[1] == ':') return false;  // a drive
  for (const std::string& step : Steps(entry))
    if (step.empty() || step == "." || step == "..") return false;
  return true;
}

std::string LargeImageFolder() {
  std::string folder = GetParameterStringValue(kParamImageFolder, "");
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

std::string ImageEntryPath(const std::string& folder, const std::string& entry) {
  if (!IsSafeImageEntry(entry)) ProcessErrorDescr(eImageOutsideFolder, {TVarRec(entry)});
  std::string path = folder;
  for (const std::string& step : Steps(entry)) path += step + "/";
  path.pop_back();
  return path;
}

std::string ImageEntryOfFile(const std::string& folder, const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base = fs::weakly_canonical(fs::path(folder), error);
  const fs::path chosen = fs::weakly_canonical(fs::path(file), error);
  if (error) return {};
  const fs::path relative = chosen.lexically_relative(base);
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return {};
  std::string entry;
  for (const fs::path& step : relative) entry += (entry.empty() ? "" : "\\") + step.string();
  return IsSafeImageEntry(entry) ? entry : std::string();
}

std::string StoreImageEntry(const std::string& list, int index, const std::string& text) {
  std::vector<std::string> entries = SplitImageList(list);
  const std::string entry = Trim(text);
  if (!entry.empty() && !IsSafeImageEntry(entry)) ProcessErrorDescr(eImageOutsideFolder, {TVarRec(entry)});
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    if (!entry.empty()) entries.push_back(entry);
  } else if (entry.empty()) {
    entries.erase(entries.begin() + index);
  } else {
    entries[size_t(index)] = entry;
  }
  std::string joined;
  for (const std::string& e : entries) joined += (joined.empty() ? "" : ";") + e;
  return joined;
}

bool TLargeImageFileNameProperty::GetAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly) return true;
  if (attribute == paMultiSelect) return false;
  return TvqStringProperty::GetAttribute(attribute);
}

void TLargeImageFileNameProperty::GetValueText(std::string& text) {
  const std::vector<std::string> entries = SplitImageList(GetStrValue());
  if (Index < 0 || Index >= static_cast<int>(entries.size()))
    text = Translate("<Click '...' to add an image>");
  else
    text = entries[size_t(Index)];
}

void TLargeImageFileNameProperty::internalSetValue(const std::string& value) {
  TvqStringProperty::internalSetValue(StoreImageEntry(GetStrValue(), Index, value));
}

void TLargeImageFileNameProperty::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex == 1) {
    SetValue("");
    return;
  }
  const std::string folder = LargeImageFolder();
  const std::vector<std::string> entries = SplitImageList(GetStrValue());
  const bool existing = Index >= 0 && Index < static_cast<int>(entries.size());
  const std::string current = existing ? ImageEntryPath(folder, entries[size_t(Index)]) : std::string();
  const std::string where = existing ? std::filesystem::path(current).parent_path().string() : folder;
  if (where.empty() || !std::filesystem::is_directory(where)) ProcessErrorDescr(eImageFolderMissing, {TVarRec(where)});
  TFileChoice choice;
  choice.Filter = "Images|*.bmp;*.png;*.jpg;*.jpeg;*.gif";
  choice.Start = current.empty() ? folder : current;
  const std::string chosen = Dialogs().ChooseFile(choice);
  if (chosen.empty()) RaisePropertyUnchanged();
  const std::string entry = ImageEntryOfFile(folder, chosen);
  if (entry.empty()) RaisePropertyUnchanged();  // a file elsewhere is ignored
  SetValue(entry);
}

void RegisterLargeImageEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPropertyEditor(VQ_TYPEINFO(TLargeImageFileName), nullptr, "",
                         TLargeImageFileNameProperty::StaticEditorClass());
  RegisterPropertyEditor(VQ_TYPEINFO(TLargeImageFileNames), nullptr, "",
                         TLargeImageFileNameProperty::StaticEditorClass());
}

}  // namespace vq
