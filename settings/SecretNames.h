#pragma once
// Which settings hold secrets (passwords, access codes, keys): their values never reach a log or
// a dump, which show "***" in their place.

#include <string>

// Whether a value or key of that name holds a secret, by the words its name carries
// (case-insensitive).
bool IsSecretRegistryName(const std::string& name);
