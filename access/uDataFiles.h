#pragma once
// Whole-file access for the user-database files. Errors raise EInOutError
// with the path and the system's reason, so a caller never mistakes a failed
// read or write for an empty or a saved file.
#include <string>
#include <vector>

#include "uRecordCodec.h"
#include "uTextHelpers.h"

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
void WriteFileAtomic(const std::string &Path, const std::string &Text);
