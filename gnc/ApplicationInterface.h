#pragma once
// GNC::CApplicationInterface: what the engine calls back on the application side. The application
// hands one in its parameter block; the engine never owns it.

namespace GNC {

class CEstimates3D;

class CApplicationInterface {
 public:
  virtual ~CApplicationInterface() = default;
  // The blade (and, where known, the machine body) pose after a cycle, on the I/O manager thread.
  virtual void OnEstimates(const CEstimates3D& /*estimates*/) {}
};

}  // namespace GNC
