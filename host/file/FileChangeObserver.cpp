#include "host/file/FileChangeObserver.h"

namespace host {

std::atomic<IFileChangeObserver*> g_fileChangeObserver{nullptr};

void SetFileChangeObserver(IFileChangeObserver* observer) { g_fileChangeObserver.store(observer); }

}  // namespace host
