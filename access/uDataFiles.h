#pragma once
// Whole-file access for the user-database files. Errors raise EInOutError
// with the path and the system's reason, so a caller never mistakes a failed
// read or write for an empty or a saved file.
#include <string>
#include <vector>

#include "uRecordCodec.h"
#include "uTextHelpers.h"

// A file or folder operation that failed: what was attempted, on which path,
// and the system's error number, so that the user can be told in his language.
class EDataFileError : public EInOutError {
public:
    EDataFileError(const std::string &AWhat, const std::string &APath, int AErr);
    const std::string What, Path;
    const int Err;
};

// Another copy of the program holds the user database longer than a change may wait.
class EDataFolderBusy : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The user's text for a change that failed with E: it says that the change
// was not saved and why, naming the file.
std::string NotSavedText(const std::exception &E);

// Holds the advisory lock of the user database in Dir while it lives, so
// that copies of the program sharing the folder change its files one at a
// time. It waits a little for another copy, then raises EDataFolderBusy; a
// lock file that cannot be made or opened raises EDataFileError. The lock
// file, readable by its owner only, stays in the folder.
class TDataFolderLock {
public:
    explicit TDataFolderLock(const std::string &Dir);
    ~TDataFolderLock();
    TDataFolderLock(const TDataFolderLock &) = delete;
    TDataFolderLock &operator=(const TDataFolderLock &) = delete;

    // How long a change waits for another copy's; tests shorten it.
    static int WaitMs;
    static const char *const FileName; // "udb.lock"

private:
    int Fd = -1;
};

bool FileExists(const std::string &Path);
bool DirectoryExists(const std::string &Path);

// Creates Dir with every missing parent, each on disk in the folder that holds
// it before the call returns; an empty name or a failure raises. A folder that
// cannot be put on disk is removed again, so that the next call makes it anew.
void ForceDirectories(const std::string &Dir);

// Tells the user about a file that could not be read or written: in a message
// box once the program's windows exist, else on the error output.
void ReportFileError(const std::string &Text);

// Makes the folder of FilePath when it is missing; a path without a folder
// lies in the working folder. False when the folder cannot be made: the user
// has been told why, and that the file is not saved.
bool EnsureFolderFor(const std::string &FilePath);

TBytes ReadFileBytes(const std::string &Path);
// The lines of a text file, without their line ends ("\n" or "\r\n").
std::vector<std::string> ReadTextLines(const std::string &Path);

// Replaces Path by Bytes through a temporary file beside it and a rename, so a
// failed or interrupted write leaves the old file whole. The file is readable
// and writable by its owner only (mode 0600), whatever mode an older one had.
void WriteFileAtomic(const std::string &Path, const TBytes &Bytes);
// A file of Path that others may read or write becomes its owner's only (mode
// 0600) without being written: what it holds may be another copy's change.
void NarrowToOwner(const std::string &Path);
void WriteFileAtomic(const std::string &Path, const std::string &Text);
