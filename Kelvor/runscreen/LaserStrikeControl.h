#pragma once
// Laser strike indicators of the laser set-up, strike selection and tuning dialogs: a picture of
// the receiver with a pair of arrow marks at each height where the beam struck it lately, and a
// frame round the band of heights that counts as on target. The last three strikes are kept;
// strikes closer together than the minimum distance between laser planes are averaged into one
// mark, so two beams give two marks. Marks inside the band are black, outside grey.
//
// Strike values are metres up the receiver's range (0 at the bottom of the picture's usable
// height, the range at its top); 1e308 is no strike and is kept but never drawn. Values that
// come from a device and are not finite count as no value. A control whose range is 0 or less
// draws no marks and no band. UI thread only; the QJ655 control takes its bench messages through
// its window's message queue.

#include <memory>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/TestableStatic.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "ShellLib/MessagePublishCounter.h"
#include "host/mfc/Rect.h"

class CQJ655BenchInfo;

class CLaserStrikeControl : public CTestableStatic {
 public:
  static constexpr double kNoValue = 1e308;
  static constexpr UINT kArrowsBitmap = 393;  // two 16 x 16 marks side by side
  static constexpr int kMarkSize = 16;
  static constexpr size_t kStrikeCapacity = 3;
  static constexpr COLORREF kOffTargetColour = RGB(144, 144, 144);

  CLaserStrikeControl();
  ~CLaserStrikeControl() override;

  virtual void AddStrike(double value);
  // Takes the target band from a bench value (millimetres) and repaints.
  virtual void SetTargetFromValue(double value);
  virtual void SetTargetBand(double upper, double lower);
  // Does nothing here; the QJ655 places its band round the bench value.
  virtual void SetTargetFromBench(double benchMm);
  // Every value is on target here.
  virtual bool IsInTargetBand(double value) const;

  // For tests: the program keeps the default pen.
  void SetBandPen(int width, COLORREF colour);
  // "%d,%d,%d,%d,%d,%d" receiver and arrows picture ids, band top, left, width and height, then
  // ",+row" or ",-row" for each mark (on or off target).
  void Describe(std::string* className, std::string* content) override;

  // The pixel row of a value: the range maps to the top of the usable height, 0 to its bottom,
  // values beyond to the nearer end. Only meaningful while the range is above 0.
  int ValueToPixel(double value) const;

  size_t GetMarkCount() const { return m_bins.GetBinCount(); }
  double GetMarkValue(size_t index) const { return m_bins.GetBinMean(index); }
  double GetUpper() const { return m_dUpper; }
  double GetLower() const { return m_dLower; }
  bool IsBandShown() const { return m_bBandShown; }
  int GetRepeatCount() const { return m_nRepeatCount; }
  // How many times the strikes asked for a repaint.
  int GetRepaintRequests() const { return m_nRepaintRequests; }
  double GetRange() const { return m_dRange; }

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  // Loads the receiver picture and reads its size.
  void SetReceiverPicture(UINT id, int margin);
  void RefreshPictureMetrics();
  void Repaint();
  // A device's value: not finite counts as no value.
  static double Sanitise(double value);

  CQM_Bitmap m_receiver;
  UINT m_nReceiverId = 0;
  CQM_Bitmap m_arrows;
  COLORREF m_crMark = 0;
  int m_nPictureWidth = 0;
  int m_nPictureHeight = 0;
  int m_nUsableHeight = 0;
  int m_nMargin = 0;
  double m_dRange = 0.0;
  double m_dUpper = 0.0;
  double m_dLower = 0.0;
  int m_nUpperRow = 0;
  int m_nLowerRow = 0;
  bool m_bBandShown = false;
  double m_dLastBench = kNoValue;
  MessageCounter::CRingBuffer<double> m_strikes{kStrikeCapacity};
  CBinnedAveragingBuffer m_bins;
  CRect m_rcBand;
  HPEN m_hBandPen = nullptr;
  int m_nRepeatCount = 0;
  int m_nRepaintRequests = 0;
};

// The blade receivers, whose strike values are measured from the receiver centre, +-0.13 m.
class CVJ7x5LaserStrikeControl : public CLaserStrikeControl {
 public:
  static constexpr UINT kReceiverBitmap = 3425;
  static constexpr double kRange = 0.26;

  CVJ7x5LaserStrikeControl();
  void AddStrike(double value) override;
  void SetTargetBand(double upper, double lower) override;
  using CLaserStrikeControl::RefreshPictureMetrics;
};

// The mast receiver: its range is the receiver height setting, and the band (0.264 m) follows the
// bench value the receiver reports.
class CQJ655LaserStrikeControl : public CWindowsMessageHandlerAdapter<CLaserStrikeControl> {
 public:
  static constexpr UINT kReceiverBitmap = 501;
  static constexpr double kBandHeight = 0.264;

  CQJ655LaserStrikeControl();
  ~CQJ655LaserStrikeControl() override;

  void SetTargetFromBench(double benchMm) override;
  bool IsInTargetBand(double value) const override;

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CQJ655BenchInfo> info) override;

 private:
  CScopedSubscription<CQJ655BenchInfo> m_subscription;
  double m_dBandHeight = kBandHeight;
};
