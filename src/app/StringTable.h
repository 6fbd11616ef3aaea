// Every user-visible text, by number. Front ends and engines load texts by
// number; the English texts live in src/app/strings/*.inc.
#pragma once

#include <string>

// The text of the given number, or an empty string when there is none.
std::wstring LoadText(int id);
