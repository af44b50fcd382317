#pragma once
// CVirtualElevationController: a paver's virtual elevation control (VEC). The elevation control
// works on the error under the mast; VEC watches the error at the screed's trailing edge while
// the paver moves and slowly shifts a vertical offset that the elevation control adds to the
// under-mast error, until the finished surface sits on the design.
//
// Each control cycle takes the mast point's horizontal position and the two errors (measured
// minus design, metres). The trailing-edge error runs through two first-order low-pass filters;
// both errors go into sample windows of a fixed length. Once both windows are full, the paver has
// travelled the minimum distance since the last adjustment, both windows are quiet (variance) and
// the filtered error is outside the deadband, the offset moves by a step that grows with the
// filtered error, held between its limits.
//
// Absent errors (1e308) go into the windows and make their statistics absent, which blocks every
// adjustment until they have left the window; they never enter the filters, which hold their
// value, and no step is taken from a filter that is not a finite number.
//
// The owner (the paver control-system interface) reads the settings, keeps the offset setting
// and calls Update on the I/O manager thread; the controller is a plain copyable value, and its
// copy is published for the VEC dialog. Update allocates nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

class CVecSampleWindow {
 public:
  static constexpr double kAbsent = 1e308;

  explicit CVecSampleWindow(unsigned capacity = 0) : m_samples(capacity), m_nCapacity(capacity) {}

  // Puts the sample in as the newest and drops the oldest beyond the capacity.
  void Add(double sample);
  void Clear();
  unsigned Size() const { return m_nSize; }
  unsigned Capacity() const { return m_nCapacity; }
  bool IsFull() const { return m_nSize >= m_nCapacity; }
  unsigned AbsentCount() const { return m_nAbsent; }
  // The newest sample is index 0; index < Size().
  double At(unsigned index) const;
  // 1e308 while an absent sample is in the window or the window is empty.
  double Mean() const;
  double Variance() const;

 private:
  // A ring of m_nCapacity samples; m_nNewest is where the newest sits.
  std::vector<double> m_samples;
  unsigned m_nCapacity = 0;
  unsigned m_nSize = 0;
  unsigned m_nNewest = 0;
  unsigned m_nAbsent = 0;
  double m_dSum = 0;
  double m_dSumOfSquares = 0;
};

class CVirtualElevationController {
 public:
  static constexpr double kAbsent = 1e308;
  // The control cycle the filters are tuned for (seconds).
  static constexpr double kCyclePeriod = 0.1;

  // What one cycle reads of the settings.
  struct SSettings {
    double cutoffFrequency = 0.01;      // Hz
    double minDistanceTravelled = 3.0;  // metres, taken in whole metres
    double maxVarianceUnderMast = 0.0001;
    double maxVarianceTrailingEdge = 0.0001;
    double deadband = 0.001;
    double outerErrorThreshold = 0.02;
    double outerErrorAdjustment = 0.01;
    double offsetLimitUpper = 0.2;
    double offsetLimitLower = -0.03;
  };

  explicit CVirtualElevationController(unsigned windowCapacity = 30);

  // One control cycle: x and y of the mast point, the errors under the mast and at the trailing
  // edge. offset is the current offset, moved by the step taken; returns that step (0 for none).
  double Update(double x, double y, double underMastError, double trailingEdgeError, const SSettings& settings,
                double& offset);
  // The offset after a step, held to the limits; a step under 1e-9 in size leaves it.
  static double AdjustOffset(double offset, double step, double upper, double lower);
  void ClearAdjustmentPosition();

  double GetLastAdjustmentX() const { return m_dLastAdjustmentX; }
  double GetLastAdjustmentY() const { return m_dLastAdjustmentY; }
  double GetFilter1() const { return m_dFilter1; }
  double GetFilter2() const { return m_dFilter2; }
  const CVecSampleWindow& GetTrailingEdgeWindow() const { return m_trailingEdge; }
  const CVecSampleWindow& GetUnderMastWindow() const { return m_underMast; }

 private:
  double Step(double trailingEdgeError, double x, double y, const SSettings& settings);

  double m_dLastAdjustmentX = kAbsent;
  double m_dLastAdjustmentY = kAbsent;
  double m_dFilter1 = kAbsent;
  double m_dFilter2 = kAbsent;
  CVecSampleWindow m_trailingEdge;
  CVecSampleWindow m_underMast;
};
