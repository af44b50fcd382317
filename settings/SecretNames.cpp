#include "settings/SecretNames.h"

#include <algorithm>
#include <cctype>

bool IsSecretRegistryName(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* part : {"password", "passcode", "passphrase", "accesscode", "secret", "scramblekey", "privatekey",
                           "accesskey", "licencekey", "licensekey", "unlockcode"})
    if (lower.find(part) != std::string::npos) return true;
  return lower.size() >= 3 && lower.compare(lower.size() - 3, 3, "pin") == 0;
}
