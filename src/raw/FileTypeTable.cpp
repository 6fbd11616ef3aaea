#include "raw/FileTypeTable.h"

#include <cwctype>

#include "app/StringTable.h"

namespace {

struct Row {
  int32_t code;
  const wchar_t* extension;
  int descriptionId;            // 0: fixed text below
  const wchar_t* fixedText;
};

struct GroupRows {
  int nameId;
  std::vector<Row> rows;
};

const std::vector<GroupRows>& Rows() {
  static const std::vector<GroupRows> rows = {
      {176,
       {{1, L"3GP", 110, nullptr},
        {5, L"ASF", 111, nullptr},
        {6, L"AU", 112, nullptr},
        {7, L"AVI", 113, nullptr},
        {35, L"MID", 114, nullptr},
        {39, L"MOV", 115, nullptr},
        {40, L"MP3", 116, nullptr},
        {41, L"MP4", 117, nullptr},
        {57, L"SWF", 118, nullptr},
        {62, L"WAV", 119, nullptr},
        {73, L"FLV", 0, L"Macromedia Flash Video file(.flv)"},
        {74, L"OGG", 0, L"OGG audio(.ogg)"},
        {76, L"OGV", 0, L"Ogg video file(.ogv)"},
        {75, L"OGM", 0, L"Ogg video file(.ogm)"},
        {77, L"MKV", 0, L"matroska file(.mkv)"},
        {78, L"WEBM", 0, L"webm file(.webm)"},
        {79, L"EBML", 0, L"ebml file(.ebml)"},
        {80, L"MLV", 0, L"Magic Lantern Video(.mlv)"},
        {81, L"AMR", 0, L"Adaptive Multi-Rate(.amr)"},
        {84, L"FLP", 0, L"Fruity Loop file(.flp)"},
        {103, L"TS", 3214, nullptr},
        {104, L"MTS", 3215, nullptr}}},
      {173,
       {{34, L"MAX", 121, nullptr},
        {4, L"AI", 123, nullptr},
        {8, L"BMP", 124, nullptr},
        {10, L"CDR", 125, nullptr},
        {13, L"CMX", 127, nullptr},
        {21, L"DWG", 130, nullptr},
        {22, L"DXF", 131, nullptr},
        {23, L"EMF", 132, nullptr},
        {24, L"EPS", 133, nullptr},
        {26, L"FH11", 134, nullptr},
        {27, L"GIF", 135, nullptr},
        {31, L"ICO", 136, nullptr},
        {32, L"JPG", 137, nullptr},
        {46, L"PNG", 138, nullptr},
        {49, L"PSD", 139, nullptr},
        {15, L"CRW", 128, nullptr},
        {69, L"CR2", 0, L"Cannon raw image(.cr2)"},
        {71, L"ARW", 0, L"Sony raw image(.arw)"},
        {72, L"SR2", 0, L"Sony raw image(.sr2)"},
        {70, L"DNG", 0, L"Cannon raw image(.dng)"},
        {59, L"TIF", 143, nullptr},
        {83, L"DPX", 0, L"Cineon image file(.dpx)"},
        {89, L"HEIC", 3200, nullptr},
        {90, L"HEIF", 3201, nullptr},
        {91, L"AVIF", 3202, nullptr},
        {92, L"CR3", 3203, nullptr},
        {93, L"NEF", 3204, nullptr},
        {94, L"PEF", 3205, nullptr},
        {95, L"ORF", 3206, nullptr},
        {96, L"RW2", 3207, nullptr},
        {97, L"RAF", 3208, nullptr}}},
      {174,
       {{20, L"DOC", 144, nullptr},
        {11, L"CHM", 161, nullptr},
        {30, L"HTM", 146, nullptr},
        {42, L"MPP", 148, nullptr},
        {44, L"ONE", 149, nullptr},
        {45, L"PDF", 150, nullptr},
        {47, L"PPT", 151, nullptr},
        {48, L"PUB", 152, nullptr},
        {55, L"RTF", 153, nullptr},
        {61, L"VSD", 155, nullptr},
        {66, L"XLS", 158, nullptr},
        {82, L"DJV", 0, L"DjVu file(.djv)"},
        {88, L"DOCX", 0, L"Microsoft Word Document(.docx)"},
        {87, L"XLSX", 0, L"Microsoft Excel XML Documents(.xlsx)"},
        {98, L"PPTX", 3209, nullptr},
        {99, L"ODT", 3210, nullptr},
        {100, L"EPUB", 3211, nullptr}}},
      {175,
       {{9, L"CAB", 160, nullptr},
        {28, L"GZ", 163, nullptr},
        {53, L"RAR", 165, nullptr},
        {58, L"TAR", 166, nullptr},
        {67, L"ZIP", 167, nullptr},
        {68, L"7Z", 0, L"7zip archive file(.7z)"},
        {101, L"JAR", 3212, nullptr},
        {102, L"APK", 3213, nullptr}}},
      {177, {{18, L"DBX", 168, nullptr}, {51, L"PST", 169, nullptr}}},
      {178, {{2, L"ADP", 170, nullptr}, {36, L"MDB", 171, nullptr}}},
  };
  return rows;
}

FileTypeInfo MakeInfo(const Row& r) {
  return FileTypeInfo{r.code, r.descriptionId ? LoadText(r.descriptionId) : std::wstring(r.fixedText), r.extension};
}

bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

}  // namespace

CFileTypeTable::CFileTypeTable() {
  for (const GroupRows& g : Rows()) {
    FileTypeGroup group{g.nameId, LoadText(g.nameId), {}};
    for (const Row& r : g.rows) group.types.push_back(MakeInfo(r));
    groups_.push_back(std::move(group));
  }
  extra_ = {{86, L"(.wmv)", L"WMV"}};
}

const FileTypeInfo* CFileTypeTable::FindByCode(int32_t code) const {
  for (const FileTypeGroup& g : groups_) {
    for (const FileTypeInfo& t : g.types) {
      if (t.code == code) return &t;
    }
  }
  for (const FileTypeInfo& t : extra_) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

int32_t CFileTypeTable::CodeFromExtension(std::wstring_view extension) const {
  for (const FileTypeGroup& g : groups_) {
    for (const FileTypeInfo& t : g.types) {
      if (SameIgnoringCase(t.extension, extension)) return t.code;
    }
  }
  return 0;
}

std::wstring CFileTypeTable::DisplayName(int32_t code) const {
  const FileTypeInfo* t = FindByCode(code);
  if (!t) return {};
  return t->description.empty() ? t->extension : t->description;
}

std::vector<int32_t> CFileTypeTable::AllCodes() const {
  std::vector<int32_t> codes;
  for (const FileTypeGroup& g : groups_) {
    for (const FileTypeInfo& t : g.types) codes.push_back(t.code);
  }
  return codes;
}

const CFileTypeTable& GetFileTypeTable() {
  static const CFileTypeTable table;
  return table;
}
