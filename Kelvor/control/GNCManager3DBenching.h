#pragma once
// The 3D managers that bench: the laser-augmented managers (a laser receiver on one mast refines
// the blade elevation once a bench has tied the laser plane to the GNSS heights) and the
// total-station managers (a bench corrects the bench height adjustment). Each is a dozer or
// grader 3D manager with one capability added:
//
//   CGNCManager_Dozer_3D_Laser, CGNCManager_Grader_3D_Laser   laser augmentation and laser bench
//   CGNCManager_Dozer_3D_ZWJ,   CGNCManager_Grader_3D_ZWJ     total-station bench
//
// The bench rules are CLaserBench and CZWJBench; the manager is their host: it averages the 3D
// system's sensors, answers the requests and writes the settings. A bench still running when the
// manager goes away is answered 2 and its averaging stopped. I/O manager thread only.

#include <memory>

#include "Kelvor/control/Bench3D.h"
#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCManagerDozer3D.h"
#include "Kelvor/control/GNCManagerGrader3D.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/sensors/LiftSensorData.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/Records.h"

// A 3D manager as the host of its bench.
template <class Base>
class CGNCManager_3D_BenchHost : public Base, public C3DBenchHost {
 public:
  using Base::Base;

  void StartBenchAveraging() override { StartSensorAveraging(Bench3D::AveragedSensors(*this), this->m_vecAveragers); }
  void StopBenchAveraging() override { StopSensorAveraging(Bench3D::AveragedSensors(*this), this->m_vecAveragers); }
  const CAveragerList& GetBenchAveragers() const override { return this->m_vecAveragers; }
  void SetBenchRunningFlag(bool running) override { this->SetBenchRunning(running); }
  void ReinitialiseForBench() override { this->Reinitialise(); }
  std::shared_ptr<const CMachinePosition> GetRecentPosition(DWORD maxAgeMs) const override {
    return Bench3D::RecentPosition(maxAgeMs);
  }
  double GetBenchHeightAdjustment() const override { return Bench3D::ReadBenchHeightAdjustment(); }
  void WriteBenchHeight(double height) override { Bench3D::WriteBenchHeight(height); }
  void WriteBenchHeightAdjustment(double adjustment) override { Bench3D::WriteBenchHeightAdjustment(adjustment); }
  double GetDivergeLimit() const override { return Bench3D::ReadDivergeLimit(); }
  double GetAccuracyLimit() const override { return CGNC_3D_System::GetAccuracyLimit(); }
  double GetMaximumStrikeDeviation() const override { return Bench3D::ReadMaximumStrikeDeviation(); }
  double GetTiltCompensation() const override { return 1e308; }
  C3DCoord GetStrikePosition(double) const override { return {1e308, 1e308, 1e308}; }
  void StoreLaserBench(const C3DCoord& strike, double offset) override { Bench3D::StoreLaserBench(strike, offset); }
  void AnswerLaserBench(const std::shared_ptr<const CRequest>& request, LONG code,
                        const CCandidates& candidates) override {
    Bench3D::AnswerLaserBench(request, code, candidates);
  }
  void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) override {
    Bench3D::AnswerBench(request, code);
  }
};

template <class Base>
class CGNCManager_3D_ZWJ : public CGNCManager_3D_BenchHost<Base> {
 public:
  CGNCManager_3D_ZWJ(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices)
      : CGNCManager_3D_BenchHost<Base>(ioManager, stack, devices) {
    SubscribeToMessage<CRequest>(this);
  }
  ~CGNCManager_3D_ZWJ() override {
    UnsubscribeFromMessage<CRequest>(this);
    m_bench.Abandon(*this);
  }

  using Base::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override {
    m_bench.OnRequest(*this, payload, GetCurrentTickCount());
  }
  void RunControlCycle(DWORD now) override {
    m_bench.CheckDeadline(*this, now);
    Base::RunControlCycle(now);
  }
  const CZWJBench& GetBench() const { return m_bench; }

 private:
  CZWJBench m_bench;
};

template <class Base>
class CGNCManager_3D_Laser : public CGNCManager_3D_BenchHost<Base> {
 public:
  static constexpr int kLaserStatusIndex = 14;
  static constexpr unsigned kBenchingEvent = 72;
  static constexpr int kNotBenched = 18;
  static constexpr int kHighAccuracy = 5;
  static constexpr int kLaserAugmentedAccuracy = 6;
  // A strike this old no longer stands for the laser plane: the mast's own receiver reports no
  // strike after as long.
  static constexpr DWORD kStrikeMaxAgeMs = 500;

  CGNCManager_3D_Laser(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices)
      : CGNCManager_3D_BenchHost<Base>(ioManager, stack, devices),
        m_laser(MakeCollaborators()),
        m_bench(Bench3D::ReadMinInterPlanesDistance()),
        m_bRightMast(Bench3D::IsLaserOnRightMast(false)) {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  }
  ~CGNCManager_3D_Laser() override {
    UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
    UnsubscribeFromMessage<CRequest>(this);
    m_bench.Abandon(*this);
  }

  using Base::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> payload) override {
    this->OnBladeFocusChanged();
    m_bench.OnRequest(*this, payload, GetCurrentTickCount());
  }
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override {
    if (payload) m_laser.OnConnectionInfo(payload->m_nSystemDevice, payload->m_nConnectionState);
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override {
    const unsigned change = payload ? static_cast<unsigned>(payload->GetEvent()) : 0;
    Base::ProcessMessage(std::move(payload));
    if (change != 0) m_laser.OnConfigurationChange(change);
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override {
    const unsigned event = payload ? static_cast<unsigned>(payload->GetEvent()) : 0;
    Base::ProcessMessage(std::move(payload));
    if (event == kBenchingEvent) m_laser.ReadLaserSettings();
  }

  void BindSensorData() override {
    Base::BindSensorData();
    if (!this->m_pDevices) return;
    CGNCDeviceSinks& sinks = this->m_pDevices->Sinks();
    auto& sink = Bench3D::ReadsRightLaser(m_bRightMast) ? sinks.RightLaser : sinks.LeftLaser;
    sink.Wire([this](const CLiftSensorData& reading) { OnLaserReading(reading); });
  }
  void OnControlModeChanged() override {
    Base::OnControlModeChanged();
    m_nControlMode = this->GetControlMode();
    m_laser.SetControlsMode(m_nControlMode);  // benching holds the machine still in the 3D manager
  }
  void RunControlCycle(DWORD now) override {
    Base::RunControlCycle(now);
    CheckLaserSilence(now);
    m_bench.CheckDeadline(*this, now);
  }
  // With a position of high accuracy: the laser's geometry for this cycle, its correction to the
  // master receiver, and, while no bench runs, the blade heights corrected to the laser plane. A
  // strike older than kStrikeMaxAgeMs neither corrects nor is handed on.
  void OnSensorDataWithPosition(const GNC::CEstimates3D& estimates,
                                const std::shared_ptr<CMachinePosition>& position) override {
    Base::OnSensorDataWithPosition(estimates, position);
    if (!position || !this->GetStatusPublisher().GetCurrent().IsHighAccuracy()) return;
    const bool fresh = IsStrikeFresh(GetCurrentTickCount());
    const auto& slot = m_bRightMast ? this->GetRightSlot() : this->GetLeftSlot();
    if (!Bench3D::UpdateLaserGeometry(m_laser, fresh ? m_laser.GetLaserHeight() : 1e308, estimates,
                                      Bench3D::LaserAntenna(slot)))
      return;
    Bench3D::HandOffCorrection(this->m_pDevices, m_laser.GetCorrection());
    const bool running = m_bench.IsRunning();
    if (!running) {
      if (fresh) Bench3D::CorrectBladeTips(m_laser, *position);
      const bool notBenched = this->GetStatusPublisher().GetSensorStatus(kLaserStatusIndex) == kNotBenched;
      this->SetVerticalAccuracy(notBenched ? kHighAccuracy : kLaserAugmentedAccuracy);
    }
    this->SetSensorStatus(kLaserStatusIndex, Bench3D::LaserSensorStatus(m_laser, running, HasStrike()));
  }

  // Sensor status 14 from a laser reading; during a bench its strikes go to the strike buffer.
  void OnLaserReading(const CLiftSensorData& reading) {
    m_laser.OnLaserReading(reading);
    m_dwLastReadingTick = GetCurrentTickCount();
    const bool strike = HasStrike();
    this->SetSensorStatus(kLaserStatusIndex, Bench3D::LaserSensorStatus(m_laser, m_bench.IsRunning(), strike));
    if (m_bench.IsRunning() && strike) m_bench.AddStrike(m_laser.GetLiveValue());
  }

  bool IsLaserOnRightMast() const { return m_bRightMast; }
  const CLaserBench& GetBench() const { return m_bench; }
  CLaserAugmentationCalculator& GetLaserAugmentation() { return m_laser; }

  double GetTiltCompensation() const override { return m_laser.GetOffsetCompensation(); }
  C3DCoord GetStrikePosition(double offset) const override { return m_laser.PointAboveReceiver(offset); }

 private:
  CLaserAugmentationCalculator::CCollaborators MakeCollaborators() {
    CLaserAugmentationCalculator::CCollaborators collaborators;
    const bool oneReceiver = !this->HasDualReceivers();
    collaborators.readSettings = [this, oneReceiver] {
      return ReadLaserAugmentationSettings(this->GetVerticalGuidanceSettings().GetVerticalGuidanceMethod(),
                                           oneReceiver);
    };
    collaborators.accuracyLimit = [this] { return CGNC_3D_System::GetAccuracyLimit(); };
    return collaborators;
  }

  // The last reading carried a strike (taken, not blanked) and the mast stands within its angle.
  bool HasStrike() const { return m_laser.GetLiveValue() != 1e308 && !m_laser.IsMastTilted(); }
  bool IsStrikeFresh(DWORD now) const { return HasStrike() && now - m_dwLastReadingTick <= kStrikeMaxAgeMs; }
  // A receiver that falls silent with a strike is taken as one that lost it, as its handler would
  // report it a while later: the laser no longer counts as correcting.
  void CheckLaserSilence(DWORD now) {
    if (m_laser.GetLiveValue() == 1e308 || now - m_dwLastReadingTick <= kStrikeMaxAgeMs) return;
    OnLaserReading(
        CLiftSensorData(CLaserAugmentationCalculator::kLaserReceiverKind, 1e308, 1e308, eSensorDataNoData, now));
  }

  CLaserAugmentationCalculator m_laser;
  CLaserBench m_bench;
  bool m_bRightMast;
  int m_nControlMode = 0;
  DWORD m_dwLastReadingTick = 0;  // arrival of the last laser reading (program tick)
};

class CGNCManager_Dozer_3D_ZWJ final : public CGNCManager_3D_ZWJ<CGNCManager_Dozer_3D> {
 public:
  using CGNCManager_3D_ZWJ<CGNCManager_Dozer_3D>::CGNCManager_3D_ZWJ;
};
class CGNCManager_Grader_3D_ZWJ final : public CGNCManager_3D_ZWJ<CGNCManager_Grader_3D> {
 public:
  using CGNCManager_3D_ZWJ<CGNCManager_Grader_3D>::CGNCManager_3D_ZWJ;
};
class CGNCManager_Dozer_3D_Laser final : public CGNCManager_3D_Laser<CGNCManager_Dozer_3D> {
 public:
  using CGNCManager_3D_Laser<CGNCManager_Dozer_3D>::CGNCManager_3D_Laser;
};
class CGNCManager_Grader_3D_Laser final : public CGNCManager_3D_Laser<CGNCManager_Grader_3D> {
 public:
  using CGNCManager_3D_Laser<CGNCManager_Grader_3D>::CGNCManager_3D_Laser;
};
