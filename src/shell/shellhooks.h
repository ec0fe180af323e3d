// The questions the login form, the main frame and the program body ask the
// manager: required hooks with do-nothing defaults, filled by InitManagerHooks
// (managerhooks.h) at start-up, or by a test.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "rtl/requiredhook.h"

namespace vq {

class TCustomIniFile;
class TManUserInfo;
class TfmEnter;

// (step, count) of a long load; answers false to stop.
using TProgressProc = std::function<bool(int step, int count)>;

inline Hook<std::string()> CaptionSuffixHook{[] { return std::string(); }};
inline Hook<void(const std::string& clientName, const std::string& iniFile)> NetKernelInitHook{
    [](const std::string&, const std::string&) {}};
inline Hook<void(const TCustomIniFile& ini)> ManagerIniLoaderHook{[](const TCustomIniFile&) {}};
// Raises when the server refuses the user.
inline Hook<void(const std::string& user, const std::string& password, TManUserInfo& record)> LoginHook{
    [](const std::string&, const std::string&, TManUserInfo&) {}};
inline Hook<void(const std::string& server)> ServerNamePublisherHook{[](const std::string&) {}};
inline Hook<void()> LocalDBPreparedHook{[] {}};
inline Hook<void(const TProgressProc& progress)> ReferenceLoaderHook{[](const TProgressProc&) {}};
inline Hook<void(const TProgressProc& progress)> SyncAfterLoginHook{[](const TProgressProc&) {}};
inline Hook<void()> PreparationHook{[] {}};
// The login form is built: the manager loads the image lists meanwhile.
inline Hook<void(TfmEnter& form)> LoginFormConstructedHook{[](TfmEnter&) {}};
// The connection watcher's and the Ping button's question; true while reachable.
inline Hook<bool()> ConnectionCheckHook{[] { return true; }};
// Server-kept settings files (user.ini, dflt.ini, tmpl.ini) in the current folder.
inline Hook<void(const std::string& fileName)> UserIniDownloadHook{[](const std::string&) {}};
inline Hook<void(const std::string& fileName)> DfltIniDownloadHook{[](const std::string&) {}};
inline Hook<void(const std::string& fileName)> TmplIniDownloadHook{[](const std::string&) {}};
inline Hook<void(const std::string& fileName)> UserIniUploadHook{[](const std::string&) {}};
inline Hook<void(const std::string& fileName)> TmplIniUploadHook{[](const std::string&) {}};
// The error manager's log files: the stack file (a full path), the size at
// which the log rotates and the archives kept; an empty name closes them.
inline Hook<void(const std::string& stackFile, std::int32_t maxSize, std::int32_t archives)> ErrorFilesHook{
    [](const std::string&, std::int32_t, std::int32_t) {}};
// The last step of the shutdown (closing the collections).
inline Hook<void()> FinalShutdownHook{[] {}};
// Failures the shell shows to the user (an error box in the program).
inline Hook<void(std::exception_ptr error)> ShellErrorHook{[](std::exception_ptr) {}};

inline const TRequiredHook kCaptionSuffixRequired{"CaptionSuffixHook", CaptionSuffixHook};
inline const TRequiredHook kNetKernelInitRequired{"NetKernelInitHook", NetKernelInitHook};
inline const TRequiredHook kManagerIniLoaderRequired{"ManagerIniLoaderHook", ManagerIniLoaderHook};
inline const TRequiredHook kLoginRequired{"LoginHook", LoginHook};
inline const TRequiredHook kServerNamePublisherRequired{"ServerNamePublisherHook", ServerNamePublisherHook};
inline const TRequiredHook kLocalDBPreparedRequired{"LocalDBPreparedHook", LocalDBPreparedHook};
inline const TRequiredHook kReferenceLoaderRequired{"ReferenceLoaderHook", ReferenceLoaderHook};
inline const TRequiredHook kSyncAfterLoginRequired{"SyncAfterLoginHook", SyncAfterLoginHook};
inline const TRequiredHook kPreparationRequired{"PreparationHook", PreparationHook};
inline const TRequiredHook kLoginFormConstructedRequired{"LoginFormConstructedHook", LoginFormConstructedHook};
inline const TRequiredHook kConnectionCheckRequired{"ConnectionCheckHook", ConnectionCheckHook};
inline const TRequiredHook kUserIniDownloadRequired{"UserIniDownloadHook", UserIniDownloadHook};
inline const TRequiredHook kDfltIniDownloadRequired{"DfltIniDownloadHook", DfltIniDownloadHook};
inline const TRequiredHook kTmplIniDownloadRequired{"TmplIniDownloadHook", TmplIniDownloadHook};
inline const TRequiredHook kUserIniUploadRequired{"UserIniUploadHook", UserIniUploadHook};
inline const TRequiredHook kTmplIniUploadRequired{"TmplIniUploadHook", TmplIniUploadHook};
inline const TRequiredHook kErrorFilesRequired{"ErrorFilesHook", ErrorFilesHook};
inline const TRequiredHook kFinalShutdownRequired{"FinalShutdownHook", FinalShutdownHook};
inline const TRequiredHook kShellErrorRequired{"ShellErrorHook", ShellErrorHook};

}  // namespace vq
