#pragma once
// The progress of the circle fit that measures a single-GNSS excavator's centre of rotation: a
// fraction from 0 (just started) to 1 (done). The fit publishes it on the I/O manager's thread;
// the views draw it as a progress bar on their own threads.

class CCircleFitProgress {
 public:
  explicit CCircleFitProgress(double fraction) : m_dFraction(fraction) {}
  double GetFraction() const { return m_dFraction; }

 private:
  double m_dFraction;
};

// Taken from the message pool and published asynchronously; nothing when the pool gives no block.
void PublishCircleFitProgress(double fraction);
