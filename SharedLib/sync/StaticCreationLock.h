#pragma once
// The one lock for lazily created statics (subscriber lists, pools, the module set...): entered
// by whoever creates such a static and left as soon as it exists. It is a leaf lock: nothing else
// is taken while it is held, apart from the heap.

void LockStaticCreation();
void UnlockStaticCreation();
