#include "fs/fat/FATNameRestore.h"

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "fs/FileNode.h"
#include "fs/fat/FATFileProperties.h"

namespace qm::fat {

namespace {

// Stands for any digit in a pattern; no name holds it.
constexpr wchar_t kAnyDigit = L'\x01';

// The pattern of a name: everything after its first character, upper case,
// each digit of the base name made kAnyDigit. Two names share a pattern
// when their patterns are equal. Empty when the base name has nothing but
// digits after its first character: digits alone say nothing.
std::wstring PatternOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  const size_t baseLength = dot == std::wstring::npos ? name.size() : dot;
  std::wstring pattern;
  bool other = false;
  for (size_t i = 1; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (i < baseLength && c >= L'0' && c <= L'9') {
      pattern.push_back(kAnyDigit);
      continue;
    }
    other |= i < baseLength;
    pattern.push_back(static_cast<wchar_t>(std::towupper(c)));
  }
  return other ? pattern : std::wstring();
}

}  // namespace

void RestoreLostFirstCharacters(CFileNode* folder) {
  std::vector<CFATFileProperties*> lost;
  std::map<std::wstring, std::map<wchar_t, int>> votes;  // by pattern
  for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
    auto* r = dynamic_cast<CFATFileProperties*>(c->GetRecord());
    if (!r || r->GetNameLength() < 2) continue;
    if (r->IsFirstCharacterLost()) {
      lost.push_back(r);
      continue;
    }
    const std::wstring name = r->GetName();
    const std::wstring pattern = PatternOf(name);
    if (!pattern.empty()) ++votes[pattern][static_cast<wchar_t>(std::towupper(name[0]))];
  }
  for (CFATFileProperties* r : lost) {
    std::wstring name = r->GetName();
    if (name[0] != L'#') continue;
    const auto found = votes.find(PatternOf(name));
    if (found == votes.end()) continue;
    // The most common first character; the lowest on a tie.
    auto best = found->second.begin();
    for (auto it = found->second.begin(); it != found->second.end(); ++it) {
      if (it->second > best->second) best = it;
    }
    name[0] = best->first;
    r->SetName(name);
    r->SetState(r->GetState() | STATE_NAME_RESTORED);
  }
}

}  // namespace qm::fat
