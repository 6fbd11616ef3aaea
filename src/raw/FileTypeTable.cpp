/*
 * Builds, once, the list of carvable types from a static row table. Group names and most
 * descriptions are loaded from the string table by number, and fixed English text is kept where a
 * row gives no number. GetFileTypeTable owns the single table. The constructor copies Rows() into
 * groups_ and adds one extra entry; lookups then search groups_ in row order, then extra_ or a
 * fixed alias list. Nothing changes the table after construction, so the pointers and references
 * it hands out last as long as the table does.
 */
#include "raw/FileTypeTable.h"

#include <cwctype>

#include "app/StringTable.h"
#include "fs/FileTypeCode.h"

namespace {

// A row with descriptionId 0 must give fixedText, because MakeInfo builds a std::wstring from it;
// a row with a nonzero id has its fixedText ignored.
struct Row {
  int32_t code;
  const wchar_t* extension;
  int descriptionId;            // 0: fixed text below
  const wchar_t* fixedText;
};

// The group's name comes from LoadText(nameId); its rows keep their order.
struct GroupRows {
  int nameId;
  std::vector<Row> rows;
};

// Built on the first call. The group and row order here becomes the order Groups() shows, the
// order AllCodes() returns and the order every lookup tries, so the first row with a given code or
// extension wins.
const std::vector<GroupRows>& Rows() {
  static const std::vector<GroupRows> rows = {
      {176,
       {{qm::FILE_TYPE_3GP, L"3GP", 110, nullptr},
        {qm::FILE_TYPE_ASF, L"ASF", 111, nullptr},
        {qm::FILE_TYPE_AU, L"AU", 112, nullptr},
        {qm::FILE_TYPE_AVI, L"AVI", 113, nullptr},
        {qm::FILE_TYPE_MID, L"MID", 114, nullptr},
        {qm::FILE_TYPE_MOV, L"MOV", 115, nullptr},
        {qm::FILE_TYPE_MP3, L"MP3", 116, nullptr},
        {qm::FILE_TYPE_MP4, L"MP4", 117, nullptr},
        {qm::FILE_TYPE_SWF, L"SWF", 118, nullptr},
        {qm::FILE_TYPE_WAV, L"WAV", 119, nullptr},
        {qm::FILE_TYPE_FLV, L"FLV", 0, L"Macromedia Flash Video file(.flv)"},
        {qm::FILE_TYPE_OGG, L"OGG", 0, L"OGG audio(.ogg)"},
        {qm::FILE_TYPE_OGV, L"OGV", 0, L"Ogg video file(.ogv)"},
        {qm::FILE_TYPE_OGM, L"OGM", 0, L"Ogg video file(.ogm)"},
        {qm::FILE_TYPE_MKV, L"MKV", 0, L"matroska file(.mkv)"},
        {qm::FILE_TYPE_WEBM, L"WEBM", 0, L"webm file(.webm)"},
        {qm::FILE_TYPE_EBML, L"EBML", 0, L"ebml file(.ebml)"},
        {qm::FILE_TYPE_MLV, L"MLV", 0, L"Magic Lantern Video(.mlv)"},
        {qm::FILE_TYPE_AMR, L"AMR", 0, L"Adaptive Multi-Rate(.amr)"},
        {qm::FILE_TYPE_FLP, L"FLP", 0, L"Fruity Loop file(.flp)"},
        {qm::FILE_TYPE_TS, L"TS", 3214, nullptr},
        {qm::FILE_TYPE_MTS, L"MTS", 3215, nullptr},
        {qm::FILE_TYPE_FLAC, L"FLAC", 4101, nullptr},
        {qm::FILE_TYPE_OPUS, L"OPUS", 4102, nullptr},
        {qm::FILE_TYPE_AIF, L"AIF", 4103, nullptr}}},
      {173,
       {{qm::FILE_TYPE_MAX, L"MAX", 121, nullptr},
        {qm::FILE_TYPE_AI, L"AI", 123, nullptr},
        {qm::FILE_TYPE_BMP, L"BMP", 124, nullptr},
        {qm::FILE_TYPE_CDR, L"CDR", 125, nullptr},
        {qm::FILE_TYPE_CMX, L"CMX", 127, nullptr},
        {qm::FILE_TYPE_DWG, L"DWG", 130, nullptr},
        {qm::FILE_TYPE_DXF, L"DXF", 131, nullptr},
        {qm::FILE_TYPE_EMF, L"EMF", 132, nullptr},
        {qm::FILE_TYPE_EPS, L"EPS", 133, nullptr},
        {qm::FILE_TYPE_FH11, L"FH11", 134, nullptr},
        {qm::FILE_TYPE_GIF, L"GIF", 135, nullptr},
        {qm::FILE_TYPE_ICO, L"ICO", 136, nullptr},
        {qm::FILE_TYPE_JPG, L"JPG", 137, nullptr},
        {qm::FILE_TYPE_PNG, L"PNG", 138, nullptr},
        {qm::FILE_TYPE_PSD, L"PSD", 139, nullptr},
        {qm::FILE_TYPE_CRW, L"CRW", 128, nullptr},
        {qm::FILE_TYPE_CR2, L"CR2", 0, L"Canon raw image(.cr2)"},
        {qm::FILE_TYPE_ARW, L"ARW", 0, L"Sony raw image(.arw)"},
        {qm::FILE_TYPE_SR2, L"SR2", 0, L"Sony raw image(.sr2)"},
        {qm::FILE_TYPE_DNG, L"DNG", 0, L"Digital Negative raw image(.dng)"},
        {qm::FILE_TYPE_TIF, L"TIF", 143, nullptr},
        {qm::FILE_TYPE_DPX, L"DPX", 0, L"Cineon image file(.dpx)"},
        {qm::FILE_TYPE_HEIC, L"HEIC", 3200, nullptr},
        {qm::FILE_TYPE_HEIF, L"HEIF", 3201, nullptr},
        {qm::FILE_TYPE_AVIF, L"AVIF", 3202, nullptr},
        {qm::FILE_TYPE_CR3, L"CR3", 3203, nullptr},
        {qm::FILE_TYPE_NEF, L"NEF", 3204, nullptr},
        {qm::FILE_TYPE_PEF, L"PEF", 3205, nullptr},
        {qm::FILE_TYPE_ORF, L"ORF", 3206, nullptr},
        {qm::FILE_TYPE_RW2, L"RW2", 3207, nullptr},
        {qm::FILE_TYPE_RAF, L"RAF", 3208, nullptr},
        {qm::FILE_TYPE_WEBP, L"WEBP", 4100, nullptr},
        {qm::FILE_TYPE_PSB, L"PSB", 4104, nullptr},
        {qm::FILE_TYPE_MPO, L"MPO", 4112, nullptr},
        {qm::FILE_TYPE_JPS, L"JPS", 4113, nullptr}}},
      {174,
       {{qm::FILE_TYPE_DOC, L"DOC", 144, nullptr},
        {qm::FILE_TYPE_CHM, L"CHM", 161, nullptr},
        {qm::FILE_TYPE_HTM, L"HTM", 146, nullptr},
        {qm::FILE_TYPE_MPP, L"MPP", 148, nullptr},
        {qm::FILE_TYPE_ONE, L"ONE", 149, nullptr},
        {qm::FILE_TYPE_PDF, L"PDF", 150, nullptr},
        {qm::FILE_TYPE_PPT, L"PPT", 151, nullptr},
        {qm::FILE_TYPE_PUB, L"PUB", 152, nullptr},
        {qm::FILE_TYPE_RTF, L"RTF", 153, nullptr},
        {qm::FILE_TYPE_VSD, L"VSD", 155, nullptr},
        {qm::FILE_TYPE_XLS, L"XLS", 158, nullptr},
        {qm::FILE_TYPE_DJV, L"DJV", 0, L"DjVu file(.djv)"},
        {qm::FILE_TYPE_DOCX, L"DOCX", 0, L"Microsoft Word Document(.docx)"},
        {qm::FILE_TYPE_XLSX, L"XLSX", 0, L"Microsoft Excel XML Documents(.xlsx)"},
        {qm::FILE_TYPE_PPTX, L"PPTX", 3209, nullptr},
        {qm::FILE_TYPE_ODT, L"ODT", 3210, nullptr},
        {qm::FILE_TYPE_EPUB, L"EPUB", 3211, nullptr},
        {qm::FILE_TYPE_PLIST, L"PLIST", 4110, nullptr},
        {qm::FILE_TYPE_FIT, L"FIT", 4109, nullptr},
        {qm::FILE_TYPE_EXE, L"EXE", 4111, nullptr},
        {qm::FILE_TYPE_ELF, L"ELF", 4108, nullptr},
        {qm::FILE_TYPE_MACHO, L"MACHO", 4119, nullptr},
        {qm::FILE_TYPE_XML, L"XML", 4114, nullptr},
        {qm::FILE_TYPE_SVG, L"SVG", 4115, nullptr},
        {qm::FILE_TYPE_JSON, L"JSON", 4116, nullptr},
        {qm::FILE_TYPE_SRT, L"SRT", 4117, nullptr},
        {qm::FILE_TYPE_VTT, L"VTT", 4118, nullptr}}},
      {175,
       {{qm::FILE_TYPE_CAB, L"CAB", 160, nullptr},
        {qm::FILE_TYPE_GZ, L"GZ", 163, nullptr},
        {qm::FILE_TYPE_RAR, L"RAR", 165, nullptr},
        {qm::FILE_TYPE_TAR, L"TAR", 166, nullptr},
        {qm::FILE_TYPE_ZIP, L"ZIP", 167, nullptr},
        {qm::FILE_TYPE_7Z, L"7Z", 0, L"7zip archive file(.7z)"},
        {qm::FILE_TYPE_JAR, L"JAR", 3212, nullptr},
        {qm::FILE_TYPE_APK, L"APK", 3213, nullptr},
        {qm::FILE_TYPE_XZ, L"XZ", 4105, nullptr},
        {qm::FILE_TYPE_ZST, L"ZST", 4106, nullptr},
        {qm::FILE_TYPE_ISO, L"ISO", 4107, nullptr}}},
      {177, {{qm::FILE_TYPE_DBX, L"DBX", 168, nullptr}, {qm::FILE_TYPE_PST, L"PST", 169, nullptr}}},
      {178, {{qm::FILE_TYPE_ADP, L"ADP", 170, nullptr}, {qm::FILE_TYPE_MDB, L"MDB", 171, nullptr}}},
  };
  return rows;
}

// The 3GP row takes string 110 from LoadText, while the FLV row, with id 0, keeps its fixed text;
// the extension is stored as written, in upper case.
FileTypeInfo MakeInfo(const Row& r) {
  return FileTypeInfo{r.code, r.descriptionId ? LoadText(r.descriptionId) : std::wstring(r.fixedText), r.extension};
}

// Compares character by character after towupper, which follows the current C locale, so "jpg"
// matches "JPG"; strings of different lengths never match.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  }
  return true;
}

}  // namespace

// Each group's name and each numbered description are loaded here once, so lookups only read
// stored strings.
CFileTypeTable::CFileTypeTable() {
  for (const GroupRows& g : Rows()) {
    FileTypeGroup group{g.nameId, LoadText(g.nameId), {}};
    for (const Row& r : g.rows) group.types.push_back(MakeInfo(r));
    groups_.push_back(std::move(group));
  }
  // This entry sits outside every group: FindByCode and DisplayName find it, but CodeFromExtension
  // and AllCodes never search extra_, so "WMV" maps to 0.
  extra_ = {{86, L"(.wmv)", L"WMV"}};
}

// A linear search, groups first; for the table from GetFileTypeTable, the returned pointer stays
// valid until program exit.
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

// Expects the extension without its dot: ".jpg" matches no row and gives 0. The table rows are
// tried before the aliases, so an alias never overrides a listed extension.
int32_t CFileTypeTable::CodeFromExtension(std::wstring_view extension) const {
  for (const FileTypeGroup& g : groups_) {
    for (const FileTypeInfo& t : g.types) {
      if (SameIgnoringCase(t.extension, extension)) return t.code;
    }
  }
  // Files of a listed format under another name: a GoPro's low-resolution
  // preview clip and thumbnail, an iPhone's photo edits, AIFF's long names.
  static const struct {
    const wchar_t* extension;
    int32_t code;
  } kAliases[] = {{L"LRV", qm::FILE_TYPE_MP4},   {L"THM", qm::FILE_TYPE_JPG}, {L"AAE", qm::FILE_TYPE_PLIST},
                  {L"AIFF", qm::FILE_TYPE_AIF},  {L"AIFC", qm::FILE_TYPE_AIF}};
  // For example, "thm" matches no row, then matches the THM alias and returns the JPG code.
  for (const auto& alias : kAliases) {
    if (SameIgnoringCase(alias.extension, extension)) return alias.code;
  }
  return 0;
}

// An unknown code gives an empty string; an entry whose loaded description is empty shows its
// extension instead, such as "JPG".
std::wstring CFileTypeTable::DisplayName(int32_t code) const {
  const FileTypeInfo* t = FindByCode(code);
  if (!t) return {};
  return t->description.empty() ? t->extension : t->description;
}

// Only the codes of the groups, in row order; the extra entry is left out.
std::vector<int32_t> CFileTypeTable::AllCodes() const {
  std::vector<int32_t> codes;
  for (const FileTypeGroup& g : groups_) {
    for (const FileTypeInfo& t : g.types) codes.push_back(t.code);
  }
  return codes;
}

// A function-local static, so the table is built on the first call, only once even when first
// calls run concurrently (as C++11 guarantees), and lives until exit.
const CFileTypeTable& GetFileTypeTable() {
  static const CFileTypeTable table;
  return table;
}
