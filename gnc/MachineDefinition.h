#pragma once
// The base of the machine definitions: a definition builds a complete pipeline for an engine.
// It builds into a pipeline of its own that the engine swaps in only when the build succeeded.

#include <memory>

namespace GNC {

class CEngine;
struct CPipeline;

class CMachineDefinition {
 public:
  virtual ~CMachineDefinition() = default;
  virtual std::unique_ptr<CMachineDefinition> Clone() const = 0;
  // Fills pipeline (empty on entry) for engine; false when no complete pipeline results.
  virtual bool CreateComponents(CEngine& engine, CPipeline& pipeline) = 0;
};

}  // namespace GNC
