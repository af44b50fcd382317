#pragma once
// The blade control engine's own keys of the key store: the neutral master gain "Temp.GNC.One"
// and the keys its estimators and autotuning read. Registering again changes nothing.

namespace store {
class CAppSettings;
}

void DeclareGNCEngineKeys(store::CAppSettings& keyStore);
