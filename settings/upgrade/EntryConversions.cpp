#include "settings/upgrade/EntryConversions.h"

#include "settings/RegistryHelpers.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

struct CRename {
  const char* section;
  const char* oldName;
  const char* newName;
};

const CRename kCommonRenames[] = {
    {"\\Common\\TrainingMode", "Speed", "TrainingSpeed"},
    {"\\Common\\Navigation", "File", "LoadedFile"},
    {"\\Common\\Lasers", "Grade", "LaserGrade"},
    {"\\Common\\Lightbars", "CommPort", "LightbarCommPort"},
    {"\\Common\\PlanView", "ShowOtherAntenna", "PVMShowOtherAntenna"},
    {"\\Machine\\GPS", "CommPort", "GPSCommPort"},
};

const char kRadio[] = "\\Machine\\Radio";

const CRename kRadioRenames[] = {
    {kRadio, "TamsoRadioNetworkID", "2400MHzQWKNetworkNumber"},
    {kRadio, "TamsoRadioChannel", "2400MHzQWKRadioChannel"},
    {kRadio, "QYJGanmere450RadioChannel", "450MHzGPSRadioChannel"},
    {kRadio, "QYJGanmereRadioChannel", "900MHzQYJRadioMode"},
    {kRadio, "QYJSilvattStationId", "2400MHzQYJStationId"},
    {kRadio, "QYJRadioType", "MachineRadioType"},
};

void Rename(const CRename& rename) { CopyRegistryValueWithLog(rename.section, rename.oldName, rename.newName); }

// Writes a 1-byte flag 1 for a non-zero old flag and 0 for zero, when the old flag is there.
void ConvertFlag(const char* section, const char* oldName, const char* newName) {
  BYTE value = 0;
  if (ReadUpgradeByte(section, oldName, &value)) WriteUpgradeByte(section, newName, value != 0 ? 1 : 0);
}

}  // namespace

bool RenameCommonEntries(EUpgradeScope) {
  for (const CRename& rename : kCommonRenames) Rename(rename);
  return true;
}

bool UpgradeRadioNetworkSettings(EUpgradeScope) {
  if (!UpgradeKeyExists(kRadio)) return true;
  BYTE network = 0;
  if (ReadUpgradeByte(kRadio, "QYJGanmereNetworkNumber", &network)) {
    WriteUpgradeByte(kRadio, "900MHzGPSNetworkNumber", network);
    WriteUpgradeByte(kRadio, "900MHzQYJNetworkNumber", network);
    DeleteUpgradeValue(kRadio, "QYJGanmereNetworkNumber");
  }
  network = 0;
  if (ReadUpgradeByte(kRadio, "QYJSilvattNetworkNumber", &network)) {
    if (network == 0) network = 1;  // 0 is no network on the 2400 MHz radios
    WriteUpgradeByte(kRadio, "2400MHzGPSNetworkNumber", network);
    WriteUpgradeByte(kRadio, "2400MHzQYJNetworkNumber", network);
    DeleteUpgradeValue(kRadio, "QYJSilvattNetworkNumber");
  }
  for (const CRename& rename : kRadioRenames) Rename(rename);
  return true;
}

bool UpgradeWirelessCommsSettings(EUpgradeScope) {
  ConvertFlag("\\Machine\\Application", "WirelessCommsEnabled", "WirelessCommsRadioType");
  return true;
}

bool UpgradeLightbarSetting(EUpgradeScope) {
  ConvertFlag("\\Machine\\Application", "HasLightbar", "Lightbar");
  return true;
}

bool UpgradeNMEABaudRate(EUpgradeScope) {
  // Older releases kept the rates in 2 bytes, which cannot hold 115200; a 4-byte value does not
  // read as 2 bytes, so a converted rate is left alone.
  for (const char* name : {"BaudRate", "SnowmobileBaudRate"}) {
    WORD rate = 0;
    if (ReadUpgradeWord("\\Common\\NMEAInterface", name, &rate)) WriteUpgradeDword("\\Common\\NMEAInterface", name, rate);
  }
  return true;
}

bool RenameLaserCatcherLengths(EUpgradeScope) {
  for (const char* side : {"BL", "LM"}) {
    double length = 0;
    if (ReadUpgradeDouble("\\Machine\\Dimensions", std::string("LaserCatcherLength_") + side, &length))
      WriteUpgradeDouble("\\Machine\\Dimensions", std::string("LaserCatcherLength__") + side, length);
  }
  return true;
}

bool UpgradeValveCalibrationTables(EUpgradeScope) {
  const char kControls[] = "\\Machine\\Controls";
  BYTE machineType = 0, module = 0;
  CRegistryBlob serial;
  if (!UpgradeKeyExists("\\Machine") || !ReadUpgradeByte("\\Machine", "MachineType", &machineType)) return true;
  if (!UpgradeKeyExists(kControls) || !ReadUpgradeByte(kControls, "ValveModule", &module) ||
      !ReadRegistryBlob(GetSettingsKeyPath(kControls), "ValveModuleSerialNumber", &serial))
    return true;
  const std::string target =
      GetSettingsKeyPath("\\Operation\\ValveCal\\" +
                         MakeValveModuleSubkeyName(module, serial.GetData(), static_cast<size_t>(serial.GetSize())));
  static const struct {
    int function;
    const char* table;
    const char* date;
  } kSides[] = {
      {4, "LeftValveCalibTable", "LastLeftValveCalDate"},
      {1, "RightValveCalibTable", "LastRightValveCalDate"},
  };
  for (const auto& side : kSides) {
    CRegistryBlob table;
    if (!ReadRegistryBlob(GetSettingsKeyPath(kControls), side.table, &table)) continue;
    std::string date;
    ReadRegistryString(GetSettingsKeyPath(kControls), side.date, &date);
    // A date outside the calendar is stored as no date (0), as a missing one is.
    LONG stamp = 0;
    if (!ParseDayMonthYear(date, &stamp)) stamp = 0;
    CRegistryTimestampedBlob calibration;
    calibration.SetData(table.GetSize(), table.GetData());
    calibration.SetTimestamp(stamp);
    std::string name;
    if (GetValveCalibrationTableName(side.function, machineType, &name))
      WriteRegistryTimestampedBlob(target, name, calibration);
  }
  return true;
}
