#pragma once
// The project file: the whole project state as one line of JSON, and back.
// Every value is written as a string in a fixed key order; on reading every
// key is optional and keys are matched without regard to case.
#include <string>

#include "uJSON.h"

// The document of the save or load in progress; none otherwise.
extern TPJSONDoc ProjectDoc;
// The path of the last project file saved or loaded; shown when saving.
extern std::string LastProjectFile;

// The value of the root's "Program": a file naming another product is refused.
extern const char *const ProductName;

// Adds the whole project state to ProjectDoc, which must have been initialised.
void BuildProjectJSON();

// The name a project is saved under: FileName with ".json" added, or put in
// place of any other extension.
std::string ProjectSaveName(const std::string &FileName);

// Writes the project to ProjectSaveName(FileName) and tells the user the
// outcome in a message box. True when the file was written; a failed save
// leaves any previous file of that name as it was.
bool SaveProject(const std::string &FileName);

// Replaces the open project by the one in the file, which is read whole
// first. A file that cannot be opened as a project changes nothing: False,
// with a message, when it does not exist or names another product; a
// malformed file or a value that cannot be read raises its error. The file
// becomes ProjectFile only when it was read; after it the first diagram read
// (or one new, empty one) is the current diagram.
bool LoadProject(const std::string &FileName);
