#pragma once
// What the rest of the program knows about the device one handler serves: which device it is,
// whether it was found, configured or rejected for its software version, its addresses, NAME and
// versions, and a status text for the screens. A handler holds one and publishes a copy on every
// change (CMessage<CDeviceHandlerConnectionInfo>); consumers keep their copy, so no record is
// ever shared between threads.
//
// Where the earlier stand-in record's readers find their fields now:
//   m_nUniqueIdKind       -> m_nSystemDevice (95 in a default record, 0 = no device)
//   m_nConnectionState    -> m_nConnectionState (states below; 4 is now "version not acceptable",
//                            5 "waiting for start"; 1 is "configuring")
//   m_bStateSet           -> IsStateSet() (system device 0, or any state but 0)
//   m_nExpectation,
//   m_nRequirement        -> m_nExpectation (0 not used, 1 available, 2 available and active:
//                            "required" is 2)
//   m_nDeviceTypeCode     -> m_bPreferredAddress (a GNSS receiver's type code is kept there)
//   m_bFlagByte           -> m_awFurtherValues[1]
//   m_dwFlagWord          -> m_awFurtherValues[2]
//   m_bConflict           -> m_bConflicting
//   m_bFirmwareMismatch   -> m_bFirmwareNotMatched
//   m_bVersionLock        -> m_bSoftwareVersionLocked (LockSoftwareVersion)
//   m_softwareVersion     -> m_softwareVersions.m_application (and .m_loader)
//   m_minimumVersion      -> m_requiredVersions; there is no upper bound any more
//   m_maximumVersion      -> (gone: a newer version is always accepted)
//   m_strStatusText       -> m_strStatusText
//   m_strDeviceName       -> m_strSystemDeviceName
//   m_bStatusFlag1/2      -> (gone: nothing read them)

#include <memory>
#include <string>
#include <vector>

#include "devices/framework/SoftwareVersion.h"
#include "host/win/WinTypes.h"

class CDeviceHandlerConnectionInfo {
 public:
  enum EConnectionState : int32_t {
    eNotFound = 0,
    eConfiguring = 1,
    eConfigurationFailed = 2,
    eConnected = 3,
    eVersionNotAcceptable = 4,
    eWaitingForStart = 5,
  };
  static constexpr int32_t kNoDevice = 0;
  static constexpr int32_t kDefaultSystemDevice = 95;
  static constexpr BYTE kNoPreferredAddress = 255;
  static constexpr BYTE kNoAddress = 254;

  // The record of no particular handler: every version unknown two-part, system device 95,
  // state 0, current address 0, NAME -1/-1, empty texts and all flags clear.
  CDeviceHandlerConnectionInfo() = default;
  // A handler's record. A handler for system device 0 serves no device and is connected from the
  // start, its software versions equal to the required ones; any other starts "Not Found".
  CDeviceHandlerConnectionInfo(int32_t systemDevice, const CSoftwareVersionPair& requiredVersions,
                               BYTE preferredAddress, std::string name, int32_t expectation, bool assumedPresent,
                               BYTE optionFlag);

  bool IsStateSet() const { return m_nSystemDevice == kNoDevice || m_nConnectionState != eNotFound; }

  // Ignored while the software version is locked.
  void SetSoftwareVersion(const CSoftwareVersionPair& versions);
  void SetReferenceVersion(const CSoftwareVersionPair& versions);
  void ClearReferenceVersion() { m_bReferencePresent = false; }
  // Locking also sets the software versions to the no-requirement pair.
  void LockSoftwareVersion(bool locked);
  // The reported versions meet the required ones (a known requirement is never met by an
  // unknown version; there is no upper bound). A reference application version newer than the
  // required one stands in for the reported application version.
  bool IsSoftwareVersionAcceptable() const;

  // Sets the state and its text; does not publish.
  void SetConnectionState(int32_t state);
  // Sets the state and the given text. Entering state 0 first forgets the reported versions
  // (unless they are locked).
  void SetStateAndText(int32_t state, std::string text);
  // The record of a handler that cannot speak its device's protocol: never connected, with
  // kProtocolNotBuiltText as its status, so that the diagnostics' device list shows a device the
  // program does not talk to rather than one that looks present or merely unplugged. A record
  // for system device 0 serves no device and is left as it is.
  void MarkProtocolNotBuilt();
  static constexpr const char* kProtocolNotBuiltText = "Protocol not built";
  std::string GetStateText(int32_t state) const;

  std::string FormatApplicationVersion(int style) const;
  // Empty while the loader version is not known.
  std::string FormatLoaderVersion(int style) const;
  const std::string& GetDetailText() const { return m_strDetailText; }

  // Stores the flag; when it changed and `publish` is set, publishes a copy of the record.
  // Returns whether it changed.
  bool SetDataValid(bool valid, bool publish);

  // One row of the diagnostics screen's device table: name, status and version columns.
  void AppendDiagnosticsRow(std::vector<std::vector<std::string>>* table) const;

  DWORD m_dwOpaqueValue = 0;                    // copied with the record, read by no one here
  std::shared_ptr<const void> m_pOpaqueObject;  // the same
  CSoftwareVersionPair m_requiredVersions;
  CSoftwareVersionPair m_softwareVersions;
  CSoftwareVersionPair m_referenceVersions;  // only the application half is used
  int32_t m_nSystemDevice = kDefaultSystemDevice;
  int32_t m_nConnectionState = eNotFound;
  std::string m_strStatusText;
  int32_t m_nExpectation = 0;                      // the machine's feature state for the device
  BYTE m_bPreferredAddress = kNoPreferredAddress;  // the expected bus address or instance
  bool m_bConflicting = false;                     // another device answers for the same identity
  bool m_bFirmwareNotMatched = false;
  BYTE m_bCurrentAddress = 0;      // 254 = none
  DWORD m_dwNAMELow = 0xFFFFFFFF;  // the device's J1939 NAME; both -1 = none
  DWORD m_dwNAMEHigh = 0xFFFFFFFF;
  BYTE m_bOptionFlag = 0;
  int32_t m_nRestartCounter = 0;      // 0 after a loss, raised by configuration results up to 2
  std::string m_strSystemDeviceName;  // the handler's name, the prefix of its log lines
  std::string m_strSoftwareIdentification;
  std::string m_strDetailText;
  bool m_bDataValid = false;
  bool m_bAssumedPresent = false;  // needs no identification, counts as present
  bool m_bReferencePresent = false;
  bool m_bSoftwareVersionLocked = false;
  WORD m_awFurtherValues[3] = {0, 0, 0};  // copied with the record
};

// Publishes a copy of the record asynchronously to every subscriber.
void PublishDeviceHandlerConnectionInfo(const CDeviceHandlerConnectionInfo& info);
