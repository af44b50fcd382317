/*
 * Draws a laser receiver's picture with a pair of marks for each group of stored strikes, and a
 * target band as an outline. AddStrike stores a height and regroups the history in m_bins; OnPaint
 * and Describe turn the group means into rows through ValueToPixel. The two derived controls
 * supply the picture and the range: one converts values measured from the receiver's centre, the
 * other places the band from bench messages. Both must be set before SetTargetBand, which computes
 * its rows at once and keeps them. Missing or non-finite heights travel as kNoValue.
 */
#include "Kelvor/runscreen/LaserStrikeControl.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bitmap/ReplaceColour.h"
#include "SharedLib/threads/LatestMessage.h"
#include "devices/sensors/QJ655BenchInfo.h"
#include "host/gdi/Gdi.h"
#include "host/mfc/DC.h"
#include "host/mfc/String.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace {

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kBandColour = RGB(144, 144, 144);
// The VJ7x5's values are distances from the receiver centre, half its range from either end.
constexpr double kVJ7x5Centre = 0.13;

double FromCentre(double value) { return value == CLaserStrikeControl::kNoValue ? value : kVJ7x5Centre - value; }

// A setting that is absent reads as the no-value marker.
double ReadSetting(ESection section, const CRegEntryID& id, double fallback) {
  const double value = ReadDouble(section, id);
  return std::isfinite(value) && value < CLaserStrikeControl::kNoValue ? value : fallback;
}

}  // namespace

CLaserStrikeControl::CLaserStrikeControl() {
  m_arrows.LoadBitmapById(kArrowsBitmap);
  m_bins.Reset();
  m_bins.m_dBinLimit = ReadSetting(ESection::eLasers, regid::Lasers::MinInterLaserPlanesDistance, kNoValue);
  m_hBandPen = ::CreatePen(PS_SOLID, 1, kBandColour);
  if (m_hWnd) Invalidate(FALSE);
}

CLaserStrikeControl::~CLaserStrikeControl() {
  if (m_hBandPen) ::DeleteObject(m_hBandPen);
}

// NaN is unequal even to itself, so left alone it would slip past each comparison with kNoValue
// and break the count of repeats in AddStrike.
double CLaserStrikeControl::Sanitise(double value) { return std::isfinite(value) ? value : kNoValue; }

void CLaserStrikeControl::SetReceiverPicture(UINT id, int margin) {
  m_nReceiverId = id;
  m_nMargin = margin;
  m_receiver.DeleteObject();
  m_receiver.LoadBitmapById(id);
  RefreshPictureMetrics();
}

void CLaserStrikeControl::RefreshPictureMetrics() {
  BITMAP info{};
  if (m_receiver.m_hObject && ::GetObject(m_receiver.m_hObject, sizeof info, &info)) {
    m_nPictureWidth = info.bmWidth;
    m_nPictureHeight = info.bmHeight;
  } else {
    m_nPictureWidth = m_nPictureHeight = 0;
  }
  // The margin is taken off at both ends: a picture 100 rows high with a margin of 7 leaves 86
  // rows for the scale.
  m_nUsableHeight = m_nPictureHeight - 2 * m_nMargin;
}

void CLaserStrikeControl::Repaint() {
  ++m_nRepaintRequests;
  if (m_hWnd) Invalidate(FALSE);
}

void CLaserStrikeControl::AddStrike(double value) {
  value = Sanitise(value);
  // Compared before Push, while entry 0 still comes from an earlier strike.
  if (m_strikes.GetCount() > 0) m_nRepeatCount = value == m_strikes.At(0) ? m_nRepeatCount + 1 : 0;
  // The strike is stored even when the redraw is skipped. After a new value, the next three equal
  // ones raise the count to 1, 2 and 3 and are still drawn; the fifth in a row makes it 4 and
  // stops below.
  m_strikes.Push(value);
  // A receiver that keeps reporting one height need not be redrawn each time.
  if (m_nRepeatCount > 3) return;
  // The groups are rebuilt from the stored strikes each time. When the newest strike has no value
  // they stay empty, so the marks disappear until a real height arrives.
  m_bins.Reset();
  if (value != kNoValue) {
    for (size_t i = 0; i < m_strikes.GetCount(); ++i)
      if (m_strikes.At(i) != kNoValue) m_bins.AddMeasurement(m_strikes.At(i));
  }
  Repaint();
}

void CLaserStrikeControl::SetTargetFromValue(double value) {
  SetTargetFromBench(value);
  Repaint();
}

void CLaserStrikeControl::SetTargetBand(double upper, double lower) {
  m_dUpper = Sanitise(upper);
  m_dLower = Sanitise(lower);
  // The rows are not recomputed when painting, so a later change of range or picture needs another
  // call of this method.
  m_nUpperRow = ValueToPixel(m_dUpper);
  m_nLowerRow = ValueToPixel(m_dLower);
  m_bBandShown = true;
  if (m_hWnd) Invalidate(FALSE);
}

void CLaserStrikeControl::SetTargetFromBench(double) {}

// Without a rule of its own a control counts every height as on target, which gives black marks
// and a plus sign in Describe.
bool CLaserStrikeControl::IsInTargetBand(double) const { return true; }

void CLaserStrikeControl::SetBandPen(int width, COLORREF colour) {
  // OnPaint selects the pen out again when it is done, so the old one can be deleted here.
  if (m_hBandPen) ::DeleteObject(m_hBandPen);
  m_hBandPen = ::CreatePen(PS_SOLID, width, colour);
  if (m_hWnd) Invalidate(FALSE);
}

int CLaserStrikeControl::ValueToPixel(double value) const {
  // No range, no scale: the rows mean nothing and nothing is drawn at them.
  if (!(m_dRange > 0.0) || value == kNoValue) return m_nMargin;
  // Heights outside the range stick to its ends. Rows count downwards, so the full range is at the
  // top: with range 0.26, 100 usable rows and margin 2, a height of 0.065 is a quarter, giving 75
  // + 2 = row 77.
  const double f = std::clamp(value / m_dRange, 0.0, 1.0);
  return static_cast<int>(m_nUsableHeight * (1.0 - f) + 0.5) + m_nMargin;
}

// Picture and marks are put together in a memory bitmap and copied to the window in one step,
// which avoids flicker; the band is then drawn on the window itself.
void CLaserStrikeControl::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  HDC window = paint.GetSafeHdc();
  HDC memory = ::CreateCompatibleDC(window);
  HBITMAP back = ::CreateCompatibleBitmap(window, client.Width(), client.Height());
  // The previous object is kept to be selected back later, because GDI does not delete a bitmap
  // that is still selected.
  HGDIOBJ oldBack = ::SelectObject(memory, back);
  HBRUSH faceBrush = ::CreateSolidBrush(face);
  ::FillRect(memory, &client, faceBrush);
  ::DeleteObject(faceBrush);

  const int x0 = (client.Width() - m_nPictureWidth) / 2;
  HDC picture = ::CreateCompatibleDC(window);
  if (m_receiver.m_hObject) {
    HGDIOBJ old = ::SelectObject(picture, m_receiver.m_hObject);
    ::BitBlt(memory, x0, 0, m_nPictureWidth, m_nPictureHeight, picture, 0, 0, SRCCOPY);
    ::SelectObject(picture, old);
  }
  // Done before the marks are drawn, so it changes the background of the receiver picture but
  // cannot touch a mark's colour.
  ReplaceColour(memory, client.Width(), client.Height(), kLightGrey, face);

  const bool drawable = m_dRange > 0.0;
  if (drawable && m_arrows.m_hObject) {
    // The marks are one-colour pictures: their black becomes the mark colour, their white the face.
    HDC mark = ::CreateCompatibleDC(window);
    // Holds two marks side by side: the left half goes to the left of the receiver, the right half
    // to its right.
    HBITMAP markBitmap = ::CreateCompatibleBitmap(window, 2 * kMarkSize, kMarkSize);
    HGDIOBJ oldMark = ::SelectObject(mark, markBitmap);
    HGDIOBJ oldArrows = ::SelectObject(picture, m_arrows.m_hObject);
    for (size_t i = 0; i < m_bins.GetBinCount(); ++i) {
      const double mean = m_bins.GetBinMean(i);
      const int row = ValueToPixel(mean);
      // The marks are copied afresh for each group, since the replacements below overwrite the
      // black and white they look for.
      m_crMark = IsInTargetBand(mean) ? RGB(0, 0, 0) : kOffTargetColour;
      ::BitBlt(mark, 0, 0, 2 * kMarkSize, kMarkSize, picture, 0, 0, SRCCOPY);
      ReplaceColour(mark, 2 * kMarkSize, kMarkSize, RGB(255, 255, 255), face);
      ReplaceColour(mark, 2 * kMarkSize, kMarkSize, RGB(0, 0, 0), m_crMark);
      ::BitBlt(memory, x0 - kMarkSize, row - kMarkSize / 2, kMarkSize, kMarkSize, mark, 0, 0, SRCCOPY);
      ::BitBlt(memory, x0 + m_nPictureWidth, row - kMarkSize / 2, kMarkSize, kMarkSize, mark, kMarkSize, 0, SRCCOPY);
    }
    ::SelectObject(picture, oldArrows);
    ::SelectObject(mark, oldMark);
    ::DeleteObject(markBitmap);
    ::DeleteDC(mark);
  }
  ::DeleteDC(picture);
  ::BitBlt(window, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, oldBack);
  ::DeleteObject(back);
  ::DeleteDC(memory);

  if (m_bBandShown && drawable) {
    // Kept in a member because Describe reports it, so that text shows the band as last painted.
    m_rcBand = CRect(x0 - kMarkSize, m_nUpperRow, x0 + m_nPictureWidth + kMarkSize, m_nLowerRow);
    HGDIOBJ oldPen = ::SelectObject(window, m_hBandPen);
    HGDIOBJ oldBrush = ::SelectObject(window, ::GetStockObject(NULL_BRUSH));
    // Polyline does not close a figure, so the first corner is repeated as the fifth point.
    const POINT outline[5] = {{m_rcBand.left, m_rcBand.top},
                              {m_rcBand.right, m_rcBand.top},
                              {m_rcBand.right, m_rcBand.bottom},
                              {m_rcBand.left, m_rcBand.bottom},
                              {m_rcBand.left, m_rcBand.top}};
    ::Polyline(window, outline, 5);
    ::SelectObject(window, oldBrush);
    ::SelectObject(window, oldPen);
  }
}

void CLaserStrikeControl::Describe(std::string* className, std::string* content) {
  *className = "CLaserStrikeControl";
  CString text;
  text.Format("%d,%d,%d,%d,%d,%d", static_cast<int>(m_nReceiverId), static_cast<int>(kArrowsBitmap),
              static_cast<int>(m_rcBand.top), static_cast<int>(m_rcBand.left), static_cast<int>(m_rcBand.Width()),
              static_cast<int>(m_rcBand.Height()));
  std::string value = text.str();
  // The same condition as in OnPaint: without a range there are no marks to report. A group on
  // target at row 77 adds ",+77".
  if (m_dRange > 0.0) {
    for (size_t i = 0; i < m_bins.GetBinCount(); ++i) {
      const double mean = m_bins.GetBinMean(i);
      CString mark;
      mark.Format(",%c%d", IsInTargetBand(mean) ? '+' : '-', ValueToPixel(mean));
      value += mark.str();
    }
  }
  *content = value;
}

CVJ7x5LaserStrikeControl::CVJ7x5LaserStrikeControl() {
  m_dRange = kRange;
  SetReceiverPicture(kReceiverBitmap, 2);
}

void CVJ7x5LaserStrikeControl::AddStrike(double value) { CLaserStrikeControl::AddStrike(FromCentre(Sanitise(value))); }

// The conversion reverses the order: -0.05 becomes 0.18 and 0.05 becomes 0.08, so the smaller raw
// value ends up higher in the picture.
void CVJ7x5LaserStrikeControl::SetTargetBand(double upper, double lower) {
  CLaserStrikeControl::SetTargetBand(FromCentre(Sanitise(upper)), FromCentre(Sanitise(lower)));
}

CQJ655LaserStrikeControl::CQJ655LaserStrikeControl() {
  SetReceiverPicture(kReceiverBitmap, 7);
  m_subscription.Set(this);
  // An absent height gives 0, and without a range neither marks nor band are drawn.
  m_dRange = ReadSetting(ESection::eLaserReceiver, regid::LaserReceiver::LaserReceiverHeight, 0.0);
  // The kept message gives the band a place at once instead of waiting for the next one.
  const std::shared_ptr<const CQJ655BenchInfo> latest = KeepLatestMessage::GetLatest<CQJ655BenchInfo>::Get(0);
  m_dLastBench = latest ? Sanitise(latest->m_dBenchStrikeHeight) : kNoValue;
  SetTargetFromBench(m_dLastBench);
}

CQJ655LaserStrikeControl::~CQJ655LaserStrikeControl() { m_subscription.Reset(); }

void CQJ655LaserStrikeControl::SetTargetFromBench(double benchMm) {
  benchMm = Sanitise(benchMm);
  const double bench = benchMm == kNoValue ? 0.0 : benchMm / 1000.0;
  const double half = m_dBandHeight / 2;
  // Keeps the whole band on the receiver: with a range of 1.0 and a band 0.1 high, a bench of 980
  // mm is moved to 0.95 and the band runs from 0.90 to 1.00. No bench counts as 0, which puts the
  // band at the bottom. If the range is smaller than the band, the outer max wins, whereas
  // std::clamp would be undefined with crossed limits.
  const double centre = std::max(half, std::min(bench, m_dRange - half));
  SetTargetBand(centre + half, centre - half);
}

bool CQJ655LaserStrikeControl::IsInTargetBand(double value) const { return m_dLower <= value && value <= m_dUpper; }

void CQJ655LaserStrikeControl::ProcessMessage(std::shared_ptr<const CQJ655BenchInfo> info) {
  if (!info) return;
  const double value = Sanitise(info->m_dBenchStrikeHeight);
  // An unchanged bench needs no repaint. Repeated missing values stop here too, as Sanitise has
  // made them equal markers.
  if (value == m_dLastBench) return;
  m_dLastBench = value;
  SetTargetFromValue(value);
}
