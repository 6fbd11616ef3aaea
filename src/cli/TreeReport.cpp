/*
 * Turns a scanned file tree and its scan report into text: per-file-system summaries, a partition
 * listing, an indented tree and a JSON report file. Walk drives the traversal for the summaries,
 * the tree and the JSON file list, giving each visit a depth and a slash-separated path built from
 * node names. Names read from disk go through TerminalText before printing and through Json before
 * writing, and WriteJson attaches a recovery outcome to any file whose node appears in the
 * outcomes list.
 */
#include "cli/TreeReport.h"

#include <ctime>
#include <fstream>
#include <utility>

#include "app/TextIds.h"
#include "app/WideText.h"
#include "cli/CliText.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalText.h"
#include "fs/FileNode.h"
#include "fs/FileSystemTypes.h"
#include "fs/FileTime.h"

namespace {

std::string Name(const CFileNode* node) { return WideToUtf8(node->GetName()); }

// Visits every node below top, depth first in sibling order, with its depth
// (children of top have depth 0) and its path from top.
template <typename Visit>
void Walk(CFileNode* top, Visit visit) {
  struct Frame {
    CFileNode* next;
    std::string path;
  };
  // Each frame holds the next sibling to visit at one level and the path prefix for it; the
  // starting frame's prefix is empty.
  std::vector<Frame> stack{{top->GetFirstChild(), ""}};
  while (!stack.empty()) {
    CFileNode* n = stack.back().next;
    if (!n) {
      stack.pop_back();
      continue;
    }
    // The cursor advances before the visit, so a node comes before its children, e.g. folder DCIM
    // at depth 0, then DCIM/a.jpg at depth 1.
    stack.back().next = n->GetNextSibling();
    std::string path = stack.back().path + Name(n);
    visit(n, stack.size() - 1, path);
    if (n->GetFirstChild()) stack.push_back({n->GetFirstChild(), path + "/"});
  }
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  // Bytes are taken unsigned, so UTF-8 bytes from 0x80 up fail the c < 0x20 test and pass through
  // unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

std::string TimeJson(uint64_t fileTime, bool valid) {
  // Zero counts as no time, as does a field the record marks invalid.
  if (!valid || fileTime == 0) return "null";
  time_t t = static_cast<time_t>(UnixFromFileTime(fileTime));
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "null";
  char buf[32];
  // The quotes are part of the format, so buf already holds a JSON string; the time is UTC with no
  // zone suffix.
  std::strftime(buf, sizeof buf, "\"%Y-%m-%dT%H:%M:%S\"", &tm);
  return buf;
}

}  // namespace

std::string StateText(uint16_t state) {
  std::string out;
  // Words are joined with ", " in the fixed order below, so deleted plus damaged gives "deleted,
  // damaged"; no flag gives an empty string.
  auto add = [&](const char* word) { out += out.empty() ? word : std::string(", ") + word; };
  if (state & STATE_DELETED) add("deleted");
  if (state & STATE_LOST) add("lost");
  if (state & STATE_RECONSTRUCTED) add("rebuilt");
  if (state & STATE_NAME_RESTORED) add("name restored");
  if (state & STATE_REASSEMBLED) add("reassembled");
  if (state & STATE_DAMAGED) add("damaged");
  if (state & STATE_SEARCH_BUDGET) add("not reassembled: search budget reached");
  return out;
}

bool IsDeletedFile(const CFileNode* node) {
  // A file counts as deleted when it or any ancestor carries STATE_DELETED, so everything inside a
  // deleted folder counts too.
  for (const CFileNode* n = node; n; n = n->GetParent()) {
    if (n->GetRecord() && (n->GetRecord()->GetState() & STATE_DELETED)) return true;
  }
  return false;
}

std::vector<FileSystemSummary> SummariseTree(CFileNode* root) {
  std::vector<FileSystemSummary> out;
  // One summary per child of root, in sibling order.
  for (CFileNode* fs = root->GetFirstChild(); fs; fs = fs->GetNextSibling()) {
    FileSystemSummary s;
    s.name = Name(fs);
    if (fs->IsFileSystemRoot()) s.label = WideToUtf8(static_cast<const CFileSystemNode*>(fs)->GetLabel());
    s.type = fs->GetFileSystemType();
    Walk(fs, [&](CFileNode* n, size_t, const std::string&) {
      // Folders and nodes without a record are not counted.
      if (n->IsFolder() || !n->GetRecord()) return;
      // Carved files are counted by type only and add nothing to files, bytes or deleted.
      if (n->GetFileSystemType() == FS_RAW) {
        // The type folder is the child of the "Raw Files" root on the path.
        const CFileNode* type = n;
        while (type->GetParent() && !type->GetParent()->IsFileSystemRoot()) type = type->GetParent();
        // A carved file two folders below the type folder JPEG still adds one to rawFiles["JPEG"].
        ++s.rawFiles[Name(type)];
        return;
      }
      ++s.files;
      s.bytes += n->GetRecord()->GetSize();
      if (IsDeletedFile(n)) ++s.deleted;
    });
    out.push_back(std::move(s));
  }
  return out;
}

// The total adds every raw type count to the file counts.
uint64_t CountFiles(const std::vector<FileSystemSummary>& summaries) {
  uint64_t n = 0;
  for (const auto& s : summaries) {
    n += s.files;
    for (const auto& [type, count] : s.rawFiles) n += count;
  }
  return n;
}

void PrintPartitions(std::FILE* out, const ScanReport& report) {
  if (report.partitions.empty()) {
    std::fprintf(out, "No FAT, exFAT or NTFS partition found.\n");
    return;
  }
  std::fprintf(out, "Partitions found (best first):\n");
  // The header widths match the row format below, so the columns line up.
  std::fprintf(out, "  %-3s %-7s %12s %12s %10s %6s  %s\n", "#", "type", "start", "sectors", "size", "score",
               "rebuilt");
  int i = 1;
  // Rows are numbered from 1 in report order; lost takes precedence over rebuilt in the last
  // column, and size assumes 512-byte sectors.
  for (const FoundPartition& p : report.partitions) {
    // A volume known only from its master file table ends in "\t$MFT Only".
    std::fprintf(out, "  %-3d %-7s %12llu %12llu %10s %6.3f  %s%s\n", i++, FileSystemNameA(p.fileSystemType),
                 static_cast<unsigned long long>(p.bootSector), static_cast<unsigned long long>(p.sectorCount),
                 SizeText(p.sectorCount * 512).c_str(), p.score,
                 p.lost ? "yes (lost volume)" : p.rebuilt ? "yes" : "no", WideToUtf8(PartitionListSuffix(p)).c_str());
  }
}

std::string UnreadableLine(const SectorRanges& unreadable) {
  // Empty when nothing was unreadable, so callers can test for it; otherwise the start of the
  // first range is named.
  if (unreadable.Empty()) return "";
  return CliText(qm::text::kUnreadableSectorsInRangesFirst,
                 {std::to_string(unreadable.SectorCount()), std::to_string(unreadable.Ranges().size()),
                  std::to_string(unreadable.Ranges().front().first)});
}

void PrintSummary(std::FILE* out, const std::vector<FileSystemSummary>& summaries) {
  for (const FileSystemSummary& s : summaries) {
    const std::string name = TerminalText(s.name);
    // A raw-only root prints just its name, then its type counts; other file systems get a Raw
    // Files subheading before theirs.
    if (s.type == FS_RAW) {
      std::fprintf(out, "%s:\n", name.c_str());
    } else {
      const std::string label = s.label.empty() ? "" : " (" + TerminalText(s.label) + ")";
      std::fprintf(out, "%s%s: %llu files (%llu deleted), %s\n", name.c_str(), label.c_str(),
                   static_cast<unsigned long long>(s.files), static_cast<unsigned long long>(s.deleted),
                   SizeText(s.bytes).c_str());
    }
    if (!s.rawFiles.empty()) {
      if (s.type != FS_RAW) std::fprintf(out, "  Raw Files:\n");
      for (const auto& [type, count] : s.rawFiles) {
        std::fprintf(out, "    %-32s %llu\n", TerminalText(type).c_str(), static_cast<unsigned long long>(count));
      }
    }
  }
}

void PrintCarvedCopies(std::FILE* out, const ScanReport& report) {
  if (report.carvedCopies == 0) return;
  const std::string line = CliText(qm::text::kCarvedFilesLeftOutDeleted, {std::to_string(report.carvedCopies)});
  std::fprintf(out, "%s\n", line.c_str());
}

void PrintTree(std::FILE* out, CFileNode* root) {
  std::fprintf(out, "%s/\n", TerminalText(Name(root)).c_str());
  Walk(root, [&](CFileNode* n, size_t depth, const std::string&) {
    const IFileProperties* r = n->GetRecord();
    // Two spaces per level, one level deeper than the root line, which has no indent.
    std::string indent(2 * (depth + 1), ' ');
    std::string state = r ? StateText(r->GetState()) : "";
    if (!state.empty()) state = "  [" + state + "]";
    const std::string name = TerminalText(Name(n));
    if (n->IsFolder()) {
      std::fprintf(out, "%s%s/%s\n", indent.c_str(), name.c_str(), state.c_str());
    } else {
      // Files without a record print size 0.
      std::fprintf(out, "%s%s  %llu%s\n", indent.c_str(), name.c_str(),
                   static_cast<unsigned long long>(r ? r->GetSize() : 0), state.c_str());
    }
  });
}

namespace {

// Any kind other than complete or damaged is written as failed.
const char* OutcomeWord(FileOutcomeKind kind) {
  switch (kind) {
    case FILE_COMPLETE: return "complete";
    case FILE_DAMAGED: return "damaged";
    default: return "failed";
  }
}

std::string PartsJson(const std::vector<FilePart>& parts) {
  std::string out = "[";
  // sep is empty before the first item so no leading comma appears, e.g. [{"offset": 0, "length":
  // 512}].
  const char* sep = "";
  for (const FilePart& part : parts) {
    out += sep;
    out += "{\"offset\": " + std::to_string(part.offset) + ", \"length\": " + std::to_string(part.length) + "}";
    sep = ", ";
  }
  return out + "]";
}

std::string OutcomeJson(const FileOutcome& o) {
  // The text begins with a comma because it is appended inside a file's object, after its other
  // fields.
  std::string out = ", \"outcome\": \"" + std::string(OutcomeWord(o.kind)) + "\", \"original_name\": " + Json(o.name) +
                    ", \"saved_as\": ";
  // saved_as is null for a failed file, and reason is filled only for one.
  out += o.kind == FILE_FAILED ? "null" : Json(o.path);
  out += ", \"unreadable_bytes\": " + std::to_string(o.unreadableBytes);
  out += ", \"unreadable\": " + PartsJson(o.unreadable);
  out += ", \"missing_bytes\": " + std::to_string(o.missingBytes);
  out += ", \"overwritten_bytes\": " + std::to_string(o.overwrittenBytes);
  out += ", \"overwritten\": " + PartsJson(o.overwritten);
  out += ", \"shared_with\": ";
  out += o.sharedWith.empty() ? "null" : Json(o.sharedWith);
  out += ", \"reason\": ";
  out += o.kind == FILE_FAILED ? Json(FailureText(o)) : "null";
  return out;
}

}  // namespace

bool WriteJson(const std::string& path, const std::string& source, uint64_t sectors, const ScanReport& report,
               CFileNode* root, std::string* error, const std::vector<FileOutcome>* outcomes) {
  // The file is truncated and rewritten whole; fields go source, sectors, partitions, unreadable
  // ranges, carved copies, file systems, then files.
  std::ofstream out(path, std::ios::trunc);
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  out << "{\n  \"source\": " << Json(source) << ",\n  \"sectors\": " << sectors << ",\n  \"partitions\": [";
  const char* sep = "\n";
  for (const FoundPartition& p : report.partitions) {
    out << sep << "    {\"type\": " << Json(FileSystemNameA(p.fileSystemType)) << ", \"start\": " << p.bootSector
        << ", \"sectors\": " << p.sectorCount << ", \"score\": " << p.score
        << ", \"rebuilt\": " << (p.rebuilt ? "true" : "false") << ", \"lost\": " << (p.lost ? "true" : "false")
        << ", \"mft_only\": " << (p.mftOnly ? "true" : "false") << "}";
    sep = ",\n";
  }
  out << "\n  ],\n  \"unreadable\": {\"sectors\": " << report.unreadable.SectorCount() << ", \"ranges\": [";
  sep = "";
  for (const SectorRanges::Range& r : report.unreadable.Ranges()) {
    out << sep << "{\"first\": " << r.first << ", \"count\": " << r.count << "}";
    sep = ", ";
  }
  out << "]},\n  \"carved_copies_left_out\": " << report.carvedCopies << ",\n  \"filesystems\": [";
  sep = "\n";
  for (const FileSystemSummary& s : SummariseTree(root)) {
    out << sep << "    {\"name\": " << Json(s.name) << ", \"type\": " << Json(FileSystemNameA(s.type))
        << ", \"label\": " << Json(s.label) << ", \"files\": " << s.files << ", \"deleted\": " << s.deleted
        << ", \"bytes\": " << s.bytes
        << ", \"raw\": {";
    const char* inner = "";
    for (const auto& [type, count] : s.rawFiles) {
      out << inner << Json(type) << ": " << count;
      inner = ", ";
    }
    out << "}}";
    sep = ",\n";
  }
  out << "\n  ],\n  \"files\": [";
  sep = "\n";
  // Outcomes are indexed by node so each file's lookup is a map search; a node listed twice keeps
  // its last outcome.
  std::map<const CFileNode*, const FileOutcome*> saved;
  if (outcomes) {
    for (const FileOutcome& o : *outcomes) saved[o.node] = &o;
  }
  Walk(root, [&](CFileNode* n, size_t, const std::string& p) {
    const IFileProperties* r = n->GetRecord();
    // Only files are written; folders and nodes without a record are skipped.
    if (!r || n->IsFolder()) return;
    const uint32_t valid = r->GetValidFields();
    out << sep << "    {\"path\": " << Json(p) << ", \"size\": " << r->GetSize()
        << ", \"deleted\": " << (IsDeletedFile(n) ? "true" : "false") << ", \"state\": " << r->GetState()
        << ", \"carved\": " << (n->GetFileSystemType() == FS_RAW ? "true" : "false")
        << ", \"name_restored\": " << ((r->GetState() & STATE_NAME_RESTORED) ? "true" : "false")
        << ", \"reassembled\": " << ((r->GetState() & STATE_REASSEMBLED) ? "true" : "false")
        << ", \"damaged\": " << ((r->GetState() & STATE_DAMAGED) ? "true" : "false")
        << ", \"not_reassembled\": "
        << ((r->GetState() & STATE_SEARCH_BUDGET) ? "\"search budget reached\"" : "null")
        << ", \"modified\": " << TimeJson(r->GetModificationTime(), valid & VALID_MODIFICATION_TIME);
    if (auto found = saved.find(n); found != saved.end()) out << OutcomeJson(*found->second);
    out << "}";
    sep = ",\n";
  });
  out << "\n  ]\n}\n";
  // Closing flushes, and the stream is tested again so a failed write or flush is reported.
  out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
