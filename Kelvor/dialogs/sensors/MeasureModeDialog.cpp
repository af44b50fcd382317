/*
 * Measures from a start point taken by the operator to the machine's current focus point, and
 * shows the distances, the slope and a scaled side view. Position messages update the current and
 * second points. Recompute then derives the figures from start and current, decides whether the
 * save key is present and hands the points to the drawing, which repaints itself if they changed.
 * Without a usable position the dialog enters a lost state, reported through a callback on
 * entering and leaving it. The slope can be appended to the vertical guidance memories. The value
 * 1e308 means "no value" in coordinates and results alike.
 */
#include "Kelvor/dialogs/sensors/MeasureModeDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/units/Utilities.h"
#include "host/mfc/DC.h"
#include "host/mfc/GdiObject.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"
#include "settings/schema/DisplayUnits.h"

namespace MeasureModeDialog {

namespace {

// Compared with ==, so it has to be tested before any arithmetic: a scaled or negated marker would
// pass for a real number.
constexpr double kNone = 1e308;
constexpr UINT kNotAvailable = 20005;
constexpr UINT kOrigin = 4359;
constexpr UINT kSaveSlope = 4360;
constexpr UINT kSlopeSaved = 4362;
constexpr DWORD kSavedMessageMs = 2000;

// x is not tested, because the drawing and the figures use only y and z.
bool Absent(const C3DCoord& p) { return p.y == kNone || p.z == kNone; }
// A limit per axis, not a distance: points 0.009 m apart on all three axes count as near although
// they are about 0.016 m apart.
bool Near(const C3DCoord& a, const C3DCoord& b) {
  return std::fabs(a.x - b.x) < 0.01 && std::fabs(a.y - b.y) < 0.01 && std::fabs(a.z - b.z) < 0.01;
}
// No sensor reason blocks automatic control and the vertical accuracy is better than low.
bool IsGoodEnoughForAuto(const CMachinePositionStatus* status) {
  constexpr int kLowVertical = 2;
  return status && status->AllowsControl() && status->GetVerticalAccuracy() > kLowVertical;
}
int ReadUnits(const char* name, int fallback) {
  store::CKeyID<int> key;
  return key.Find(store::GetAppSettings(), name) ? key.GetValue() : fallback;
}

// The bucket outline in thousandths of the edge, from the second point (0) to the tip (1000).
constexpr POINT kBucket[] = {{0, -66},   {-50, -50}, {-30, 140}, {-77, 330}, {0, 550},
                             {130, 660}, {352, 638}, {550, 506}, {770, 242}, {1000, 0},
                             {748, 88},  {450, 80},  {286, 66},  {154, 20},  {0, -66}};

// A soft key that runs a stored function. The functions given to it here capture the dialog, so a
// key must not be pressed after its dialog is gone.
class CKey : public UI::CSoftkeyEntry {
 public:
  CKey(std::string caption, std::function<void()> action)
      : CSoftkeyEntry(std::move(caption), 0, 0), m_action(std::move(action)) {}
  void Pressed(CWnd&) override {
    if (m_action) m_action();
  }

 private:
  std::function<void()> m_action;
};

}  // namespace

// ---- CMeasurementControl ----

void CMeasurementControl::SetPoints(const SMeasuredPoints& points) {
  // Gaining or losing a point counts as movement, while two absent points count as equal. A change
  // in x alone is ignored, since it would not alter the picture.
  const auto moved = [](const C3DCoord& a, const C3DCoord& b) {
    return Absent(a) != Absent(b) || (!Absent(a) && (std::fabs(a.y - b.y) >= 1e-9 || std::fabs(a.z - b.z) >= 1e-9));
  };
  if (m_bHasPoints && !moved(points.origin, m_points.origin) && !moved(points.current, m_points.current) &&
      !moved(points.second, m_points.second))
    return;
  m_points = points;
  m_bHasPoints = true;
  // The background need not be erased, because Draw fills the whole area. Before the window exists
  // the points are just stored for the first paint.
  if (m_hWnd) Invalidate(FALSE);
}

// The factor is display units per metre. Draw divides by it, so zero or a negative value is
// replaced by 1.
void CMeasurementControl::SetUnits(double factor, const std::string& label) {
  m_dFactor = factor > 0 ? factor : 1;
  m_strUnit = label;
}

LRESULT CMeasurementControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Reports the background as erased. Painting covers the whole client area, so erasing first
  // would only add flicker.
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return CStatic::WindowProc(message, wParam, lParam);
  CPaintDC screen(this);
  CRect client;
  GetClientRect(&client);
  // Drawn into a memory bitmap of the client size, then copied.
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
  CBitmap* old = memory.SelectObject(&bitmap);
  Draw(memory, client);
  ::BitBlt(screen, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
  // The bitmap is destroyed before the memory DC, being declared after it, so it must be
  // deselected first.
  memory.SelectObject(old);
  return 0;
}

void CMeasurementControl::Draw(CDC& dc, const CRect& area) const {
  dc.FillSolidRect(&area, RGB(255, 255, 255));
  CRect edge = area;
  dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
  // The view: working-plane metres fitted with the start (0, 0) and every point present.
  double minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  const auto include = [&](double y, double z) {
    minY = std::min(minY, y), maxY = std::max(maxY, y), minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
  };
  const C3DCoord& o = m_points.origin;
  const C3DCoord& c = m_points.current;
  const C3DCoord& s = m_points.second;
  if (!Absent(o)) include(o.y, o.z);
  if (!Absent(c)) include(c.y, c.z);
  const bool bucket = !Absent(c) && !Absent(s);
  if (bucket) {
    include(s.y, s.z);
    const double du = c.y - s.y, dv = c.z - s.z;
    // Makes room for the bucket's bulge, which lies to one side of the edge. For an edge from (0,
    // 0) to (1, 0) this adds (0.25, 1), enough for an outline that rises to 0.66 of the edge
    // length.
    include(s.y + 0.25 * du - dv, s.z + 0.25 * dv + du);
  }
  double width = (maxY - minY) * 1.25, height = (maxZ - minZ) * 1.25;
  // At least 2 m are shown each way. With the points together the extent is 0, and the scale below
  // would divide by it.
  width = std::max(width, 2.0);
  height = std::max(height, 2.0);
  const double centreY = (minY + maxY) / 2, centreZ = (minZ + maxZ) / 2;
  // The smaller of the two scales serves both axes, so angles are drawn true and everything fits.
  // The 4 pixels leave room for the sunken border.
  const double scale = std::min((area.Width() - 4) / width, (area.Height() - 4) / height);  // pixels per metre
  // The centre of the view goes to the middle of the area. z is subtracted because screen
  // coordinates grow downwards.
  const auto screenPoint = [&](double y, double z) {
    return POINT{static_cast<LONG>(area.left + area.Width() / 2 + (y - centreY) * scale),
                 static_cast<LONG>(area.top + area.Height() / 2 - (z - centreZ) * scale)};
  };

  // Scale bar: the first of 1, 2, 5, 10, ... display units longer than 60 pixels.
  const double perUnit = scale / m_dFactor;
  // Scale bar: the first of 1, 2, 5, 10, 20, ... display units longer than 60 pixels, divided by
  // the largest smaller value of the sequence (continued with 0.5, 0.2, 0.1) that divides it.
  std::vector<double> sequence{0.1, 0.2, 0.5};
  for (double decade = 1; decade <= 1e6; decade *= 10)
    for (double step : {1.0, 2.0, 5.0}) sequence.push_back(step * decade);
  // Index 3 is the value 1, so the bar is never shorter than one unit. At 30 pixels per unit, 1
  // gives 30 and 2 gives 60, which is not more than 60, so 5 is chosen with 150 pixels.
  size_t chosen = 3;
  while (chosen + 1 < sequence.size() && sequence[chosen] * perUnit <= 60) ++chosen;
  const double bar = sequence[chosen];
  double sub = sequence[0];
  for (size_t i = chosen; i-- > 0;) {
    // Counting in tenths allows an exact integer remainder even for 0.1, 0.2 and 0.5. For a bar of
    // 5, 50 % 20 leaves 10, so 2 is passed over, and 50 % 10 leaves 0, so the bar is divided by 1.
    const long whole = std::lround(bar * 10), part = std::lround(sequence[i] * 10);
    if (part > 0 && whole % part == 0) {
      sub = sequence[i];
      break;
    }
  }
  CPen barPen(PS_SOLID, 2, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&barPen);
  const int left = area.left + 10, bottom = area.bottom - 10;
  const int length = static_cast<int>(bar * perUnit);
  dc.MoveTo(left, bottom);
  dc.LineTo(left + length, bottom);
  dc.LineTo(left + length, bottom - 5);
  // The small margin keeps rounding in the running sum from adding a tick at the bar's end, where
  // the taller end mark already stands.
  for (double t = 0; t < bar - 1e-9; t += sub) {
    const int x = left + static_cast<int>(t * perUnit);
    dc.MoveTo(x, bottom);
    dc.LineTo(x, bottom - 3);
  }
  dc.MoveTo(left, bottom);
  // One division is also drawn upwards from the left end, and its value is written beside the top
  // of that line.
  dc.LineTo(left, bottom - static_cast<int>(sub * perUnit));
  dc.SetBkMode(TRANSPARENT);
  char text[32];
  std::snprintf(text, sizeof text, "%.1lf%s", bar, m_strUnit.c_str());
  CRect label(left, bottom - 20, left + std::max(length, 40), bottom - 6);
  dc.DrawText(text, -1, &label, DT_CENTER | DT_SINGLELINE);
  std::snprintf(text, sizeof text, "%.1lf%s", sub, m_strUnit.c_str());
  CRect subLabel(left + 2, bottom - static_cast<int>(sub * perUnit) - 14, left + 60,
                 bottom - static_cast<int>(sub * perUnit));
  dc.DrawText(text, -1, &subLabel, DT_LEFT | DT_SINGLELINE);

  if (bucket) {
    const POINT a = screenPoint(s.y, s.z), tip = screenPoint(c.y, c.z);
    // The edge in pixels serves as the outline's unit vector, so the bucket turns and grows with
    // it. For an edge of 100 pixels to the right, the outline point (352, 638) lands about 35
    // pixels right of and 64 above the second point.
    const double ex = tip.x - a.x, ey = tip.y - a.y;
    POINT outline[std::size(kBucket)];
    for (size_t i = 0; i < std::size(kBucket); ++i) {
      const double u = kBucket[i].x / 1000.0, v = kBucket[i].y / 1000.0;
      // Turned a right angle towards the screen's up side.
      outline[i] = {static_cast<LONG>(a.x + u * ex + v * ey), static_cast<LONG>(a.y + u * ey - v * ex)};
    }
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush fill(RGB(0, 0, 0));
    dc.SelectObject(&black);
    CBrush* oldBrush = dc.SelectObject(&fill);
    dc.Polygon(outline, static_cast<int>(std::size(outline)));
    dc.SelectObject(oldBrush);
  }
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  if (!Absent(o) && !Absent(c)) {
    dc.SelectObject(&red);
    const POINT from = screenPoint(o.y, o.z), to = screenPoint(c.y, c.z);
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
  }
  // A filled circle of radius 3 pixels at a point.
  const auto dot = [&](const C3DCoord& point, COLORREF edge, COLORREF fill) {
    if (Absent(point)) return;
    CPen pen(PS_SOLID, 1, edge);
    CBrush brush(fill);
    dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    const POINT p = screenPoint(point.y, point.z);
    // Ellipse leaves out the right and bottom border of its rectangle, hence +4 against -3 for a
    // circle centred on the point.
    dc.Ellipse(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    dc.SelectObject(oldBrush);
    // The local pen is about to be destroyed, so the longer-lived red one takes its place in the
    // DC first.
    dc.SelectObject(&red);
  };
  // The dots come after the line so that they cover its ends, and the current point covers the
  // start where they overlap.
  dot(o, RGB(0, 160, 0), RGB(0, 160, 0));
  dot(c, RGB(0, 0, 0), RGB(255, 0, 0));
  dc.SelectObject(oldPen);
}

// ---- CMeasureModeDialog ----

CMeasureModeDialog::CMeasureModeDialog(std::function<void(bool)> positionLost)
    : CSubscribingDialog(kDialogId), m_positionLost(std::move(positionLost)) {
  // The focus key has to stay the first one added, because StepFocus updates the caption of key 0.
  AddSoftkey(std::make_unique<CKey>(FocusCaption(), [this] { StepFocus(); }));
  AddSoftkey(std::make_unique<CKey>(LoadResourceStringOrEmpty(kOrigin), [this] { TakeOrigin(); }));
  AddBlankSoftkeys(4);
}

CMeasureModeDialog::~CMeasureModeDialog() = default;

std::string CMeasureModeDialog::FocusCaption() const {
  return GetBladeFocusLabel([](UINT id) { return static_cast<UINT>(GetBrandStringId(id)); });
}

void CMeasureModeDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kDrawing, m_drawing);
  // The unit texts carry the slope and pitch glyphs ("% %pitch+"), drawn as their pictures.
  DDX_Control(exchange, kSlopeUnits, m_slopeUnits);
  DDX_Control(exchange, kTiltUnits, m_tiltUnits);
}

void CMeasureModeDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_nGradeUnits = ReadUnits("Display.Units.Grade", 1);
  m_nCrossUnits = ReadUnits("Display.Units.Crossfall", 1);
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  for (int id : {kHorizontalUnits, kSlopeDistanceUnits, kHeightUnits}) SetDlgItemText(id, units.m_strLabel.c_str());
  m_drawing.SetUnits(units.m_dFactor, units.m_strLabel);
  const int style = GetCurrentExcavatorBucket().TiltMechanismStyle();
  m_bTiltShown = style == 0 || style == 1;
  for (int id : {kTilt, kTiltUnits, kTiltLabel})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(m_bTiltShown ? SW_SHOW : SW_HIDE);
  Recompute();
  // Tilt stays at "not available" until a position arrives, whereas without a start point
  // Recompute shows zeros.
  ShowAngle(kTilt, kTiltUnits, kNone, m_nCrossUnits, false);
}

void CMeasureModeDialog::OnAfterDestroy() {
  // Withdraws a loss still being reported, so the receiver is not left in that state once the
  // dialog has closed.
  if (m_bLost && m_positionLost) m_positionLost(false);
  m_bLost = false;
  CSubscribingDialog::OnAfterDestroy();
}

void CMeasureModeDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  if (!position) return;
  const std::shared_ptr<const CMachinePositionStatus>& status = position->GetStatus();
  const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
  if (IsGoodEnoughForAuto(status.get()) && !Absent(focus)) {
    // The comparison is with the last accepted point, so slow creep adds up and gets through once
    // an axis reaches 1 cm. Until then the tilt is not refreshed either.
    if (!Absent(m_points.current) && Near(focus, m_points.current)) return;
    m_points.current = focus;
    m_bPositionSeen = true;
    // The other end of the bucket's edge: along the edge from the tip by the edge's length.
    const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(position.get());
    const C3DCoord t1 = position->CentrePosition;
    const C3DCoord t2 = excavator ? excavator->BucketPivotPosition : CMachinePosition::kInvalidPoint;
    if (!Absent(t2) && !Absent(t1)) {
      const double dy = t2.y - t1.y, dz = t2.z - t1.z;
      const double length = std::sqrt((t2.x - t1.x) * (t2.x - t1.x) + dy * dy + dz * dz);
      const double planar = std::sqrt(dy * dy + dz * dz);
      // Stretches the edge's y-z direction to its full three-dimensional length. For an edge of
      // (0.6, 0, 0.8) the length is 1 and the planar part 0.8, so k is 1.25 and the second point
      // lies 1.0 from the focus along z. An edge with almost no planar part keeps k at 1 to avoid
      // dividing by zero.
      const double k = planar < 1e-9 ? 1.0 : length / planar;
      m_points.second = {focus.x, focus.y + dy * k, focus.z + dz * k};
    } else {
      m_points.second = position->m_fourthPoint;
    }
    if (m_bLost) {
      // Cleared before Recompute, which would otherwise still show the figures as not available.
      m_bLost = false;
      if (m_positionLost) m_positionLost(false);
    }
    Recompute();
    // The sign is turned for display. The marker is tested first, because its negative would not
    // be recognised by ShowAngle.
    m_dTilt = position->BladeRoll == kNone ? kNone : -position->BladeRoll;
    ShowAngle(kTilt, kTiltUnits, m_dTilt, m_nCrossUnits, false);
    return;
  }
  // The start point is kept, so measuring goes on from the same place when the position returns.
  m_points.current = m_points.second = CMachinePosition::kInvalidPoint;
  ShowAngle(kTilt, kTiltUnits, kNone, m_nCrossUnits, false);
  // Reports the loss once, on the change of state, however many unusable positions follow.
  if (!m_bLost) {
    m_bLost = true;
    if (m_positionLost) m_positionLost(true);
  }
  Recompute();
}

void CMeasureModeDialog::Recompute() {
  double horizontal = 0, slopeDistance = 0, height = 0;
  // Having no start point is treated like standing on it: the figures are zero and there is no
  // slope to save.
  const bool atOrigin =
      Absent(m_points.origin) || (!Absent(m_points.current) && Near(m_points.current, m_points.origin));
  if (atOrigin && !m_bLost) {
    SetSaveKey(false);
    m_dSlope = 0;
  } else if (m_bLost) {
    // The save key may remain visible here, but SaveSlope ignores it while the slope has no value.
    m_dSlope = horizontal = slopeDistance = height = kNone;
  } else {
    const double dy = m_points.current.y - m_points.origin.y, dz = m_points.current.z - m_points.origin.z;
    // For dy = -3 and dz = 4 the horizontal distance is 3, the slope distance 5 and the height 4.
    // The angle is about 2.21 rad, and ShowAngle displays its tangent, -1.33.
    m_dSlope = std::atan2(dz, dy);
    horizontal = -dy;
    slopeDistance = std::sqrt(dy * dy + dz * dz);
    height = dz;
    SetSaveKey(true);
  }
  m_drawing.SetPoints(m_points);
  ShowAngle(kSlope, kSlopeUnits, m_dSlope, m_nGradeUnits, true);
  ShowDistance(kHorizontal, horizontal);
  ShowDistance(kSlopeDistance, slopeDistance);
  ShowDistance(kHeight, height);
}

void CMeasureModeDialog::ShowDistance(int id, double metres) {
  if (metres == kNone) {
    SetDlgItemText(id, LoadResourceStringOrEmpty(kNotAvailable).c_str());
    return;
  }
  CDialogDistanceValueScalerFormatter formatter;
  SetDlgItemText(id, formatter.Format(metres * formatter.m_dScale).c_str());
}

void CMeasureModeDialog::ShowAngle(int id, int unitsId, double angle, int units, bool pitch) {
  if (angle == kNone) {
    SetDlgItemText(id, LoadResourceStringOrEmpty(kNotAvailable).c_str());
    // The unit text is cleared as well, so no symbol or glyph from an earlier value stands beside
    // "not available".
    SetDlgItemText(unitsId, "");
    return;
  }
  const Formatters::Slope formatter(static_cast<ESlopeUnits>(units));
  const double ratio = std::tan(angle);
  const std::string text = formatter.Format(ratio);
  SetDlgItemText(id, text.c_str());
  // The glyph depends on the formatted text as well as the ratio, so the text has to be produced
  // first.
  const std::string glyph = pitch ? GetPitchGlyphForText(ratio, text) : GetSlopeGlyphForText(ratio, text);
  SetDlgItemText(unitsId, (GetSlopeUnitSymbol(units) + glyph).c_str());
}

void CMeasureModeDialog::SetSaveKey(bool present) {
  // Recompute calls this for position after position. Returning early avoids building the same key
  // again each time.
  if (present == m_bSaveKey) return;
  m_bSaveKey = present;
  if (present)
    SetSoftkey(kSaveSlopeKey, std::make_unique<CKey>(LoadResourceStringOrEmpty(kSaveSlope), [this] { SaveSlope(); }));
  else
    SetBlankSoftkey(kSaveSlopeKey);
}

void CMeasureModeDialog::StepFocus() {
  CycleBladeFocus();
  if (UI::CSoftkeyEntry* key = GetSoftkey(0))
    if (auto button = key->GetButton()) button->SetCaption(FocusCaption(), 0);
  // The start was taken with the previous focus point, so a distance from it to the new one would
  // mix two places on the blade. A new start has to be taken.
  m_points.origin = CMachinePosition::kInvalidPoint;
  Recompute();
}

void CMeasureModeDialog::TakeOrigin() {
  // Until the first position the current point is only a placeholder: no origin is taken there.
  if (!m_bPositionSeen) return;
  // Start and current now coincide, so with a valid position Recompute resets the figures to zero
  // and removes the save key.
  m_points.origin = m_points.current;
  Recompute();
}

void CMeasureModeDialog::SaveSlope() {
  if (!m_bSaveKey || m_dSlope == kNone) return;
  const CVerticalGuidanceSettings settings;
  std::vector<double> memories;
  settings.GetSlopeMemories(&memories);
  // Appends without replacing an earlier memory. With two stored, the new slope becomes the third:
  // the current index is set to 2 and the message shows 3.
  memories.push_back(m_dSlope);
  {
    // The list and the index share one change set, whose scope ends before the message is built.
    store::CChangeSet changes;
    settings.SetSlopeMemories(memories, &changes);
    settings.SetCurrentSlopeMemoryIndex(static_cast<int>(memories.size()) - 1, &changes);
  }
  std::string text = LoadResourceStringOrEmpty(kSlopeSaved);
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(memories.size()));
  // Held in a member because the message window has to outlast this call. Saving again replaces
  // the earlier one.
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  m_pMessage->Show(text, std::string());
  m_pMessage->Hide(kSavedMessageMs);
  m_drawing.SetFocus();
  Invalidate();
}

}  // namespace MeasureModeDialog
