#pragma once
// How any code reaches the application's registry object (one key object per settings section).
// The application object keeps it and registers it here once it has made it; GetRegistry neither
// creates nor locks anything and returns whatever was registered (null before that).

class CRegistry;

CRegistry* GetRegistry();
void SetApplicationRegistry(CRegistry* registry);
