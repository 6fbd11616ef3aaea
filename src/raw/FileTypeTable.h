// The carvable file types: code, description, extension (upper case, no
// dot), in the groups the file browser shows. Built once, on first use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FileTypeInfo {
  int32_t code;
  std::wstring description;  // may be empty
  std::wstring extension;
};

struct FileTypeGroup {
  int nameId;  // string number of the group's name
  std::wstring name;
  std::vector<FileTypeInfo> types;
};

class CFileTypeTable {
public:
  CFileTypeTable();

  // Multimedia, Graphics, Documents, Archives, Email, Databases and
  // Financials: the types that are carved.
  const std::vector<FileTypeGroup>& Groups() const { return groups_; }
  // Types known to the browser but never carved (codes from 85 on).
  const std::vector<FileTypeInfo>& ExtraTypes() const { return extra_; }

  // Looked up in the six groups, then in the extra list; null when unknown.
  const FileTypeInfo* FindByCode(int32_t code) const;
  // Case-insensitive, in the six groups, then among the other names some
  // devices give a listed format (LRV for MP4, THM for JPG); 0 when the
  // extension is unknown.
  int32_t CodeFromExtension(std::wstring_view extension) const;
  // The description, or the extension when the description is empty.
  std::wstring DisplayName(int32_t code) const;
  // Every code of the six groups in table order.
  std::vector<int32_t> AllCodes() const;

private:
  std::vector<FileTypeGroup> groups_;
  std::vector<FileTypeInfo> extra_;
};

const CFileTypeTable& GetFileTypeTable();
