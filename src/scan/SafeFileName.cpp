#include "scan/SafeFileName.h"

#include <string_view>

#include "app/WideText.h"
#include "storage/TargetDisk.h"

namespace {

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Extensions longer than this are not worth keeping whole when a name must
// be shortened.
constexpr size_t kMaxKeptExtensionBytes = 32;

}  // namespace

void SplitExtension(const std::string& name, std::string* stem, std::string* extension) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    *stem = name;
    extension->clear();
  } else {
    *stem = name.substr(0, dot);
    *extension = name.substr(dot);
  }
}

std::string JoinWithSuffix(const std::string& stem, const std::string& suffix, const std::string& extension) {
  std::string ext = extension.size() > kMaxKeptExtensionBytes ? std::string() : extension;
  std::string base = ext.empty() ? stem + extension : stem;
  size_t room = kMaxComponentBytes - suffix.size() - ext.size();
  return CutUtf8(base, room) + suffix + ext;
}

bool TakesOnlyWindowsNames(const std::string& path) {
  TargetMount mount;
  if (!FindMount(path, &mount)) return false;
  // ntfs-3g and exfat-fuse mount as "fuseblk" over a device and as "fuse"
  // over an image file; other FUSE file systems name themselves
  // ("fuse.sshfs").
  for (const char* type :
       {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "fuse", "fuse.fusefat", "fuse.exfat"}) {
    if (mount.fileSystem == type) return true;
  }
  return false;
}

std::string MakeSafeFileName(const std::wstring& name, bool windowsNames) {
  std::wstring cleaned;
  cleaned.reserve(name.size());
  for (wchar_t c : name) {
    const bool control = (c >= 0 && c < 0x20) || (c >= 0x7F && c < 0xA0);
    const bool windows = windowsNames && std::wstring_view(L":*?\\\"<>|").find(c) != std::wstring_view::npos;
    cleaned.push_back(c == L'/' || control || windows ? L'_' : c);
  }
  if (windowsNames) {
    for (auto it = cleaned.rbegin(); it != cleaned.rend() && (*it == L'.' || *it == L' '); ++it) *it = L'_';
  }
  // "", "." and ".." would name nothing, this folder or its parent.
  if (cleaned.empty() || cleaned == L"." || cleaned == L"..") cleaned.assign(cleaned.empty() ? 1 : cleaned.size(), L'_');
  std::string utf8 = WideToUtf8(cleaned);
  if (utf8.size() <= kMaxComponentBytes) return utf8;
  std::string stem, extension;
  SplitExtension(utf8, &stem, &extension);
  return JoinWithSuffix(stem, "", extension);
}
