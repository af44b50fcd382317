#pragma once
// Suspends the publication of machine positions while a design is selected or a vertical offset
// is edited: while suspended, every CMachinePosition message is freed undelivered. Messages
// already queued are not affected.

void SuspendMachinePositionPublishing();
void ResumeMachinePositionPublishing();
