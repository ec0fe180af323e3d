// The work-module descriptions this server keeps: one descriptor file per
// module (the descriptor in net object form, as TWModDescript::SaveToFile
// writes it, named *.wmd) in the modules folder. They are read at the start
// into the process-wide descriptor list, where the cash-parameter store
// learns which parameter values are secrets, and served to the logged-in
// clients ("AGetWorkModDescList"). Beside them lie the modules' own files,
// packed, which the clients fetch by name ("AGetWorkModFile").
#pragma once

#include <string>

namespace vq {

class TReferentItem;

inline constexpr const char* kWorkModuleFileExt = ".wmd";

// Fills the process-wide list from the folder's descriptor files, in name
// order; a missing folder holds none. A file that cannot be read stops the
// start (EReadError naming it): its secrets would otherwise show in clear.
// Answers the number of descriptors read.
int LoadWorkModules(const std::string& folder);
// Writes every descriptor of the process-wide list into folder (created
// when missing), one file per module, as LoadWorkModules reads them.
void SaveWorkModules(const std::string& folder);
// Registers "AGetWorkModDescList" and "AGetWorkModFile" (the packed file of
// that bare name in folder, as kept; a name that is no bare file name or a
// file the folder lacks raises EFOpenError naming the module, not the folder).
void RegisterWorkModuleFunctions(const std::string& folder);
// The reference server's rule of who reads a cash-parameter password in
// clear (the program's start-up installs it): the server's own work, an
// administrator (the secrets of every item), a user who may edit those
// parameters, and the station whose configuration holds it.
bool CallerSeesParamSecrets(TReferentItem* item);
// Empties the list (the stop).
void UnloadWorkModules();

}  // namespace vq
