#pragma once
// What a sensor set calls once it has taken in a position measurement: the I/O manager turns the
// measurement into a solution and runs its end-of-epoch step. The I/O manager implements it; the
// sensor set holds it by plain pointer and never owns it.

namespace kavren {

class CPositionProcessingHandler {
 public:
  virtual ~CPositionProcessingHandler() = default;
  // True when a solution was made and handed on for this measurement.
  virtual bool ProcessPosition() = 0;
  // The control-system interface's output state block (two doubles on kerb-and-gutter machines);
  // the I/O manager's own zeroed block while there is no interface.
  virtual const void* GetOutputState() = 0;
};

}  // namespace kavren
