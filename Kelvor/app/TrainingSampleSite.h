#pragma once
// The sample site of training mode: a plane, a mound surface and a road, each in a design folder
// of its own with the site plan beside it as the folder's background plan, built into the
// program (written by Kelvor/resources/sample-site/make_sample_site.py). On a training start
// whose data root holds no design anywhere they are written into the root's design folders, so
// that a new operator has something to drive over; a root that holds any design is left as it
// is, and no existing file is ever replaced.
//
// The plane then becomes the design to start on: it is recorded as the last design with its
// folder's listing, as a design in use when the program ended is, so that the start-up design
// check passes and the automatic design selection loads it; and the training machine jumps onto
// the plane's origin with the blade on the surface, which also becomes the training start point.
// The mound and the road, once loaded, place the machine on themselves in the same way.

#include <string>

#include "SharedLib/numeric/Coord.h"

struct SEmbeddedFile {
  const char* m_pszName;
  const unsigned char* m_pBytes;
  unsigned m_nSize;
};

// The embedded files, in the order plane, mound, road, site plan.
extern const SEmbeddedFile kTrainingSampleSiteFiles[];
extern const unsigned kTrainingSampleSiteFilesCount;

namespace training {

// The design folders the sample site fills (below the data root) and their design files.
struct SSampleDesign {
  const char* m_pszFolder;
  const char* m_pszFile;
};
inline constexpr SSampleDesign kSampleDesigns[] = {
    {"Sample Plane", "sample-plane.YVQ"},
    {"Sample Mound", "sample-mound.VQY"},
    {"Sample Road", "sample-road.SDR"},
};

// Writes the sample designs below `root` (a program path) when none of its folders holds a
// design; logs what it did. The path of the plane design when the site was placed, else empty.
std::string PlaceTrainingSampleSite(const std::string& root);

// Records the design (a program path below the data root) as the last design and asks the
// navigation processor to load it, as the automatic design selection would.
void StartOnTrainingDesign(const std::string& designPath);

// Starts on the placed plane: records it as the last design (loaded by the start-up design check)
// and jumps the training machine onto its origin. False (logged) when the plane cannot be read.
bool StartOnTrainingSamplePlane(const std::string& planePath);

// With the training machine standing nowhere and no design recorded as the last one, records the
// first design below `root` as the last design (with its folder's listing, as the plane), which
// the automatic design selection then loads, so that a root of the operator's own designs starts
// on one of them. The design's path, else empty.
std::string StartOnOwnTrainingDesign(const std::string& root);

// Called once the navigation processor has loaded a design (on its thread). A design of the
// sample site below `root` gets the machine as the plane does at the first start: the design's
// standing point (the plane's origin, the mound's first triangle, the road's centreline 10 m past
// its start), which is on its surface, becomes the training start point and the machine's
// reference point jumps there. Any other design does the same for a machine that stands nowhere yet; one without a
// reference point then says on the screen what to choose instead. A machine that stands
// somewhere stays where it is for the operator's own designs (false).
bool PlaceOnTrainingDesign(const std::string& root, const std::string& designPath, const C3DCoord& referencePoint);

}  // namespace training
