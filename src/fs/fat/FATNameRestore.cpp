#include "fs/fat/FATNameRestore.h"

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "fs/FileNode.h"
#include "fs/fat/FATFileProperties.h"

namespace qm::fat {

namespace {

struct SplitName {
  std::wstring base;
  std::wstring extension;
};

SplitName Split(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return {name, L""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool SameIgnoringCase(wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool SharesPattern(const SplitName& lost, const SplitName& other) {
  if (lost.base.size() != other.base.size() || lost.extension.size() != other.extension.size()) return false;
  for (size_t i = 0; i < lost.extension.size(); ++i) {
    if (!SameIgnoringCase(lost.extension[i], other.extension[i])) return false;
  }
  bool letterInCommon = false;
  for (size_t i = 1; i < lost.base.size(); ++i) {
    const wchar_t a = lost.base[i];
    const wchar_t b = other.base[i];
    if (IsDigit(a) && IsDigit(b)) continue;
    if (!SameIgnoringCase(a, b)) return false;
    letterInCommon = true;
  }
  return letterInCommon;
}

CFATFileProperties* FatRecord(const CFileNode* node) {
  return dynamic_cast<CFATFileProperties*>(node->GetRecord());
}

}  // namespace

void RestoreLostFirstCharacters(CFileNode* folder) {
  std::vector<CFATFileProperties*> lost;
  std::vector<SplitName> known;
  for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
    CFATFileProperties* r = FatRecord(c);
    if (!r || r->GetNameLength() == 0) continue;
    if (r->IsFirstCharacterLost()) {
      lost.push_back(r);
    } else {
      known.push_back(Split(r->GetName()));
    }
  }
  if (lost.empty() || known.empty()) return;
  for (CFATFileProperties* r : lost) {
    std::wstring name = r->GetName();
    if (name[0] != L'#') continue;
    const SplitName pattern = Split(name);
    std::map<wchar_t, int> votes;
    for (const SplitName& other : known) {
      if (!other.base.empty() && SharesPattern(pattern, other)) ++votes[static_cast<wchar_t>(std::towupper(other.base[0]))];
    }
    if (votes.empty()) continue;
    auto best = votes.begin();
    for (auto it = votes.begin(); it != votes.end(); ++it) {
      if (it->second > best->second) best = it;
    }
    name[0] = best->first;
    r->SetName(name);
    r->SetState(r->GetState() | STATE_NAME_RESTORED);
  }
}

}  // namespace qm::fat
