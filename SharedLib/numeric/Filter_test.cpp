#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SharedLib/numeric/IIRFilter.h"
#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/numeric/Numeric.h"
#include "host/testing/InChildProcess.h"

namespace {

std::string TestDataPath(const std::string& name) { return std::string(QUENRIX_TESTDATA_DIR) + "/" + name; }

struct ReferenceDesign {
  IIRFilterSpec m_spec;
  std::vector<double> m_adB, m_adA;
};

std::vector<ReferenceDesign> ReadReferenceDesigns() {
  std::vector<ReferenceDesign> designs;
  std::ifstream file(TestDataPath("filters/iir_reference.txt"));
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    ReferenceDesign d;
    std::string colon;
    in >> d.m_spec.m_nResponseType >> d.m_spec.m_nBandType >> d.m_spec.m_nOrder >> d.m_spec.m_dFirstFrequency >>
        d.m_spec.m_dSecondFrequency >> d.m_spec.m_dSamplingFrequency >> colon;
    std::vector<double>* target = &d.m_adB;
    std::string word;
    while (in >> word) {
      if (word == ":") {
        target = &d.m_adA;
        continue;
      }
      target->push_back(std::stod(word));
    }
    designs.push_back(d);
  }
  return designs;
}

TEST(IIRFilterTest, DesignsMatchTheIndependentReference) {
  std::vector<ReferenceDesign> designs = ReadReferenceDesigns();
  ASSERT_GE(designs.size(), 19u) << TestDataPath("filters/iir_reference.txt");
  for (const ReferenceDesign& d : designs) {
    const IIRFilterSpec& s = d.m_spec;
    SCOPED_TRACE(testing::Message() << "type " << s.m_nResponseType << " band " << s.m_nBandType << " order "
                                    << s.m_nOrder << " " << s.m_dFirstFrequency << "-" << s.m_dSecondFrequency
                                    << " at " << s.m_dSamplingFrequency);
    IIRCoefficients c;
    ASSERT_TRUE(DesignIIRFilter(s, &c));
    EXPECT_EQ(c.m_nOrder, static_cast<uint32_t>(s.m_nOrder));
    ASSERT_EQ(c.m_adB.size(), d.m_adB.size());
    ASSERT_EQ(c.m_adA.size(), d.m_adA.size());
    for (size_t i = 0; i < c.m_adB.size(); ++i) EXPECT_NEAR(c.m_adB[i], d.m_adB[i], 1e-10) << "b" << i;
    for (size_t i = 0; i < c.m_adA.size(); ++i) EXPECT_NEAR(c.m_adA[i], d.m_adA[i], 1e-10) << "a" << i;
  }
}

TEST(IIRFilterTest, SecondOrderButterworthHasTheClosedForm) {
  const double fc = 0.7, fs = 10;
  IIRCoefficients c;
  ASSERT_TRUE(DesignIIRFilter({eIIRButterworth, eIIRLowPass, 2, 0, fc, fs}, &c));
  double k = std::tan(kPi * fc / fs), n = 1 + std::sqrt(2.0) * k + k * k;
  EXPECT_NEAR(c.m_adB[0], k * k / n, 1e-15);
  EXPECT_NEAR(c.m_adB[1], 2 * k * k / n, 1e-15);
  EXPECT_NEAR(c.m_adB[2], k * k / n, 1e-15);
  EXPECT_NEAR(c.m_adA[1], 2 * (k * k - 1) / n, 1e-15);
  EXPECT_NEAR(c.m_adA[2], (1 - std::sqrt(2.0) * k + k * k) / n, 1e-15);
}

TEST(IIRFilterTest, InitialisedFilterContinuesAConstantWithoutTransient) {
  CIIRFilter lowPass(eIIRButterworth, eIIRLowPass, 2, 0, 1.0, 10);
  lowPass.Initialise(3.25);
  EXPECT_EQ(lowPass.GetOutput(), 3.25);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(lowPass.Filter(3.25), 3.25, 1e-12) << i;
  // A high-pass numerator sums to zero: the state comes from the denominator, and a constant
  // gives no output instead of an undefined one.
  CIIRFilter highPass(eIIRButterworth, eIIRHighPass, 2, 1.0, 0, 10);
  highPass.Initialise(3.25);
  for (int i = 0; i < 5; ++i) {
    double y = highPass.Filter(3.25);
    ASSERT_TRUE(std::isfinite(y));
    EXPECT_NEAR(y, 0, 1e-12);
  }
}

TEST(IIRFilterTest, StepResponseSettlesAtUnitGain) {
  CIIRFilter filter(eIIRButterworth, eIIRLowPass, 2, 0, 1.0, 10);
  double y = 0;
  for (int i = 0; i < 200; ++i) y = filter.Filter(1.0);
  EXPECT_NEAR(y, 1.0, 1e-9);
  filter.Reset();
  EXPECT_EQ(filter.GetOutput(), 0);
  // The first output after a reset is b0 times the input.
  EXPECT_NEAR(filter.Filter(1.0), filter.GetCoefficients().m_adB[0], 1e-15);
}

TEST(IIRFilterTest, SameSpecificationSharesOneDesign) {
  // Frequencies no other test uses, so that the first construction designs; the designs are kept
  // for the life of the process, so a run of its own starts without them.
  host::testing::ExpectPassesInChildProcess([] {
    size_t before = GetIIRDesignCount();
    CIIRFilter first(eIIRButterworth, eIIRLowPass, 2, 0, 1.2345, 10);
    EXPECT_EQ(GetIIRDesignCount(), before + 1);
    CIIRFilter second(eIIRButterworth, eIIRLowPass, 2, 0, 1.2345, 10);
    EXPECT_EQ(GetIIRDesignCount(), before + 1);
    CIIRFilter other(eIIRButterworth, eIIRLowPass, 2, 0, 1.2346, 10);
    EXPECT_EQ(GetIIRDesignCount(), before + 2);
    // Shared coefficients, separate states.
    first.Filter(10);
    first.Filter(10);
    EXPECT_EQ(second.GetOutput(), 0);
    EXPECT_EQ(second.Filter(10), first.GetCoefficients().m_adB[0] * 10);
  });
}

TEST(IIRFilterTest, SpecificationWithoutDesignPassesThrough) {
  struct Case {
    int32_t type, band, order;
    double f1, f2, fs;
  } cases[] = {
      {0, 0, 2, 0, 6, 10},          // cutoff above half the sampling frequency
      {0, 0, 2, 0, 0, 10},          // no cutoff
      {0, 0, 2, 0, 1, 0},           // no sampling frequency
      {0, 0, -1, 0, 1, 10},         // negative order
      {0, 0, 40, 0, 1, 10},         // beyond the orders that keep their precision
      {0, 1, 3, 1, 2, 10},          // odd band-pass order
      {0, 1, 4, 3, 2, 10},          // band edges reversed
      {0, 2, 2, 0, 1, 10},          // high-pass without its cutoff
      {7, 0, 2, 0, 1, 10},          // unknown response
      {0, 9, 2, 0, 1, 10},          // unknown band
      {0, 0, 2, 0, std::nan(""), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.band << " " << c.order << " " << c.f1 << " " << c.f2
                                    << " " << c.fs);
    IIRCoefficients coefficients;
    EXPECT_FALSE(DesignIIRFilter({c.type, c.band, c.order, c.f1, c.f2, c.fs}, &coefficients));
    CIIRFilter filter(c.type, c.band, c.order, c.f1, c.f2, c.fs);
    EXPECT_EQ(filter.Filter(2.5), 2.5);
    EXPECT_EQ(filter.Filter(-7), -7);
  }
  CIIRFilter none(eIIRButterworth, eIIRLowPass, 0, 0, 1, 10);
  EXPECT_EQ(none.Filter(4), 4);
}

TEST(LowPassFilterTest, CoefficientsForOneHertzAtTenHertz) {
  LowPassFilter f;
  InitialiseLowPassFilter(&f, 1.0, 10.0);
  double alpha = std::sin(0.15 * kPi) / std::sin(0.35 * kPi);
  EXPECT_NEAR(f.m_dA1, alpha, 1e-15);
  EXPECT_NEAR(f.m_dA1, 0.5095, 1e-4);
  EXPECT_NEAR(f.m_dB0, 0.2452, 1e-4);
  EXPECT_EQ(f.m_dB0, f.m_dB1);
  // The bilinear first-order design with prewarping, unit gain at 0 Hz.
  double t = std::tan(kPi * 0.1);
  EXPECT_NEAR(f.m_dA1, (1 - t) / (1 + t), 1e-15);
  EXPECT_NEAR(f.m_dB0 + f.m_dB1 + f.m_dA1, 1, 1e-15);
  // Same design as the first-order Butterworth of the IIR filter.
  IIRCoefficients c;
  ASSERT_TRUE(DesignIIRFilter({eIIRButterworth, eIIRLowPass, 1, 0, 1.0, 10.0}, &c));
  EXPECT_NEAR(c.m_adB[0], f.m_dB0, 1e-15);
  EXPECT_NEAR(-c.m_adA[1], f.m_dA1, 1e-15);
}

TEST(LowPassFilterTest, FiltersResetsAndRestarts) {
  LowPassFilter f;
  InitialiseLowPassFilter(&f, 1.0, 10.0);
  double y = 0;
  for (int i = 0; i < 100; ++i) y = ApplyLowPassFilter(&f, 2.0);
  EXPECT_NEAR(y, 2.0, 1e-12);
  EXPECT_EQ(GetLowPassOutput(f), y);
  ResetLowPassFilter(&f, 5.0);
  EXPECT_NEAR(ApplyLowPassFilter(&f, 5.0), 5.0, 1e-15);
  RestartLowPassFilter(&f);
  EXPECT_EQ(f.m_dOutput, 0);
  EXPECT_NEAR(ApplyLowPassFilter(&f, 1.0), f.m_dB0, 1e-15);
  SetLowPassSampleRate(&f, 20.0);
  EXPECT_EQ(f.m_dSampleRate, 20.0);
  EXPECT_EQ(f.m_dCutoff, 1.0);
  EXPECT_NEAR(f.m_dA1, std::sin(0.2 * kPi) / std::sin(0.3 * kPi), 1e-15);
}

TEST(LowPassFilterTest, FilterWithoutDesignPassesValuesThrough) {
  struct Case {
    double cutoff, rate;
  } cases[] = {{0, 10}, {1, 0}, {-1, 10}, {5, 10}, {8, 10}, {std::nan(""), 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cutoff << " Hz at " << c.rate << " Hz");
    LowPassFilter f;
    InitialiseLowPassFilter(&f, c.cutoff, c.rate);
    EXPECT_FALSE(f.m_bEnabled);
    EXPECT_EQ(ApplyLowPassFilter(&f, 3.5), 3.5);
    EXPECT_EQ(ApplyLowPassFilter(&f, -1.25), -1.25);
  }
  // A rate raised far enough brings back the stored cutoff.
  LowPassFilter f;
  InitialiseLowPassFilter(&f, 8, 10);
  SetLowPassSampleRate(&f, 100);
  EXPECT_TRUE(f.m_bEnabled);
  EXPECT_NEAR(ApplyLowPassFilter(&f, 1.0), f.m_dB0, 1e-15);
}

}  // namespace
