/*
 * Turns excavator positions into an arm outline in screen pixels and paints it between the layers
 * of the machine symbol. OnMachinePosition keeps the pivots as world points, and ConvertArm
 * derives their integer points, again whenever the integer space changes. BuildBladeShapes takes
 * the two pixel ends of the bucket edge and builds the arm polygons, which DrawSymbol then only
 * paints. A pivot without a value carries kNoValue through the conversion, and HasArm uses that to
 * keep such an arm from being built or drawn.
 */
#include "Kelvor/views/PlanViewExcavatorArtist.h"

#include <cmath>
#include <numbers>

#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"

namespace {

using P = CIntegerPoint;

// About the boom pivot: tracks, body, cab and the line along the arm's direction.
constexpr P kExcavatorA[] = {{10, 5}, {10, 17}, {18, 17}, {18, 5}, {-10, 5}, {-10, 17}, {-18, 17}, {-18, 5}};
constexpr P kExcavatorB[] = {{-20, 7}, {20, 7}, {20, -46}, {11, -49}, {0, -50}, {-11, -49}, {-20, -46}, {-20, 7}};
constexpr P kExcavatorC[] = {{-20, 5}, {-20, 13}, {-7, 13}, {-7, 5}, {-20, 5}, {-20, -10}, {-7, -10}, {-7, 5}};
constexpr P kExcavatorD[] = {{0, -40}, {0, -53}};

// Arm sensor error bits of the position's flag word.
constexpr uint32_t kBoomBits = 0x7;            // bits 0 to 2
constexpr uint32_t kStickBits = 0x38;          // bits 3 to 5
constexpr uint32_t kBucketBits = 0x11C0;       // bits 6, 7, 8 and 12
constexpr uint32_t kSecondBoomBits = 0x1C000;  // bits 14 to 16
constexpr int kBucketStatusSensor = 0;
constexpr int kBucketStatusCode = 12;
constexpr int kArmStatusSensor = 24;

bool IsNull(const C3DCoord& point) { return point == CMachinePosition::kInvalidPoint; }
bool IsUnknown(const C3DCoord& point) { return point.x == kNoValue || point.y == kNoValue || point.z == kNoValue; }

CIntegerPoint Half(const CIntegerPoint& v) { return {v.x / 2, v.y / 2}; }

double PlanarDistance(const CIntegerPoint& a, const CIntegerPoint& b) {
  // Widening before the subtraction keeps a large coordinate difference from overflowing the
  // integer type.
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

CPlanViewExcavatorArtist::CPlanViewExcavatorArtist(CCanvasUnion* canvas, TraceCategory* trace,
                                                   const CVehicleArtistConfig& config)
    : CPlanViewVehicleArtist(canvas, trace, config, 40, 0.3) {
  // The order of these calls matters, because DrawSymbol refers to the shapes by slot number, 0 to
  // 3.
  AddTemplate(kExcavatorA, 8);
  AddTemplate(kExcavatorB, 8);
  AddTemplate(kExcavatorC, 8);
  AddTemplate(kExcavatorD, 2);
  for (CPixels* polygon : {&m_boom, &m_secondBoom, &m_stick, &m_bucket}) polygon->reserve(5);
  WriteCategoryTrace(trace, eTraceInfo, "Plan View Map: Initialized excavator symbol");
}

void CPlanViewExcavatorArtist::OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) {
  const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(position.get());
  if (excavator == nullptr) {
    WriteCategoryTrace(GetTraceCategory(), eTraceInfo,
                       "CPlanViewExcavatorArtist - Received a base class MachinePosition, Ignoring!");
    return;
  }
  CPlanViewVehicleArtist::OnMachinePosition(position);
  const CMachinePositionStatus* status = excavator->GetStatus().get();
  // Set before the pivots are checked, so visibility follows the status even when a missing pivot
  // ends the method early; the pivots and error flags then keep their earlier values.
  m_bArmVisible = status != nullptr && status->GetSensorStatus(kArmStatusSensor) == 1;

  const bool twoPiece = m_config.m_bTwoPieceBoom;
  const C3DCoord& boom = excavator->BoomPivotPosition;
  const C3DCoord& stick = excavator->StickPivotPosition;
  const C3DCoord& bucket = excavator->BucketPivotPosition;
  if (IsUnknown(boom) || (twoPiece && IsNull(excavator->VABoomPivotPosition)) || IsUnknown(stick) || IsNull(bucket) ||
      IsNull(excavator->CentrePosition))
    return;

  // The arm point: along the boom-to-bucket direction as far out as the stick pivot, at its height.
  const double dx = bucket.x - boom.x, dy = bucket.y - boom.y;
  // Example: boom (0, 0), bucket (6, 8) and stick (3, 0) give distances 10 and 3, direction (0.6,
  // 0.8) and arm point (1.8, 2.4). A bucket pivot at the same x and y as the boom pivot gives
  // direction (0, 0) instead of a division by zero, and the arm point falls on the boom pivot.
  const double toBucket = std::hypot(dx, dy);
  const double toStick = std::hypot(stick.x - boom.x, stick.y - boom.y);
  const double ux = toBucket > 0 ? dx / toBucket : 0, uy = toBucket > 0 ? dy / toBucket : 0;
  m_armPoint.x = boom.x + ux * toStick;
  m_armPoint.y = boom.y + uy * toStick;
  m_dArmPointZ = stick.z;
  if (twoPiece) {
    m_vaBoomPivot.x = excavator->VABoomPivotPosition.x;
    m_vaBoomPivot.y = excavator->VABoomPivotPosition.y;
  }
  m_stickPivot.x = stick.x;
  m_stickPivot.y = stick.y;
  m_bucketPivot.x = bucket.x;
  m_bucketPivot.y = bucket.y;
  m_centrePoint.x = excavator->CentrePosition.x;
  m_centrePoint.y = excavator->CentrePosition.y;
  m_boomPivot.x = boom.x;
  m_boomPivot.y = boom.y;
  m_dBoomPivotZ = boom.z;
  ConvertArm(GetIntegerSpace());

  const uint32_t flags = excavator->m_uSensorErrorMask;
  m_bBoomWarning = (flags & kBoomBits) != 0;
  m_bStickWarning = (flags & kStickBits) != 0;
  m_bBucketWarning = (flags & kBucketBits) != 0 ||
                     (status != nullptr && status->GetSensorStatus(kBucketStatusSensor) == kBucketStatusCode);
  m_bSecondBoomWarning = twoPiece && (flags & kSecondBoomBits) != 0;
}

// Both integer coordinates become kNoValue when either world coordinate is missing, which is why
// HasArm can test x alone.
void CPlanViewExcavatorArtist::ConvertArm(const CIntegerSpace& space) {
  for (CArmPoint* point : {&m_armPoint, &m_vaBoomPivot, &m_stickPivot, &m_bucketPivot, &m_centrePoint, &m_boomPivot})
    point->m_integer = point->x != kNoValue && point->y != kNoValue
                           ? space.WorldToInteger(point->x, point->y)
                           : CIntegerPoint{CIntegerPoint::kNoValue, CIntegerPoint::kNoValue};
}

bool CPlanViewExcavatorArtist::SetIntegerSpace(const CIntegerSpace& space) {
  CPlanViewVehicleArtist::SetIntegerSpace(space);
  if (GetMachinePosition()) ConvertArm(space);
  return true;
}

bool CPlanViewExcavatorArtist::HasArm() const {
  return m_bucketPivot.m_integer.x != CIntegerPoint::kNoValue && m_centrePoint.m_integer.x != CIntegerPoint::kNoValue &&
         m_boomPivot.m_integer.x != CIntegerPoint::kNoValue;
}

// The templates are laid out about the boom pivot, so its screen position replaces the anchor as
// soon as it is known.
void CPlanViewExcavatorArtist::PlaceSymbol(const CIntegerPoint& anchor) {
  CPlanViewVehicleArtist::PlaceSymbol(
      m_boomPivot.m_integer.x != CIntegerPoint::kNoValue ? GetView().IntegerToScreen(m_boomPivot.m_integer) : anchor);
}

void CPlanViewExcavatorArtist::BuildBladeShapes(const CIntegerPoint& left, const CIntegerPoint& right) {
  // Without an arm this returns before the base class is called, so shapes built earlier stay as
  // they are.
  if (!HasArm()) return;
  CPlanViewVehicleArtist::BuildBladeShapes(left, right);
  m_other.clear();
  const CIntegerPoint& b = m_boomPivot.m_integer;
  if (PlanarDistance(m_bucketPivot.m_integer, b) > PlanarDistance(m_centrePoint.m_integer, b)) {
    // The bucket is curled out beyond its edge: the markers go on the machine's side of the edge.
    const CIntegerPoint a{(left.x - right.x) / 8, (left.y - right.y) / 8};
    // p is an eighth of the edge, turned by a quarter turn. With left (0, 0) and right (80, 0), a
    // is (-10, 0) and p is (0, 10), so the bar spans y 0 to y -10.
    const CIntegerPoint p{a.y, -a.x};
    m_bar.assign({left, left - p, right - p, right});
    for (CPixels& tick : m_aTicks)
      if (!tick.empty()) tick.assign({tick[0], tick[0], tick[0] - p});
  }
  BuildArm(left, right);
}

void CPlanViewExcavatorArtist::BuildArm(const CIntegerPoint& left, const CIntegerPoint& right) {
  const CIntegerPoint& b = m_boomPivot.m_integer;
  const CIntegerPoint& k = m_bucketPivot.m_integer;
  const CIntegerPoint& q = m_armPoint.m_integer;
  const double side = m_dHeading + std::numbers::pi / 2;
  const double length = m_dScalingWidth / 6;
  const CIntegerPoint v = GetIntegerSpace().WorldVectorToInteger(std::sin(side) * length, std::cos(side) * length);
  // These vectors set the segment sizes in integer units. With v (100, 0), h is (50, 0), qq (25,
  // 0), g (37, 0) and d (0, -50): the boom is 100 wide, the second boom 74 and the stick 50, while
  // d and d2 move the ends lengthwise.
  const CIntegerPoint h = Half(v);
  const CIntegerPoint qq = Half(h);
  const CIntegerPoint d{h.y, -h.x};
  const CIntegerPoint d2 = d + d;
  const CIntegerPoint g = Half(h + qq);
  // The farther of two candidates from the boom pivot, a tie taking the second.
  const auto farther = [&](const CIntegerPoint& first, const CIntegerPoint& second) {
    return PlanarDistance(first, b) > PlanarDistance(second, b);
  };
  const auto build = [&](CPixels& target, std::initializer_list<CIntegerPoint> points) {
    target.clear();
    for (const CIntegerPoint& point : points) target.push_back(GetView().IntegerToScreen(point));
    target.push_back(target.front());
  };

  if (!m_config.m_bTwoPieceBoom) {
    build(m_boom, {b + h, b - h, q - d - h, q - d + h});
    // The far end is the bucket pivot or q - d2, whichever lies farther from the boom pivot, so a
    // bucket drawn in close still leaves a stub 3 x d long. One corner decides for both, which
    // keeps the end from mixing the two candidates.
    const bool bucketSide = farther(k - qq, q - d2 - qq);
    build(m_stick, {q + d + qq, q + d - qq, bucketSide ? k - qq : q - d2 - qq, bucketSide ? k + qq : q - d2 + qq});
    m_secondBoom.clear();
  } else {
    const CIntegerPoint& p = m_vaBoomPivot.m_integer;
    const CIntegerPoint& s = m_stickPivot.m_integer;
    build(m_boom, {b + h, b - h, p - d - h, p - d + h});
    const bool stickSide = farther(s - g, p - d2 - g);
    build(m_secondBoom, {p + g, p - g, stickSide ? s - g : p - d2 - g, stickSide ? s + g : p - d2 + g});
    // Example with p 500 and the bucket pivot 800 from the boom pivot: s + d at 600 starts the
    // stick at the stick pivot; s + d at 450 and s - d2 at 550 run it from p - d to k - d2; s - d2
    // at 480 runs it from p - d to k - d. A bucket pivot no farther out than p makes the stick a
    // copy of the second boom.
    const double toP = PlanarDistance(p, b);
    if (toP < PlanarDistance(k, b)) {
      if (toP < PlanarDistance(s + d, b))
        build(m_stick, {s + d + qq, s + d - qq, k - d - qq, k - d + qq});
      else if (!(toP > PlanarDistance(s - d2, b)))
        build(m_stick, {p - d + qq, p - d - qq, k - d2 - qq, k - d2 + qq});
      else
        build(m_stick, {p - d + qq, p - d - qq, k - d - qq, k - d + qq});
    } else {
      m_stick = m_secondBoom;
    }
  }

  const CIntegerPoint kp = GetView().IntegerToScreen(k);
  // left and right are already pixels, hence the converted kp. With left (100, 50), right (140,
  // 50) and kp (120, 90), f is (-20, 0) and the outline runs (140, 90), (100, 90), (100, 50),
  // (140, 50) and back, without crossing itself.
  const CIntegerPoint f{(left.x - right.x) / 2, (left.y - right.y) / 2};
  m_bucket.clear();
  for (const CIntegerPoint& point : {kp - f, kp - f + f + f, left, right, kp - f}) m_bucket.push_back(point);
}

void CPlanViewExcavatorArtist::DrawSymbol(CDC& dc) {
  const bool arm = m_bArmVisible && HasArm();
  // Later shapes cover earlier ones, so the order sets the layers: the bucket goes under the body,
  // the boom parts and stick over it, and the cab over the arm.
  DrawSlot(dc, 0, kBlack, kBlack, 1);
  if (arm) {
    const int bucket = m_bBucketWarning ? kRed : kBlack;
    DrawPixels(dc, m_bucket, bucket, bucket, 1);
  }
  DrawSlot(dc, 1, kBlack, kYellow, 1);
  if (arm) {
    DrawPixels(dc, m_boom, m_bBoomWarning ? kRed : kBlack, m_bBoomWarning ? kRed : kYellow, 1);
    if (m_config.m_bTwoPieceBoom)
      DrawPixels(dc, m_secondBoom, m_bSecondBoomWarning ? kRed : kBlack, m_bSecondBoomWarning ? kRed : kYellow, 1);
    DrawPixels(dc, m_stick, m_bStickWarning ? kRed : kBlack, m_bStickWarning ? kRed : kYellow, 1);
  }
  DrawSlot(dc, 2, kBlack, kWhite, 1);
  if (arm) {
    DrawSlot(dc, 3, kDarkGreen, kDarkGreen, 2, false);
    DrawFocus(dc);
    DrawTicks(dc);
  }
}
