#pragma once
// YVQ surface design files (".YVQ"): a plane design as 8-bit text, one item a line, each line
// ended by CR LF. Lines: the identifier "Quenrix Surface Design", the version "Vmm.nn", the
// design name, the type keyword, the type's values one number a line, and (versions 2 and 3) the
// boundary: a vertex count and a northing line and an easting line per vertex. Angles are
// degrees in the file and radians in CPlaneDesign. Paths are program (Windows) paths.
//
// The files come from the storage card and the office: every value is range-checked before it
// reaches a design, and a file that fails a check gives no design and one log line with its
// reason.

#include <memory>
#include <string>

#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "SharedLib/format/DoubleFormatter.h"

// The design in the file, or null (and the reason logged).
std::unique_ptr<CPlaneDesign> ReadYVQDesign(const std::string& path);

class CYVQFileWriter {
 public:
  CYVQFileWriter();

  // False, with the reason logged, when the design cannot be written; false without a design.
  bool WriteYVQDesign(const CPlaneDesign* design, const std::string& path) const;

 private:
  CQM_DoubleFormatter m_formatter;
};

// Results of PrepareYVQDesignFolder.
enum EYVQFolderResult : int {
  eYVQFolderReady = 0,
  eYVQFolderHoldsDesign = 1,
  eYVQFolderNotCreated = 2,
};

// Whether a new plane design may go into the folder: ready when the folder holds no design file,
// or did not exist and was created (create set) or left alone (create clear).
int PrepareYVQDesignFolder(const std::string& folder, bool create);
