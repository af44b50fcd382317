/*
 * Solves the simulated arm's geometry, writes its dimensions to the settings and plays its sensor
 * angles into the device handlers. A reference pose is turned about the boom pivot until the
 * bucket's tip lies at the wanted depth; the feeder keeps a copy of those angles and adds the
 * current body pitch at each delivery. Pose and settings draw on the same length constants, so a
 * changed length reaches both. The feeder holds plain pointers to other handlers of the list it
 * sits in, so they must outlive its last periodic call.
 */
#include "Kelvor/training/TrainingExcavatorArm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/KV835LindoveDeviceHandler.h"
#include "devices/handlers/ProlecLCDeviceHandler.h"
#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "settings/AppSettings.h"

namespace training {

namespace {

constexpr double kPi = std::numbers::pi;
// The stick's internal angle D-G-B the calculator takes when no calibration bucket is measured.
constexpr double kInternalAngleDGB = 0.058974344580164;
// The reference pose: boom up, stick down, the linkage part-way.
constexpr double kReferenceBoom = 0.664428, kReferenceStick = 1.834902, kReferenceLinkage = -2.515081;

struct SPoint {
  double y, z;  // forward, up
};

// Angles are radians from the forward horizontal, positive upwards.
SPoint Along(SPoint from, double angle, double length) {
  return {from.y + length * std::cos(angle), from.z + length * std::sin(angle)};
}

// The bucket's tip from the boom pivot for the readings on a level body: the boom and stick
// members, the four-bar linkage D-F-H-G that turns the bucket about G, and the tip J.
SPoint TipFromBoomPivot(const STrainingExcavatorArm& a) {
  using S = STrainingExcavatorArm;
  // The stick reading carries an extra half turn, so pi comes off before it serves as a direction:
  // the reference 1.834902 becomes about -1.307, steeply down.
  const SPoint g = Along(Along({0, 0}, a.m_dBoom, S::kBoomLength), a.m_dStick - kPi, S::kStickLength);
  // The direction from G to D: back up the stick, less the internal angle.
  const double beta = a.m_dStick - kPi - (kInternalAngleDGB + kPi);
  // o and sy are F's forward and up offsets from G, reached by way of D.
  const double o = S::kLinkDG * std::cos(beta) + S::kLinkDF * std::cos(a.m_dLinkage);
  const double sy = S::kLinkDG * std::sin(beta) + S::kLinkDF * std::sin(a.m_dLinkage);
  // The distance G-F. The links D-G and D-F differ by 3 mm, so it cannot be zero and the divisions
  // by it hold.
  const double u = std::hypot(o, sy);
  // In the triangle G-F-H, y is how far H lies along G-F and z how far to the side of it.
  const double y = (S::kBucketGH * S::kBucketGH + u * u - S::kLinkFH * S::kLinkFH) / (2 * u);
  // Where the links cannot close the triangle the difference is negative; zero in its place keeps
  // a NaN out of the tip.
  const double z = std::sqrt(std::max(0.0, S::kBucketGH * S::kBucketGH - y * y));
  // Two mirrored positions of H close the linkage; this takes the one clockwise from G-F. The sign
  // of z decides which.
  const double h = std::atan2((y * sy - z * o) / u, (y * o + z * sy) / u);
  const double bucketAngle = kPi / 2 + std::asin(S::kBucketGI / S::kBucketGJ);
  return Along(g, h - bucketAngle, S::kBucketGJ);
}

// T picks the type of the key, so the argument's type must be that of the setting. A name that is
// not found is skipped silently.
template <class T>
void Store(const char* name, const T& value) {
  store::CKeyID<T> key;
  if (key.Find(store::GetAppSettings(), name)) key.SetValue(value, nullptr);
}

}  // namespace

STrainingExcavatorArm TrainingExcavatorArmPose(double tipDepthBelowBoomPivot) {
  STrainingExcavatorArm arm{kReferenceBoom, kReferenceStick, kReferenceLinkage};
  // The reference tip lies about 6.15 m forward and 1.33 m up, a reach of 6.30 m. For a depth of
  // 3.99 m the turn is asin(-3.99 / 6.30) - 0.21, about -0.90 rad.
  const SPoint tip = TipFromBoomPivot(arm);
  const double reach = std::hypot(tip.y, tip.z);
  // Keeps the asin argument within -1 to 1; a depth beyond the reach leaves the arm pointing
  // straight down or up.
  const double depth = std::clamp(tipDepthBelowBoomPivot, -reach, reach);
  // Turning every member by one angle turns the whole arm, bucket included, about the boom pivot.
  const double turn = std::asin(-depth / reach) - std::atan2(tip.z, tip.y);
  arm.m_dBoom += turn;
  arm.m_dStick += turn;
  arm.m_dLinkage += turn;
  return arm;
}

void WriteTrainingExcavatorArm() {
  using S = STrainingExcavatorArm;
  Store("Machine.Dimensions.Hex.HalfBoomPivotWidth", S::kHalfBoomPivotWidth);
  Store("Machine.Dimensions.Hex.DistanceToCounterweigh", S::kCounterweightDistance);
  Store("Machine.Dimensions.Hex.BoomLength_AB", S::kBoomLength);
  Store("Machine.Dimensions.Hex.StickLength_BG", S::kStickLength);
  Store("Machine.Dimensions.Hex.ControlLength3_DG", S::kLinkDG);
  Store("Machine.Dimensions.Hex.ControlLength2_DF", S::kLinkDF);
  Store("Machine.Dimensions.Hex.LinkLength_FH", S::kLinkFH);
  CBucketParameters bucket;
  bucket.LengthGJ = S::kBucketGJ;
  bucket.LengthGH = S::kBucketGH;
  bucket.LengthGI = S::kBucketGI;
  bucket.Width = S::kBucketWidth;
  bucket.WriteToBucket(CExcavatorBucket::kBucketsPath, S::kBucketName, nullptr);
  // Stored after the bucket itself, so the current name refers to a bucket already written. The
  // std::string makes this a string key instead of a pointer one.
  Store("Machine.Dimensions.Hex.ExcavatorBucketName", std::string(S::kBucketName));
}

CTrainingArmSensors::CTrainingArmSensors(std::shared_ptr<const CTrainingBladePose> pose,
                                         const STrainingExcavatorArm& arm, CProlecSingleAxisDeviceHandler* boom,
                                         CProlecLCDeviceHandler* stick, CProlecSingleAxisDeviceHandler* bucket,
                                         CKV83LindoveDeviceHandler* bodyPitch)
    : CDeviceHandlerBase(CDeviceHandlerConnectionInfo(
          CDeviceHandlerConnectionInfo::kNoDevice, CSoftwareVersionPair::NoRequirement(),
          CDeviceHandlerConnectionInfo::kNoPreferredAddress, "Training arm sensors", 0, false, 0)),
      m_pPose(std::move(pose)),
      m_arm(arm),
      m_pBoom(boom),
      m_pStick(stick),
      m_pBucket(bucket),
      m_pBodyPitch(bodyPitch) {}

void CTrainingArmSensors::DoPeriodicProcessing(DWORD tick) {
  // The unsigned difference survives the tick's wrap: from 0xFFFFFFF0 to 0x54 is 100. m_bStarted
  // lets the first call through whatever the tick is.
  if (m_bStarted && tick - m_dwLast < kPeriodMs) return;
  m_bStarted = true;
  // Set before the pose is checked, so a machine without a position is asked again only after a
  // full period.
  m_dwLast = tick;
  double pitch = 0;
  // A machine that stands nowhere has no arm to measure.
  if (!m_pPose || !m_pPose->GetPitch(pitch)) return;
  auto reading = [tick](int device, double value) {
    CTypicalSensorData record(device, value, device, 0);
    record.SetTimeStamp(tick);
    return record;
  };
  // Each sensor measures its member against gravity: the body's pitch turns the whole arm.
  if (m_pBodyPitch) m_pBodyPitch->Deliver(reading(kBodyPitchDevice, pitch));
  if (m_pBoom) m_pBoom->Deliver(reading(kBoomDevice, m_arm.m_dBoom + pitch));
  if (m_pStick) m_pStick->DeliverAngle(reading(kStickDevice, m_arm.m_dStick + pitch));
  // The bucket's sensor reports the angle of the link D-F, not of the bucket; the bucket's own
  // angle follows from the linkage.
  if (m_pBucket) m_pBucket->Deliver(reading(kBucketDevice, m_arm.m_dLinkage + pitch));
}

bool AddTrainingArmSensors(CInnerManager& manager, std::shared_ptr<const CTrainingBladePose> pose,
                           const STrainingExcavatorArm& arm) {
  CDeviceHandlerList& handlers = manager.GetDeviceHandlers();
  // The old feeder goes first, even when no boom handler is found below and no new one is added.
  handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                [](const auto& handler) {
                                  return dynamic_cast<const CTrainingArmSensors*>(handler.get()) != nullptr;
                                }),
                 handlers.end());
  CProlecSingleAxisDeviceHandler* boom = nullptr;
  CProlecSingleAxisDeviceHandler* bucket = nullptr;
  CProlecLCDeviceHandler* stick = nullptr;
  CKV83LindoveDeviceHandler* bodyPitch = nullptr;
  for (const auto& handler : handlers) {
    const int device = handler->GetConnectionInfo().m_nSystemDevice;
    // Boom and bucket share a handler type, so the device number tells them apart.
    if (auto* axis = dynamic_cast<CProlecSingleAxisDeviceHandler*>(handler.get())) {
      if (device == CTrainingArmSensors::kBoomDevice) boom = axis;
      if (device == CTrainingArmSensors::kBucketDevice) bucket = axis;
    }
    if (auto* lc = dynamic_cast<CProlecLCDeviceHandler*>(handler.get())) stick = lc;
    if (auto* kv83 = dynamic_cast<CKV83LindoveDeviceHandler*>(handler.get())) bodyPitch = kv83;
  }
  // Only the boom is required; the feeder skips the others when they are null.
  if (!boom) return false;
  handlers.push_back(std::make_unique<CTrainingArmSensors>(std::move(pose), arm, boom, stick, bucket, bodyPitch));
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Training mode: the excavator's arm and body sensors are played at their handlers");
  return true;
}

}  // namespace training
