/*
 * Turns a category and the machine's lengths into twelve stored settings and feeds them to a
 * controller. The category picks a table row, the row's family picks the formula for the defaults,
 * and each default becomes the attribute of a key registered under the row's suffix. Loading then
 * reads the current values back through those keys, so a stored setting takes the place of its
 * default. The tables are indexed directly by the enums, so their order must stay in step with
 * them.
 */
#include "gnc/GainCategory.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace GNC {

namespace {

// Selects the default formula. GS and B share the same length ratios and differ in their
// constants.
enum EFamily { eFamilyA, eFamilyDS, eFamilyGS, eFamilyB, eFamilyC, eFamilyDummy };

// The suffix becomes part of the stored key name, so changing one makes the category use different
// settings; the display name is only copied into the built category.
struct CCategoryRow {
  const char* m_pszSuffix;
  const char* m_pszName;
  EFamily m_family;
};

// In the order of EGainCategory.
const CCategoryRow kCategories[] = {
    {"DozerSlopeSingleLaser", "Dozer Slope Single Laser", eFamilyA},
    {"DozerLiftLaser", "Dozer Lift Laser", eFamilyA},
    {"DozerSlopeSingleSonic", "Dozer Slope Single Sonic", eFamilyA},
    {"DozerLiftSonic", "Dozer Lift Sonic", eFamilyA},
    {"DozerSlopeKV755", "Dozer Slope KV755", eFamilyDS},
    {"GraderSlopeKV755", "Grader Slope KV755", eFamilyGS},
    {"GraderLeftLiftLaser", "Grader Left Lift Laser", eFamilyB},
    {"GraderRightLiftLaser", "Grader Right Lift Laser", eFamilyB},
    {"GraderLeftLiftSonic", "Grader Left Lift Sonic", eFamilyB},
    {"GraderRightLiftSonic", "Grader Right Lift Sonic", eFamilyB},
    {"DozerSlopeDualLaser", "Dozer Slope Dual Laser", eFamilyC},
    {"DozerSlopeDualSonic", "Dozer Slope Dual Sonic", eFamilyC},
    {"DozerSlopeSonicAndLaser", "Dozer Slope Sonic And Laser", eFamilyC},
    {"Dummy", "Dummy parameters", eFamilyDummy},
};

// In the order of EGainParameter.
const char* const kParameters[] = {
    "Positive_kP",
    "Positive_kD",
    "Positive_kI",
    "Negative_kP",
    "Negative_kD",
    "Negative_kI",
    "DeadbandCentreToBoundary",
    "MinProportionalLimit",
    "MinDerivativeLimit",
    "MaxVelocityLimit",
    "DerivativeFilterCutoff",
    "DerivativeFilterSamplingFreq",
};

// The order in which a builder registers the gains; the limits follow in stored order.
const EGainParameter kGainRegistrationOrder[] = {eGainPositiveKP, eGainNegativeKP, eGainPositiveKD,
                                                 eGainNegativeKD, eGainPositiveKI, eGainNegativeKI};

// kP, kD, kI (both directions), deadband, minimum proportional, minimum derivative, maximum
// velocity, cut-off, sampling frequency.
CGainValues Values(double kP, double kD, double kI, double deadband, double minP, double minD, double maxV,
                   double cutoff, double sampling) {
  // The gains are written twice so that both directions start equal. The order is that of
  // EGainParameter, by which the array is indexed.
  return {kP, kD, kI, kP, kD, kI, deadband, minP, minD, maxV, cutoff, sampling};
}

}  // namespace

const char* GainParameterName(EGainParameter parameter) { return kParameters[parameter]; }

store::CKeyAttributes GainKeyAttributes(double defaultValue) {
  // The largest finite double as the maximum refuses only an infinite value.
  return store::MakeKeyAttributes(defaultValue, 0.0, std::numeric_limits<double>::max(), kNoValue, kNoValue);
}

CGainValues GainCategoryDefaults(EGainCategory category, double l1, double l2) {
  switch (kCategories[category].m_family) {
    case eFamilyA: return Values(2.73, 0.137, 0.0, 0.003, 0.005, 0.005, 0.5, 0.7, 10.0);
    case eFamilyDS: {
      // Half of l1 is the scale, and 1 stands in when that half is not above 0.001. With l1 = 4, h
      // = 2: kP is 0.585, the minimum proportional limit 0.0025 and the maximum velocity 0.25. The
      // floors keep a long length from shrinking those two limits towards zero.
      const double h = l1 / 2.0 > 0.001 ? l1 / 2.0 : 1.0;
      return Values(1.17 / h, 0.41 / h, 0.0, 0.002, std::max(0.005 / h, 0.001), 0.0005, std::max(0.5 / h, 0.03), 5.0,
                    10.0);
    }
    case eFamilyGS:
    case eFamilyB: {
      // Both lengths must exceed 0.01, which also keeps the divisors away from zero; otherwise
      // both ratios are 1. With l1 = 3 and l2 = 1, r1 = 0.25 and r2 = 2, so family B gets kP
      // 0.39075 and a maximum velocity of 0.06.
      const bool bLengths = l1 > 0.01 && l2 > 0.01;
      const double r1 = bLengths ? l2 / (l1 + l2) : 1.0;
      const double r2 = bLengths ? (l1 + l2) / (2.0 * l2) : 1.0;
      if (kCategories[category].m_family == eFamilyGS)
        return Values(3.125 * r1, 1.875 * r1, 0.0, 0.0015, 0.005 / r2, 0.005, 0.24 / r2, 5.0, 10.0);
      return Values(1.563 * r1, 0.0313 * r1, 0.0, 0.003, 0.005 / r2, 0.005, 0.12 / r2, 0.7, 10.0);
    }
    case eFamilyC: {
      // Here the whole of l1 is the scale, not half, and the gains stay fixed: only the deadband
      // and the limits shrink with length. The minimum derivative limit has no floor.
      const double h = l1 > 0.001 ? l1 : 1.0;
      return Values(2.73, 0.137, 0.0, std::max(0.003 / h, 0.001), std::max(0.005 / h, 0.001), 0.0005 / h,
                    std::max(0.5 / h, 0.03), 0.7, 10.0);
    }
    case eFamilyDummy: break;
  }
  // Reached only by the dummy family, whose parameters are all 1 whatever the lengths.
  CGainValues ones;
  ones.fill(1.0);
  return ones;
}

CPIDGains CGainCategory::Gains() const {
  return {Value(eGainPositiveKP), Value(eGainPositiveKD), Value(eGainPositiveKI),
          Value(eGainNegativeKP), Value(eGainNegativeKD), Value(eGainNegativeKI)};
}

CGainCategory BuildGainCategory(EGainCategory category, double l1, double l2, store::CAppSettings& store) {
  const CCategoryRow& row = kCategories[category];
  const CGainValues defaults = GainCategoryDefaults(category, l1, l2);
  const std::string prefix =
      category == eGainsDummy ? "Temp.GNC.2DGains.Dummy." : std::string("Machine.GNC.2DGains.") + row.m_pszSuffix + ".";
  CGainCategory built;
  built.m_strName = row.m_pszName;
  // Six gains in paired order, then the parameters from the deadband on, so each of the twelve is
  // registered once. Only the order of the store calls depends on this list: m_keys and the
  // defaults are still indexed by parameter. A parameter added after the deadband is picked up by
  // the loop.
  std::vector<EGainParameter> order(std::begin(kGainRegistrationOrder), std::end(kGainRegistrationOrder));
  for (int limit = eGainDeadband; limit < eGainParameterCount; ++limit) order.push_back(EGainParameter(limit));
  for (EGainParameter parameter : order) {
    built.m_keys[parameter].Initialise(store, prefix + kParameters[parameter], GainKeyAttributes(defaults[parameter]));
  }
  return built;
}

void LoadGainCategory(const CGainCategory& category, const store::CKeyID<double>& masterGain,
                      CLegacyPIDController& controller) {
  // The category's settings are read from their keys at this call, while the master gain is handed
  // over as a key rather than as a value.
  controller.SetGains(category.Gains());
  controller.SetDeadband(category.Value(eGainDeadband));
  controller.SetMinProportionalLimit(category.Value(eGainMinProportionalLimit));
  controller.SetMinDerivativeLimit(category.Value(eGainMinDerivativeLimit));
  controller.SetMaxVelocityLimit(category.Value(eGainMaxVelocityLimit));
  controller.SetDerivativeFilter(category.Value(eGainDerivativeFilterCutoff),
                                 category.Value(eGainDerivativeFilterSamplingFreq));
  controller.SetMasterGainKey(masterGain);
}

}  // namespace GNC
