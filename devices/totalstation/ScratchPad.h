#pragma once
// The robotic total station's scratchpad: its id, version and date, and an ordered list of
// records (the instrument point, reference points, environmental data, search windows). Each
// record answers its own typed accessor and null for every other kind. The scratchpad is written
// to a file as text, one "name=value" line a field, each record opened by its kind in brackets:
//
//   ScratchPad ID=Dravin
//   Version=1.0.0
//   Date=2026-12-28
//   Time=19:40:00
//   [Instrument Point]
//   Name=SouthPillar
//   Northing=704753.285
//   ...
//
// Lines end in CR LF; numbers are written in their shortest exact form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CFileCE;

class CScratchPad {
 public:
  class CInstrumentPoint;
  class CReferencePoint;
  class CEnvironmental;
  class CSearchWindow;
  class CHexDual3DBodyMeasureUp;
  class CHexSingle3DBodyMeasureUp;
  class CHex2DBodyMeasureUp;
  class CHexArmMeasureUp;
  class CKavrenMeasureup;

  class CRecordBase {
   public:
    virtual ~CRecordBase() = default;
    virtual const CInstrumentPoint* AsInstrumentPoint() const { return nullptr; }
    virtual const CReferencePoint* AsReferencePoint() const { return nullptr; }
    virtual const CEnvironmental* AsEnvironmental() const { return nullptr; }
    virtual const CSearchWindow* AsSearchWindow() const { return nullptr; }
    virtual const CHexDual3DBodyMeasureUp* AsHexDual3DBodyMeasureUp() const { return nullptr; }
    virtual const CHexSingle3DBodyMeasureUp* AsHexSingle3DBodyMeasureUp() const { return nullptr; }
    virtual const CHex2DBodyMeasureUp* AsHex2DBodyMeasureUp() const { return nullptr; }
    virtual const CHexArmMeasureUp* AsHexArmMeasureUp() const { return nullptr; }
    virtual const CKavrenMeasureup* AsKavrenMeasureup() const { return nullptr; }
    // The record's lines, its kind line first.
    virtual std::vector<std::string> GetLines() const = 0;
  };

  class CInstrumentPoint : public CRecordBase {
   public:
    const CInstrumentPoint* AsInstrumentPoint() const override { return this; }
    std::vector<std::string> GetLines() const override;
    std::string m_strName;
    double m_dNorthing = 0, m_dEasting = 0, m_dElevation = 0;
    double m_dInstrumentHeight = 0;
    double m_dAngleCorrection = 0;
  };

  // Angles in 1/4,000,000 of a full turn; the slope distance in metres.
  class CReferencePoint : public CRecordBase {
   public:
    const CReferencePoint* AsReferencePoint() const override { return this; }
    std::vector<std::string> GetLines() const override;
    std::string m_strName;
    double m_dNorthing = 0, m_dEasting = 0, m_dElevation = 0;
    long m_lHorizontalAngle = 0;
    long m_lVerticalAngle = 0;
    long m_lSlopeDistance = 0;
  };

  class CEnvironmental : public CRecordBase {
   public:
    const CEnvironmental* AsEnvironmental() const override { return this; }
    std::vector<std::string> GetLines() const override;
    double m_dPpm = 0;
    double m_dHorizontalScale = 1.0;
    double m_dTemperature = 20.0;  // degrees Celsius
    double m_dPressure = 1013.25;  // hPa
  };

  class CSearchWindow : public CRecordBase {
   public:
    const CSearchWindow* AsSearchWindow() const override { return this; }
    std::vector<std::string> GetLines() const override;
    long m_lTop = 0, m_lBottom = 0, m_lLeft = 0, m_lRight = 0;
    int m_nWindowNumber = 0;
  };

  // The excavator measure-up records of the instrument's own measure-up program. Only their
  // kinds are known here: they are kept as the instrument sent them and have no lines of their
  // own in a written scratchpad.
  class CHexDual3DBodyMeasureUp : public CRecordBase {
   public:
    const CHexDual3DBodyMeasureUp* AsHexDual3DBodyMeasureUp() const override { return this; }
    std::vector<std::string> GetLines() const override { return {}; }
  };
  class CHexSingle3DBodyMeasureUp : public CRecordBase {
   public:
    const CHexSingle3DBodyMeasureUp* AsHexSingle3DBodyMeasureUp() const override { return this; }
    std::vector<std::string> GetLines() const override { return {}; }
  };
  class CHex2DBodyMeasureUp : public CRecordBase {
   public:
    const CHex2DBodyMeasureUp* AsHex2DBodyMeasureUp() const override { return this; }
    std::vector<std::string> GetLines() const override { return {}; }
  };
  class CHexArmMeasureUp : public CRecordBase {
   public:
    const CHexArmMeasureUp* AsHexArmMeasureUp() const override { return this; }
    std::vector<std::string> GetLines() const override { return {}; }
  };

  // The paving machine measure-ups of the site controller's measure-up program: the platform
  // (installation), a mould, or the daily calibration. Each observation is three raw words as
  // the instrument sent them: horizontal angle and zenith angle in 1/4,000,000 of a turn, slope
  // distance in 0.00001 m. The words are kept unchecked; readers check the count and the values.
  class CKavrenMeasureup : public CRecordBase {
   public:
    enum EKind { eInstallation, eMold, eDaily };
    struct CObservation {
      uint32_t m_uHorizontal = 0, m_uZenith = 0, m_uSlopeDistance = 0;
    };
    explicit CKavrenMeasureup(EKind kind) : m_eKind(kind) {}
    const CKavrenMeasureup* AsKavrenMeasureup() const override { return this; }
    std::vector<std::string> GetLines() const override { return {}; }
    const EKind m_eKind;
    std::vector<CObservation> m_observations;
  };

  CScratchPad(std::string id, int major, int minor, int build, const SYSTEMTIME& time);

  void Append(std::shared_ptr<const CRecordBase> record);
  const std::vector<std::shared_ptr<const CRecordBase>>& GetRecords() const { return m_records; }

  // The record finders: with null, the first record of that kind; otherwise the next one after
  // the given record. True with the record, or false and null when there is none.
  bool FindNextEnvironmental(const CEnvironmental** record) const;
  bool FindNextHexDual3DBodyMeasureUp(const CHexDual3DBodyMeasureUp** record) const;
  bool FindNextHexSingle3DBodyMeasureUp(const CHexSingle3DBodyMeasureUp** record) const;
  bool FindNextHex2DBodyMeasureUp(const CHex2DBodyMeasureUp** record) const;
  bool FindNextHexArmMeasureUp(const CHexArmMeasureUp** record) const;

  // Writes the scratchpad to the open file; false when a write failed.
  bool Write(CFileCE& file) const;

  const std::string m_strId;
  const int m_nMajor, m_nMinor, m_nBuild;
  const SYSTEMTIME m_time;

 private:
  std::vector<std::shared_ptr<const CRecordBase>> m_records;
};

// Angles in radians as whole units of 1/4,000,000 of a turn, the fraction dropped.
long RadiansToScratchPadUnits(double radians);
