#pragma once
// The files the project touches beside its own: the operator-action and event
// logs, the product settings file "devavez.ini", and the documents attached
// to blocks.
//
// A stored name that begins with "\" lies in the project folder (ProjectDir);
// such names are kept in that form in project files, whatever the platform.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern const char *const IniFileName; // "devavez.ini"

// A name that begins with "\" joined to the project folder; any other name as
// it is. Without a project folder such a name lies in the current directory.
std::string ProjectPath(const std::string &Name);
// The file a log is written to: the name in the project folder as above, the
// date "yymmdd" when AddDateToLogName is 1, then "." and the extension.
std::string LogFileName(const std::string &Name, const std::string &Ext);

// One line with the date and time in the log when its switch is on. A log
// whose file cannot be opened or written is reported once per run, through
// the user interface, and its opening is tried again at the next line. A line
// a full disk cut short stays as it is; the next starts on a line of its own.
void LogAction(const std::string &Message);
void LogEvent(const std::string &Message);
// Closes both logs; the next line opens them again under the name of that
// moment. Never raises: the failures are given back as text (empty when none).
std::string CloseLogs();
// Forgets that a log failure was reported, so the next one is shown again.
void ResetLogReports();

// Reads the two colours of "devavez.ini" when the file exists and then sets
// IniFound. A value that is no number raises the conversion error.
void ReadIniFile(const std::string &FileName = IniFileName);

// The document link of a chosen file: its path without extension (beginning
// with "\" when the file lies in the project folder) and its extension.
void MakeRelativeLink(const std::string &Path, std::string &LinkPath, std::string &LinkExt);
// The file name of a document link.
std::string MakeAbsoluteLink(const std::string &LinkPath, const std::string &LinkExt);

// Opens the document of a link with the desktop's default program, without
// waiting; nothing for an empty link.
void OpenDocumentLink(const std::string &LinkPath, const std::string &LinkExt);
// Opens the document attached to block Index of the current diagram with the
// desktop's default program, without waiting; nothing when it has none.
void OpenBlockDocument(int32_t Index);
// The same for the block at which the run stands.
void OpenCurrentBlockDocument();

// Starts a program with these arguments (the first names the program, found
// on PATH) without a shell and without waiting for it. Tests replace it.
using TStartDetached = std::function<void(const std::vector<std::string> &Args)>;
extern TStartDetached StartDetached;
void StartDetachedProcess(const std::vector<std::string> &Args);
