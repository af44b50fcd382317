#pragma once
// The gain categories of the 2D channels: a display name and twelve double settings, named
// "Machine.GNC.2DGains.<suffix>.<parameter>" ("Temp.GNC.2DGains.Dummy.<parameter>" for the dummy
// category), with defaults from the category's family and the lengths the machine gives. Every
// key takes any finite value from 0 up, so a settings file cannot set a negative or non-finite
// gain (the store puts the default in its place and logs it), while a tuned value of any size
// stays.

#include <array>
#include <string>

#include "gnc/LegacyPIDController.h"
#include "settings/KeyID.h"

namespace GNC {

enum EGainParameter {
  eGainPositiveKP = 0,
  eGainPositiveKD,
  eGainPositiveKI,
  eGainNegativeKP,
  eGainNegativeKD,
  eGainNegativeKI,
  eGainDeadband,
  eGainMinProportionalLimit,
  eGainMinDerivativeLimit,
  eGainMaxVelocityLimit,
  eGainDerivativeFilterCutoff,
  eGainDerivativeFilterSamplingFreq,
  eGainParameterCount
};

enum EGainCategory {
  eGainsDozerSlopeSingleLaser = 0,
  eGainsDozerLiftLaser,
  eGainsDozerSlopeSingleSonic,
  eGainsDozerLiftSonic,
  eGainsDozerSlopeKV755,
  eGainsGraderSlopeKV755,
  eGainsGraderLeftLiftLaser,
  eGainsGraderRightLiftLaser,
  eGainsGraderLeftLiftSonic,
  eGainsGraderRightLiftSonic,
  eGainsDozerSlopeDualLaser,
  eGainsDozerSlopeDualSonic,
  eGainsDozerSlopeSonicAndLaser,
  eGainsDummy,
};

using CGainValues = std::array<double, eGainParameterCount>;

struct CGainCategory {
  std::string m_strName;
  std::array<store::CKeyID<double>, eGainParameterCount> m_keys;

  double Value(EGainParameter parameter) const { return m_keys[parameter].GetValue(); }
  CPIDGains Gains() const;
};

// The parameter's part of the key name ("Positive_kP" ...).
const char* GainParameterName(EGainParameter parameter);
// The limits of every gain key, of the 2D categories and the 3D gain sets: any finite value from
// 0 up, the default given.
store::CKeyAttributes GainKeyAttributes(double defaultValue);
// The defaults of a category for its lengths (metres): l1 is the one length of the dozer slope
// categories, l1 and l2 the blade width and cylinder spacing of the grader categories.
CGainValues GainCategoryDefaults(EGainCategory category, double l1, double l2);
// Registers the category's keys with the store (defaults for these lengths) and binds them.
CGainCategory BuildGainCategory(EGainCategory category, double l1 = 0.0, double l2 = 0.0,
                                store::CAppSettings& store = store::GetAppSettings());
// Loads the category into a channel controller, with the master gain key.
void LoadGainCategory(const CGainCategory& category, const store::CKeyID<double>& masterGain,
                      CLegacyPIDController& controller);

}  // namespace GNC
