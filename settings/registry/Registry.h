#pragma once
// The program's registry object: one key object per settings section below the program's root
// key, the reset groups the schema files entries into, and the operations that work across
// sections (building and validating the sections, resets, clean-up, the valve calibration store).
//
// The fixed keys (Common and its sections, Machine, Operation, Persistent) are made once by the
// constructor. The sections below Machine, the AppSettings keys and the valve-module visitor are
// made by BuildSections and replaced by every later build; the objects a build replaces are kept
// alive until the registry object is destroyed, because other threads may still hold them. The
// accessors of replaced sections may be read from any thread.

#include <atomic>
#include <string>
#include <vector>

#include "settings/RegKey.h"
#include "settings/registry/ValveCalibrationData.h"
#include "settings/schema/SchemaRow.h"

class CArbitraryEntriesRegKey;

class CRegistry {
 public:
  // Builds the fixed key tree below root (the program's root key unless a test gives its own).
  explicit CRegistry(CKelvorRegKey* root = &GetKelvorRootKey());
  // Takes its keys out of the root again and frees them with every retired object.
  ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // ---- Sections ----
  CKelvorRegKey* GetRootRegKey() const { return m_pRoot; }
  CKelvorRegKey* GetCommonRegKey() const { return m_pCommon; }
  CKelvorRegKey* GetCommonApplicationRegKey() const { return m_pCommonApplication; }
  CArbitraryEntriesRegKey* GetCommonAppSettingsRegKey() const { return m_pCommonAppSettings; }
  CKelvorRegKey* GetCrossSectionRegKey() const { return m_pCrossSection; }
  CKelvorRegKey* GetCoverageRegKey() const { return m_pCoverage; }
  CKelvorRegKey* GetProductionRegKey() const { return m_pProduction; }
  CKelvorRegKey* GetNMEAInterfaceRegKey() const { return m_pNMEAInterface; }
  CKelvorRegKey* GetLastDesignRegKey() const { return m_pLastDesign; }
  CKelvorRegKey* GetLightbarsRegKey() const { return m_pLightbars; }
  CKelvorRegKey* GetGradeToleranceRegKey() const { return m_pGradeTolerance; }
  CKelvorRegKey* GetLasersRegKey() const { return m_pLasers; }
  CKelvorRegKey* GetColourSchemeRegKey() const { return m_pColourScheme; }
  CKelvorRegKey* GetNavigationRegKey() const { return m_pNavigation; }
  CKelvorRegKey* GetPlanViewRegKey() const { return m_pPlanView; }
  CKelvorRegKey* GetTrainingModeRegKey() const { return m_pTrainingMode; }
  CKelvorRegKey* GetOptionsRegKey() const { return m_pOptions; }
  CKelvorRegKey* GetRoadingEngineRegKey() const { return m_pRoadingEngine; }
  CKelvorRegKey* GetOnlineGuidanceRegKey() const { return m_pOnlineGuidance; }

  CKelvorRegKey* GetMachineRegKey() const { return m_pMachine; }
  CKelvorRegKey* GetMachineApplicationRegKey() const { return m_pMachineApplication; }
  CKelvorRegKey* GetDimensionsRegKey() const { return m_pDimensions; }
  CKelvorRegKey* GetGPSRegKey() const { return m_pGPS; }
  CKelvorRegKey* GetQYJRegKey() const { return m_pQYJ; }
  CKelvorRegKey* GetControlsRegKey() const { return m_pControls; }
  CArbitraryEntriesRegKey* GetMachineAppSettingsRegKey() const { return m_pMachineAppSettings; }
  CKelvorRegKey* GetPartialSettingsRegKey() const { return m_pPartialSettings; }
  CKelvorRegKey* GetKV83RegKey() const { return m_pKV83; }
  CKelvorRegKey* GetKV655RegKey() const { return m_pKV655; }
  CKelvorRegKey* GetKV635RegKey() const { return m_pKV635; }
  CKelvorRegKey* GetKV755TiltRegKey() const { return m_pKV755Tilt; }
  CKelvorRegKey* GetWQ755RegKey() const { return m_pWQ755; }
  CKelvorRegKey* GetQJ655RegKey() const { return m_pQJ655; }
  CKelvorRegKey* GetUW755RegKey() const { return m_pUW755; }
  CKelvorRegKey* GetPB83RegKey() const { return m_pPB83; }
  CKelvorRegKey* GetAvoidanceZoneRegKey() const { return m_pAvoidanceZone; }
  CKelvorRegKey* GetLaserReceiverRegKey() const { return m_pLaserReceiver; }
  CKelvorRegKey* GetRadioRegKey() const { return m_pRadio; }
  CKelvorRegKey* GetPowerRegKey() const { return m_pPower; }

  CKelvorRegKey* GetOperationRegKey() const { return m_pOperation; }
  CArbitraryEntriesRegKey* GetOperationAppSettingsRegKey() const { return m_pOperationAppSettings; }
  CKelvorRegKey* GetValveCalRegKey() const { return m_pValveCal; }
  // Bound to one module sub-key of Operation\ValveCal at a time.
  CAnonymousRegKey* GetValveModuleRegKey() const { return m_pValveModule; }
  CKelvorRegKey* GetPersistentRegKey() const { return m_pPersistent; }
  CKelvorRegKey* GetMachineSerialsRegKey() const { return m_pMachineSerials; }
  CAnonymousRegKey* GetMachineSerialRegKey() const { return m_pMachineSerial; }

  CResetGroups& GetResetGroups() { return m_resetGroups; }

  // ---- Building and validating ----
  // Re-declares every section for the stored machine type, or for machineType when it is not
  // kNoMachineTypeGiven (40); rebuildValveCalibration also renews the valve-module entries.
  void BuildSections(BYTE machineType, bool rebuildValveCalibration);
  // Creates missing keys and values with their defaults and repairs invalid ones: 0 all good,
  // 1 something was missing, 2 something was invalid.
  int ValidateEntries(bool log);
  // Machine\Controls back to its defaults, keeping the valve module and valve configuration.
  void ResetControlsToDefaults();
  // Appends the module sub-key names of Operation\ValveCal; false when it cannot be opened.
  bool ListValveCalibrationModules(std::vector<std::string>* names);

  // ---- Resets and clean-up ----
  void ResetTransientSettings(bool partial);
  // Only reason 1 (the design in use was given up) does anything.
  void ResetLastDesignSettings(int reason);
  // Deletes the registry keys and values below Common, Machine and Operation that nothing
  // declares.
  void RemoveUnusedRegistryItems();

  // ---- Machine facts ----
  // Bolt hole n (1 to 7) of the blade's mast mounting has the measurements it needs.
  bool IsBoltHoleDefined(int n) const;
  // The value name of valve function 1, 2 or 4 in a module sub-key; false when it has none.
  bool GetValveCalibrationName(int function, CRegEntryID** id) const;
  // The current valve module's sub-key name: its type text, "_", its serial number in hex.
  std::string GetValveModuleKeyName() const;

  // ---- Valve calibration store ----
  // The stored table of a valve function for the current module; false (with a cleared record
  // and time stamp 0) when none is stored.
  bool GetValveCalibration(int function, CValveCalibrationData* record, LONG* timestamp);
  bool SetValveCalibration(int function, const CValveCalibrationData& record, LONG timestamp);

  // ---- Store keys ----
  void CopyAppSettingsToRegistry();
  void RetireMachineAndDisplayStoreKeys();

  void SetProductTexts(DWORD number, const std::string& product, const std::string& manufacturer);
  DWORD GetProductNumber() const { return m_dwProductNumber; }
  const std::string& GetProductText() const { return m_product; }
  const std::string& GetManufacturerText() const { return m_manufacturer; }

  // Objects the builds replaced, alive until the registry object goes.
  const CRetiredRegObjects& GetRetiredObjects() const { return m_retired; }

 private:
  template <class T>
  using Slot = std::atomic<T*>;

  BYTE ReadStoredMachineType();
  BYTE ReadStoredMastMountingLocation();
  void ResetGroup(const std::vector<CRegEntryBase*>& group);
  // The module sub-key to read for the current module, or empty.
  std::string FindValveCalibrationModule(const std::string& moduleName);

  CKelvorRegKey* m_pRoot;
  CKelvorRegKey* m_pCommon;
  CKelvorRegKey* m_pCommonApplication;
  Slot<CArbitraryEntriesRegKey> m_pCommonAppSettings{nullptr};
  CKelvorRegKey* m_pCrossSection;
  CKelvorRegKey* m_pCoverage;
  CKelvorRegKey* m_pProduction;
  CKelvorRegKey* m_pNMEAInterface;
  CKelvorRegKey* m_pLastDesign;
  CKelvorRegKey* m_pLightbars;
  CKelvorRegKey* m_pGradeTolerance;
  CKelvorRegKey* m_pLasers;
  CKelvorRegKey* m_pColourScheme;
  CKelvorRegKey* m_pNavigation;
  CKelvorRegKey* m_pPlanView;
  CKelvorRegKey* m_pTrainingMode;
  CKelvorRegKey* m_pOptions;
  CKelvorRegKey* m_pRoadingEngine;
  CKelvorRegKey* m_pOnlineGuidance;

  CKelvorRegKey* m_pMachine;
  Slot<CKelvorRegKey> m_pMachineApplication{nullptr};
  Slot<CArbitraryEntriesRegKey> m_pMachineAppSettings{nullptr};
  Slot<CKelvorRegKey> m_pDimensions{nullptr};
  Slot<CKelvorRegKey> m_pGPS{nullptr};
  Slot<CKelvorRegKey> m_pQYJ{nullptr};
  Slot<CKelvorRegKey> m_pControls{nullptr};
  Slot<CKelvorRegKey> m_pPartialSettings{nullptr};
  Slot<CKelvorRegKey> m_pKV83{nullptr};
  Slot<CKelvorRegKey> m_pKV655{nullptr};
  Slot<CKelvorRegKey> m_pKV635{nullptr};
  Slot<CKelvorRegKey> m_pKV755Tilt{nullptr};
  Slot<CKelvorRegKey> m_pWQ755{nullptr};
  Slot<CKelvorRegKey> m_pQJ655{nullptr};
  Slot<CKelvorRegKey> m_pUW755{nullptr};
  Slot<CKelvorRegKey> m_pPB83{nullptr};
  Slot<CKelvorRegKey> m_pAvoidanceZone{nullptr};
  Slot<CKelvorRegKey> m_pLaserReceiver{nullptr};
  Slot<CKelvorRegKey> m_pRadio{nullptr};
  Slot<CKelvorRegKey> m_pPower{nullptr};

  CKelvorRegKey* m_pOperation;
  Slot<CArbitraryEntriesRegKey> m_pOperationAppSettings{nullptr};
  CKelvorRegKey* m_pValveCal;
  Slot<CAnonymousRegKey> m_pValveModule{nullptr};

  CKelvorRegKey* m_pPersistent;
  CKelvorRegKey* m_pMachineSerials;
  CAnonymousRegKey* m_pMachineSerial;

  CResetGroups m_resetGroups;

  DWORD m_dwProductNumber = 0;
  std::string m_product;
  std::string m_manufacturer;

  // Declared last: destroyed first, after the destructor took the live tree away.
  CRetiredRegObjects m_retired;
};

// Operator settings that survive a switch of the stored configuration: Save before the switch,
// Restore once it succeeded (a failed switch just drops them).
class CPreservedOperatorSettings {
 public:
  void Save();
  void Restore();
  bool IsValid() const { return m_bValid; }

 private:
  bool m_bValid = false;
  bool m_bDemonstrationModeOn = false;
  bool m_bAllowAnyValveSerialNumber = false;
  BYTE m_bIntensity = 0;
  BYTE m_bDisplayIntensity = 0;
  std::vector<CReceiverConfigurationRecord> m_csibConfigurationRecords;
  std::vector<CReceiverConfigurationRecord> m_userConfigurationRecords;
  std::vector<CReceiverConfigurationRecord> m_extraUserConfigurationRecords;
};

// The key object of the Machine.Radio section of the application's registry (null before the
// application registered its registry). The radio settings, the receiver status decoder and the
// radio handlers read their settings through it.
CKelvorRegKey* GetRadioSettingsKey();
