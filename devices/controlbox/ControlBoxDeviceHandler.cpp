#include "devices/controlbox/ControlBoxDeviceHandler.h"

J1939_NAME CKelvorControlBoxDeviceHandler::BuildDisplayName(const std::string& serial) {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.function = 130;
  fields.industryGroup = 3;
  fields.functionInstance = 0;
  fields.arbitraryAddressCapable = true;
  J1939_NAME name = J1939::MakeName(fields);
  J1939::SetIdentityNumberFromSerial(name, serial);
  return name;
}

CDeviceHandlerConnectionInfo CKelvorControlBoxDeviceHandler::BuildConnectionInfo() {
  return CDeviceHandlerConnectionInfo(CDeviceHandlerConnectionInfo::kNoDevice, CSoftwareVersionPair::UnknownTwoPart(),
                                      kPreferredAddress, "ControlBox", 0, false, 0);
}

CKelvorControlBoxDeviceHandler::CKelvorControlBoxDeviceHandler(std::shared_ptr<CCANFrameRouter> router,
                                                               const std::string& serial,
                                                               const std::string& softwareIdentification,
                                                               const CSoftwareVersionRecord& version)
    : CDeviceHandlerBase(BuildConnectionInfo()),
      m_pStack(std::make_shared<CJ1939_ControlBoxHandlerStack>(std::move(router), BuildDisplayName(serial),
                                                               kPreferredAddress, softwareIdentification, version)) {}

CKelvorControlBoxDeviceHandler::~CKelvorControlBoxDeviceHandler() = default;
