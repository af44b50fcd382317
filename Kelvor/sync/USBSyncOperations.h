#pragma once
// The work done on the marked entries of an inventory: copies (files and whole folders written
// under ".part" names and put in place only when complete), deletions, backups of the items a
// transfer replaces, and the move of production data into the archive. Each publishes progress
// for its job and stops between entries when the job is cancelled.

#include <cstdint>
#include <string>

#include "Kelvor/sync/USBSyncInventory.h"

namespace USBDataSync {

// Copies the entries the mask selects from one root to the other; gives the number that failed.
// An entry marked eFlagReplaceViaTemporary is written as name.part and renamed over the old
// item; such a folder is built as ".name.part" and replaces the old one only when every file in
// it was copied (else it is thrown away and the old folder stays). done counts the entries for
// the progress texts and is shared between calls that report against one total.
int CopyEntries(const CUSBJob& job, int& done, int total, const std::string& sourceRoot, const std::string& targetRoot,
                CSyncInventory& inventory, uint32_t mask);

// Deletes the entries the mask selects; paths beginning with "_" ("_Disk", "_Storage Card") are
// never deleted.
void DeleteEntries(const CUSBJob& job, int& done, int total, const std::string& root, CSyncInventory& inventory,
                   uint32_t mask);

// Renames each item marked eFlagBackUpExisting (and the mask) to its backup name.
void BackUpExistingEntries(const CUSBJob& job, const std::string& root, CSyncInventory& inventory, uint32_t mask);

// Moves the production data the mask selects (eFlagProductionData) into the archive at the same
// relative path; an archived copy that differs keeps its backup name, an identical one makes the
// source copy go. Production folders are removed once empty: a file in them that is not
// production data stays where it is.
void MoveEntriesToArchive(const CUSBJob& job, const std::string& sourceRoot, const std::string& archiveRoot,
                          CSyncInventory& inventory, uint32_t mask);

// Asks the program log writer to start a new file and waits for it at most 2 s.
void RollProgramLogFile();

// True, with a warning naming the job's target, when a path below the drive root would pass
// through a symbolic link: a job refuses such a path before it reads or writes anything there,
// for the link would take its copies off the drive (or bring files from elsewhere).
bool RefuseLinkOnTheDrive(const std::string& driveRoot, const std::string& relative);

// Makes the folder and every missing folder above it.
bool CreateFolderPath(const std::string& path);
// True for an existing folder / plain file.
bool IsExistingFolder(const std::string& path);
bool IsExistingFile(const std::string& path);

}  // namespace USBDataSync
