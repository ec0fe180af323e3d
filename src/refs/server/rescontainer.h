// The resource container the manager uploads to the reference server: an
// empty image followed by named entries, one "NAME" + i and one "DATA" + i
// entry per file of a folder tree (i as 4 upper-case hexadecimal digits),
// holding the file's relative path and its bytes. Both ends are ours: the
// station writes it, vq7refserv reads it, so the reader trusts nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vq {

struct TContainerEntry {
  std::string Name;  // "NAME0000", "DATA0000", ...
  std::string Data;
};

// The bytes of a container without entries.
std::string EmptyResourceContainer();
// Writes the empty container to file (replacing it).
void WriteEmptyResourceContainer(const std::string& file);
// Adds entries to the container in one update: written beside it and
// renamed over it, so a failure leaves the container as it was. An entry
// replaces one of the same name (without regard to case).
void AddContainerEntries(const std::string& file, const std::vector<TContainerEntry>& entries);
// The entries of a container's bytes in their order; EConvertError for
// anything that is not a well-formed container or holds more than
// maxEntries entries.
std::vector<TContainerEntry> ReadResourceContainer(const std::string& bytes, std::size_t maxEntries = 4096);

// Writes the container of folder's files (all of them, sub-folders too, in
// name order) to container, starting from an empty one when it does not
// exist. A file that can not be read is left out and numbering goes on
// without it. Answers the number of files added.
int BuildFolderContainer(const std::string& folder, const std::string& container);

struct TContainerFile {
  std::string Path;  // relative, '/'-separated
  std::string Data;
};
// The files of a container: each "NAME" entry with the "DATA" entry of the
// same number; an entry without its partner is dropped.
std::vector<TContainerFile> ContainerFiles(const std::vector<TContainerEntry>& entries);

}  // namespace vq
