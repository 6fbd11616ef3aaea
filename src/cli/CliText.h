// The command line's own texts from the string table, as UTF-8, with %1 ...
// %9 replaced by the arguments in order.
#pragma once

#include <initializer_list>
#include <string>

std::string CliText(int id, std::initializer_list<std::string> arguments = {});
