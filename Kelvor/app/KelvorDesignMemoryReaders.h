#pragma once
// The readers the design memory estimate ("memtest=") uses in the grade program. A drawing is
// read with the program's DXF reader into an entity store, a linework container's entries with
// the linework reader, avoidance files into zone sets with the avoidance-zone readers, and the
// design kind comes from the file's name; loading design models answers that it cannot be done
// yet, and says so in the log.

#include <memory>
#include <string>

#include "Kelvor/app/DesignMemoryEstimate.h"

class CKelvorDesignMemoryReaders : public CDesignMemoryReaders {
 public:
  std::unique_ptr<CLoaded> ReadDrawing(const std::string& path, int distanceUnits) override;
  std::unique_ptr<CLoaded> ReadAvoidanceDrawing(const std::string& path, int distanceUnits) override;
  std::unique_ptr<CLoaded> ReadLinework(const std::string& path) override;
  std::unique_ptr<CLoaded> ReadAvoidanceLinework(const std::string& path) override;
  int ResolveDesignKind(const std::string& folder, const std::string& name) override;
  std::unique_ptr<CLoaded> LoadDesignModel(int kind, const std::string& path) override;
};
