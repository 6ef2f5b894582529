#pragma once
// Whole-file access for the user-database files. Errors raise EInOutError
// with the path and the system's reason, so a caller never mistakes a failed
// read or write for an empty or a saved file.
#include <string>

#include "uRecordCodec.h"
#include "uTextHelpers.h"

bool FileExists(const std::string &Path);
bool DirectoryExists(const std::string &Path);

// Creates Dir with every missing parent; an empty name or a failure raises.
void ForceDirectories(const std::string &Dir);

TBytes ReadFileBytes(const std::string &Path);

// Replaces Path by Bytes through a temporary file beside it and a rename, so a
// failed or interrupted write leaves the old file whole.
void WriteFileAtomic(const std::string &Path, const TBytes &Bytes);
void WriteFileAtomic(const std::string &Path, const std::string &Text);
