// Helpers of local database files and of the table copier and the creation
// tool: the version and integrity check of a file opened with the local key,
// the copier's progress and error reports (one error per object name), and
// the leveled log that goes to a handler or the console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/varrec.h"

namespace vq {

// -1 when the file does not exist; else the data version stored for
// baseName, read through the file's driver under an alias named after the
// file, opened with the local key and closed again whatever happens.
std::int64_t GetLocalDBVersion(const std::string& fileName, const std::string& baseName);
// 0 when the file does not exist; else the driver's check of the file
// opened with the local key (the number of problems found).
int CheckLocalDB(const std::string& fileName);

// The copier's reports: kind 1 is an error (text = the object's name,
// argument = the message); 2, 3, 4 are start, finish and fail of the
// outermost operation (text "Started <name>" ..., translated).
using TCopyCallback = std::function<void(void* userData, int kind, const std::string& text, const std::string& argument,
                                         int value1, int value2)>;

// The name of the operation the copier runs now ("[%s -> %s]" filled with
// source and target, for example).
void SetCopyOperationName(const std::string& name);
// Called while an exception is handled: reports it once per object name;
// an exception that is not a std::exception is raised again.
void ReportCopyException(const std::string& objectName, const std::string& text, const TCopyCallback& callback,
                         void* userData);
void ReportCopyProgress(int kind, int value1, int value2, const TCopyCallback& callback, void* userData);

// Levels: 1, 2 a line (2 also to the log file); 3 a prompt whose answer is
// read from the console; 4 without a line end; 6 a line shown once per
// prefix (and logged); 7 a line, logged, then the program ends.
using TCopyLogHandler =
    std::function<void(int level, const std::string& format, const TArrayOfConst& args, std::string& answer)>;
void CopyLog(int level, const std::string& format, const TArrayOfConst& args, std::string& answer,
             const std::string& prefix = {});
// Replaces the handler (an empty one restores the console); answers the previous one.
TCopyLogHandler SetCopyLogHandler(TCopyLogHandler handler);
// The creation tool's log file, written when its LOG option is given
// (empty: none).
void SetCopyLogFile(const std::string& fileName);
// Forgets the copy run's reported names, depth and shown texts (a new run; tests).
void ResetCopyReports();

// The options a tool gave the log unit, by name: "PSW:", "CN", "M", "MO",
// "LOG", "MND:" and "ALD:"; a name ending in ':' carries its value after
// it ("MND:main.lng"). Other arguments are not options and are answered
// back in their order. Empty until a tool sets them.
std::vector<std::string> SetCopyToolOptions(const std::vector<std::string>& arguments);
bool CopyToolOption(std::string_view name, std::string* value = nullptr);

// The data language a translated property is kept in: 0 the main one
// ("Name", "Description"), 1 the alternative one ("AltName",
// "AltDescription"); -1 for any other property. Case is ignored.
int PropertyLanguage(std::string_view propertyName);

// The translation store of a tool run: the main and the alternative data
// dictionary read from the files "MND:" and "ALD:" name. A text of a
// translated property comes back in its language; a text the dictionary
// does not hold yet is added to it untranslated, for the translators.
// Without the option of that language the text comes back as it is.
std::string TranslateCopyText(std::string_view propertyName, const std::string& text);
// The end of the tool's run: a dictionary that gained texts is written back
// to its file, unless that file is read-only, which is reported at level 6
// instead ("Can not save new main translations: dictionary file %s is read
// only.", the alternative one likewise); then the log file is closed.
void FinishCopyLog();

}  // namespace vq
