#pragma once
// The 2D laser managers whose receivers ride on UW755 electric masts. A mast moves its receiver
// to follow offsets and benching, and the blade's height from that side can be trusted only once
// the mast reports ready (state 0). Two templates add this to the 2D laser managers:
//
// - CGNCManager_Machine_2D_DualLaser_EM<Base>: lasers on both sides (Base a dual-lift dozer or
//   grader), one or two electric masts. A side without a current UW755 mast is ready at once.
// - CGNCManager_Dozer_2D_SingleLaser_EM<Base>: one laser on an electric mast (Base the dual-lift
//   dozer or the lift/cross-slope kit); the mast is the current UW755 mast that carries the laser
//   of its side.
//
// While a side's mast is not ready its laser readings reach the engine without their value (the
// laser's status still shows), so no lift drives on a receiver the mast is still moving; the
// published position marks that side invalid. Each mast receives the laser readings of its side
// (the single-laser dual-lift dozer excepted, whose laser handlers stay as they are) and the
// readings of the opposite mast, which the two masts need while their lifts are linked. Mast
// readings give the mast's status slot (12 left, 13 right); no engine sensor stands for a mast.
// I/O manager thread only.

#include <type_traits>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCManagerDozer2DLiftCrossSlopeKit.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"

namespace ElectricMast {

constexpr int kLeftMastIndex = 12;
constexpr int kRightMastIndex = 13;
constexpr int kNoMastIndex = 26;
constexpr int kLeftLaserIndex = 8;
constexpr int kRightLaserIndex = 9;
// The mast's readings give its status only.
constexpr uint32_t kNoEngineSensor = 0;

// The reading without its value: its status reaches the screen, no sample reaches the engine.
inline CLiftSensorData WithoutValue(const CLiftSensorData& reading) {
  CLiftSensorData copy = reading;
  copy.m_dValue = CLiftSensorData::kNoValue;
  return copy;
}

}  // namespace ElectricMast

template <class Base>
class CGNCManager_Machine_2D_DualLaser_EM : public Base {
 public:
  using Base::Base;

  void BindSensorData() override {
    Base::BindSensorData();
    CGNCDevices* devices = this->GetDevices();
    if (!devices) return;
    CGNCDeviceSinks& sinks = devices->Sinks();
    if (IsLeftMastUW755())
      sinks.LeftEM.Wire([this](const CTypicalSensorData& reading) { OnLeftMastReading(reading); });
    else
      m_bLeftMastReady = true;
    if (IsRightMastUW755())
      sinks.RightEM.Wire([this](const CTypicalSensorData& reading) { OnRightMastReading(reading); });
    else
      m_bRightMastReady = true;
    // The laser sinks Base wired come through this manager, which knows whether the mast is ready.
    const CVerticalGuidanceSettings guidance = this->GetVerticalGuidanceSettings();
    if (guidance.GetLeftSensorType() == eGuidanceSourceLaser) {
      sinks.LeftLaser.Unwire();
      sinks.LeftLaser.Wire([this](const CLiftSensorData& reading) { OnLeftLaser(reading); });
    }
    if (guidance.GetRightSensorType() == eGuidanceSourceLaser) {
      sinks.RightLaser.Unwire();
      sinks.RightLaser.Wire([this](const CLiftSensorData& reading) { OnRightLaser(reading); });
    }
  }

  void OnLeftLaser(const CLiftSensorData& reading) {
    if (m_bLeftMastReady)
      Base::OnLeftLaserReading(reading);
    else
      this->ForwardLaserLiftReading(*this, ElectricMast::WithoutValue(reading), ElectricMast::kLeftLaserIndex,
                                    static_cast<uint32_t>(this->GetLeftSensorId()), true);
    if (CGNCDevices* devices = this->GetDevices())
      if (auto* mast = devices->Roles().pLeftMast) mast->OnLaserData(reading);
  }
  void OnRightLaser(const CLiftSensorData& reading) {
    if (m_bRightMastReady)
      Base::OnRightLaserReading(reading);
    else
      this->ForwardLaserLiftReading(*this, ElectricMast::WithoutValue(reading), ElectricMast::kRightLaserIndex,
                                    static_cast<uint32_t>(this->GetRightSensorId()), true);
    if (CGNCDevices* devices = this->GetDevices())
      if (auto* mast = devices->Roles().pRightMast) mast->OnLaserData(reading);
  }

  void OnLeftMastReading(const CTypicalSensorData& reading) {
    m_bLeftMastReady = reading.GetStatus() == eSensorDataValid;
    this->ForwardMastReading(*this, reading, ElectricMast::kLeftMastIndex, ElectricMast::kNoEngineSensor, true);
    if (CGNCDevices* devices = this->GetDevices())
      if (auto* other = devices->Roles().pRightMast) other->SetOtherMastData(reading);
  }
  void OnRightMastReading(const CTypicalSensorData& reading) {
    m_bRightMastReady = reading.GetStatus() == eSensorDataValid;
    this->ForwardMastReading(*this, reading, ElectricMast::kRightMastIndex, ElectricMast::kNoEngineSensor, true);
    if (CGNCDevices* devices = this->GetDevices())
      if (auto* other = devices->Roles().pLeftMast) other->SetOtherMastData(reading);
  }

  void OnEstimates(const GNC::CEstimates3D& estimates) override {
    this->PublishMachinePosition(*this, this->GetDesignPlaneSource(), estimates, 0.5, this->GetBladeFocus(),
                                 m_bLeftMastReady, m_bRightMastReady);
  }
  // Re-reads the operator settings.
  virtual void RefreshOperatorSettings() { this->OnOperatorSettingsChanged(); }

  bool IsLeftMastReady() const { return m_bLeftMastReady; }
  bool IsRightMastReady() const { return m_bRightMastReady; }

 private:
  bool m_bRightMastReady = false;
  bool m_bLeftMastReady = false;
};

template <class Base>
class CGNCManager_Dozer_2D_SingleLaser_EM : public Base {
 public:
  static constexpr bool kKit = std::is_base_of_v<CGNCManager_Dozer_2D_LiftCrossSlopeKit, Base>;

  using Base::Base;

  void BindSensorData() override {
    Base::BindSensorData();
    m_nMastIndex = ElectricMast::kNoMastIndex;
    CGNCDevices* devices = this->GetDevices();
    if (!devices) return;
    CGNCDeviceSinks& sinks = devices->Sinks();
    const CVerticalGuidanceSettings guidance = this->GetVerticalGuidanceSettings();
    // The mast that carries the laser of its side.
    if (IsLeftMastUW755() && guidance.GetLeftSensorType() == eGuidanceSourceLaser)
      m_nMastIndex = ElectricMast::kLeftMastIndex;
    else if (IsRightMastUW755() && guidance.GetRightSensorType() == eGuidanceSourceLaser)
      m_nMastIndex = ElectricMast::kRightMastIndex;
    if (m_nMastIndex == ElectricMast::kNoMastIndex) return;
    const bool left = m_nMastIndex == ElectricMast::kLeftMastIndex;
    (left ? sinks.LeftEM : sinks.RightEM).Wire([this](const CTypicalSensorData& reading) { OnMastReading(reading); });
    // The mast side's laser comes through this manager, which knows whether the mast is ready.
    auto& laser = left ? sinks.LeftLaser : sinks.RightLaser;
    if constexpr (kKit) {
      // The kit reads one laser, the first side's: only when that is the mast's side.
      const bool kitLeft = guidance.GetLeftSensorType() == eGuidanceSourceLaser;
      if (kitLeft != left) return;
    }
    laser.Unwire();
    laser.Wire([this](const CLiftSensorData& reading) { OnMastSideLaser(reading); });
  }

  void OnMastSideLaser(const CLiftSensorData& reading) {
    const bool left = m_nMastIndex == ElectricMast::kLeftMastIndex;
    const bool pass = m_bMastReady || this->GetControlMode() == CGNCManagerBase::eModeBenchingAutos;
    if constexpr (kKit) {
      if (pass)
        Base::OnLiftLaserReading(reading);
      else
        this->ForwardLaserLiftReading(*this, ElectricMast::WithoutValue(reading), this->GetLiftStatusIndex(),
                                      static_cast<uint32_t>(this->GetSensorIds().m_nLift), true);
      if (CGNCDevices* devices = this->GetDevices()) {
        if (left) {
          if (auto* mast = devices->Roles().pLeftMast) mast->OnLaserData(reading);
        } else if (auto* mast = devices->Roles().pRightMast) {
          mast->OnLaserData(reading);
        }
      }
    } else {
      if (pass) {
        if (left)
          Base::OnLeftLaserReading(reading);
        else
          Base::OnRightLaserReading(reading);
      } else {
        this->ForwardLaserLiftReading(*this, ElectricMast::WithoutValue(reading),
                                      left ? ElectricMast::kLeftLaserIndex : ElectricMast::kRightLaserIndex,
                                      static_cast<uint32_t>(left ? this->GetLeftSensorId() : this->GetRightSensorId()),
                                      true);
      }
    }
  }

  void OnMastReading(const CTypicalSensorData& reading) {
    m_bMastReady = reading.GetStatus() == eSensorDataValid;
    if (this->GetControlMode() == CGNCManagerBase::eModeBenchingAutos) {
      this->SetSensorStatus(m_nMastIndex, 1);
      return;
    }
    this->ForwardMastReading(*this, reading, m_nMastIndex, ElectricMast::kNoEngineSensor, true);
  }

  void OnEstimates(const GNC::CEstimates3D& estimates) override {
    this->PublishMachinePosition(*this, this->GetDesignPlaneSource(), estimates, 0.5, this->GetBladeFocus(),
                                 m_bMastReady, m_bMastReady);
  }

  int32_t GetMastStatusIndex() const { return m_nMastIndex; }
  bool IsMastReady() const { return m_bMastReady; }

 private:
  int32_t m_nMastIndex = ElectricMast::kNoMastIndex;
  bool m_bMastReady = false;
};
