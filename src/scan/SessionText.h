// Texts of saved scans from the string table, with their %1, %2, ...
// placeholders filled in.
#pragma once

#include <initializer_list>
#include <string>

namespace qm {

std::wstring SessionText(int id, std::initializer_list<std::wstring> args = {});

}  // namespace qm
