#pragma once
// Appends the source file to the destination under the protection of a backup copy of the
// destination, then deletes the source. At every moment of an interruption the next start's
// tidier finds either the destination as it was with the source still there, or the destination
// with the source appended: the source's data is never lost. (An interruption between the last
// two steps can leave both, so a later join appends that source a second time.)
//
// False when nothing was appended (the destination missing, its backup not possible, the append
// failing); the destination is then as before and the source kept.

#include <string>

bool SafeAppendFile(const std::string& source, const std::string& destination);
