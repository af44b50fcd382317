#include "SharedLib/file/SafeAppendFile.h"

#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/file/SafeFileHandler.h"

bool SafeAppendFile(const std::string& source, const std::string& destination) {
  CSafeFileHandler destinationHandler(destination, false);
  if (!IsExistingFile(source) || !IsExistingFile(destination)) return false;
  destinationHandler.CopyTargetToBackup();
  if (!IsExistingFile(destinationHandler.GetBackupFileName())) return false;
  if (!FileAppend(source, destination)) {
    destinationHandler.RestoreBackup();
    return false;
  }
  ReachSafeFileStep("appended");
  // The backup goes before the source: from here on the appended destination is the one that
  // stays, so the source may go.
  destinationHandler.DeleteBackup();
  CSafeFileHandler sourceHandler(source, false);
  sourceHandler.MoveTargetToPart();
  sourceHandler.DiscardPart();
  return true;
}
