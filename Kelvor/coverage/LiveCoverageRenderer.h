#pragma once
// The coverage renderer of the moment, by its thread: the plan view raises that thread's
// priority while it draws, and asks for it through the file manager's answers to the views. The
// renderer enters itself when it is made and leaves when it goes; the file manager reads it here
// without depending on the renderer.

#include "host/win/WinTypes.h"

class CWorkerThread;

void SetLiveCoverageRenderer(CWorkerThread* renderer);
// Empties the slot only while it still holds this renderer (a newer one keeps its place).
void ClearLiveCoverageRenderer(CWorkerThread* renderer);
// The renderer's thread, null while no renderer exists.
HANDLE GetLiveCoverageRendererThread();
