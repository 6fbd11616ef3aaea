/*
 * Writes a ZIP archive in one pass over a file descriptor. Create opens a fresh file. Each AddFile
 * writes a local header with zeroed CRC and sizes, streams the source through CopyData, stored or
 * raw-deflated, and then patches those fields in place. Close appends the central directory, built
 * from entries_, and the end record. offset_ tracks the write position, and entries_ holds only
 * entries written in full. A failed AddFile calls Abandon to cut the file back to the last whole
 * entry.
 */
#include "report/ZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
// Made by: host 11 (NTFS) and version 2.3, as the format's Windows writers
// mark their archives; version 2.0 is enough to extract deflate.
constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// General purpose bit 11 marks the name as UTF-8; it is set only when the name has a byte at or
// above 0x80.
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint16_t kExtendedTimestampId = 0x5455;
constexpr uint8_t kTimestampFlags = 7;  // modification, access and creation
constexpr size_t kLocalHeaderSize = 30;
// Local UT field: 4-byte id and length, a flag byte, then modification, access and creation times,
// 17 bytes in all.
constexpr size_t kLocalExtraSize = 4 + 1 + 3 * 4;
// The central UT field keeps the flag byte but only the modification time, 9 bytes.
constexpr size_t kCentralExtraSize = 4 + 1 + 4;
// CRC, packed size and size sit back to back at bytes 14 to 25 of the local header, so one 12-byte
// write patches all three.
constexpr size_t kCrcOffsetInLocalHeader = 14;
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
constexpr size_t kChunk = 64 * 1024;

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A Unix time as 32 bits, its year held to 1970 ... 2037 (the rest of the
// date and the time of day kept), so that every reader takes it as positive.
uint32_t HeldUnixTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (!::gmtime_r(&t, &tm)) return 0;
  // tm_year counts from 1900, so 70 to 137 means 1970 to 2037; a time in 2050 becomes the same day
  // and hour in 2037.
  tm.tm_year = std::clamp(tm.tm_year, 70, 137);
  time_t held = ::timegm(&tm);
  return static_cast<uint32_t>(std::clamp<int64_t>(held, 0, std::numeric_limits<int32_t>::max()));
}

// MS-DOS date and time are local and cover 1980 ... 2107 in 2-second steps.
void DosDateTime(int64_t seconds, uint16_t& dosTime, uint16_t& dosDate) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  // A time before 1980, or one that cannot be converted, gets the earliest DOS value: midnight on
  // 1 January 1980, which is day 1, month 1, year offset 0.
  if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
    dosTime = 0;
    dosDate = (1 << 5) | 1;
    return;
  }
  // After 2107 the latest value is written: 23:59:58 on 31 December 2107, year field 127.
  if (tm.tm_year > 207) {
    dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  // Seconds are halved into 5 bits, so 14:30:45 packs as (14 << 11) | (30 << 5) | 22.
  dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  return std::equal(s.end() - static_cast<ptrdiff_t>(n), s.end(), suffix,
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

bool ReadAll(int fd, unsigned char* buf, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, buf + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

struct FileTimes {
  int64_t modified = 0;
  int64_t accessed = 0;
  int64_t created = 0;
};

// The creation time where the file system keeps one, else the last write.
FileTimes TimesOf(int fd) {
  FileTimes times;
  struct statx sx {};
  // AT_EMPTY_PATH with an empty path makes statx describe the open descriptor itself; if the call
  // fails, all three times stay 0.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    times.modified = sx.stx_mtime.tv_sec;
    times.accessed = sx.stx_atime.tv_sec;
    // STATX_BTIME is only a request; the returned mask tells whether the file system supplied a
    // birth time.
    times.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  }
  return times;
}

}  // namespace

CZipWriter::~CZipWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool CZipWriter::IsStoredName(const std::string& entryName) {
  static const char* const kCompressed[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
  for (const char* suffix : kCompressed)
    if (EndsWithNoCase(entryName, suffix)) return true;
  return false;
}

bool CZipWriter::Create(const std::string& path) {
  // A writer that is already open is not reopened; Close has to come first.
  if (fd_ >= 0) return false;
  // Removing the old name first makes a planted link or hard link harmless:
  // the exclusive create never writes through one.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  offset_ = 0;
  entries_.clear();
  return fd_ >= 0;
}

bool CZipWriter::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset_ += static_cast<uint64_t>(n);
  }
  // A write that carries the archive past 4 GiB - 1 bytes reports failure, though its bytes are
  // already in the file.
  return offset_ <= kMax32;
}

bool CZipWriter::CopyData(int sourceFd, Entry& entry) {
  std::vector<unsigned char> in(kChunk);
  std::vector<unsigned char> out(kChunk);
  uLong crc = ::crc32(0, nullptr, 0);
  uint64_t size = 0;
  uint64_t packed = 0;
  z_stream z{};
  const bool deflating = entry.method == kMethodDeflated;
  // Negative window bits make zlib write raw deflate data, with no zlib header or trailer, as ZIP
  // method 8 expects.
  if (deflating && ::deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  bool ok = true;
  for (bool last = false; ok && !last;) {
    size_t got = 0;
    if (!ReadAll(sourceFd, in.data(), in.size(), got)) {
      ok = false;
      break;
    }
    // A short read means end of file. An empty source therefore makes one pass with got 0, which
    // still finishes the deflate stream.
    last = got < in.size();
    size += got;
    crc = ::crc32(crc, in.data(), static_cast<uInt>(got));
    if (size > kMax32) {
      ok = false;
      break;
    }
    if (!deflating) {
      ok = Write(in.data(), got);
      packed += got;
      continue;
    }
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    int rc = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      // Z_FINISH on the last chunk flushes everything zlib still holds and ends the stream.
      rc = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      size_t produced = out.size() - z.avail_out;
      ok = rc != Z_STREAM_ERROR && Write(out.data(), produced);
      packed += produced;
    } while (ok && (z.avail_out == 0 || (last && rc != Z_STREAM_END)));
  }
  if (deflating) ::deflateEnd(&z);
  if (!ok || packed > kMax32) return false;
  entry.crc = static_cast<uint32_t>(crc);
  entry.size = static_cast<uint32_t>(size);
  entry.packedSize = static_cast<uint32_t>(packed);
  return true;
}

// Cuts the archive back to the end of the last whole entry; an archive that
// cannot be cut back is given up.
void CZipWriter::Abandon() {
  uint64_t end = 0;
  if (!entries_.empty()) {
    const Entry& lastEntry = entries_.back();
    // An entry ends after its 30-byte header, its name, its 17-byte extra field and its packed
    // data.
    end = uint64_t{lastEntry.offset} + kLocalHeaderSize + lastEntry.name.size() + kLocalExtraSize +
          lastEntry.packedSize;
  }
  // ftruncate does not move the file position, so lseek sets it to the new end for the next write.
  if (::ftruncate(fd_, static_cast<off_t>(end)) != 0 || ::lseek(fd_, static_cast<off_t>(end), SEEK_SET) < 0) {
    ::close(fd_);
    // When the cut fails the writer closes, so later AddFile and Close calls return false.
    fd_ = -1;
    return;
  }
  offset_ = end;
}

bool CZipWriter::AddFile(const std::string& sourcePath, const std::string& entryName) {
  // These limits match the 16-bit name length and entry count fields.
  if (fd_ < 0 || entryName.empty() || entryName.size() > 0xFFFF || entries_.size() >= 0xFFFF) return false;
  int source = ::open(sourcePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (source < 0) return false;
  struct stat st {};
  if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(source);
    return false;
  }
  const FileTimes times = TimesOf(source);

  Entry entry;
  entry.name = entryName;
  // The stored-or-deflated choice and the UTF-8 flag both look at the name after backslashes
  // become "/".
  std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
  entry.method = IsStoredName(entry.name) ? kMethodStored : kMethodDeflated;
  if (std::any_of(entry.name.begin(), entry.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    entry.flags |= kFlagUtf8Name;
  DosDateTime(times.modified, entry.dosTime, entry.dosDate);
  entry.modTime = HeldUnixTime(times.modified);
  entry.offset = static_cast<uint32_t>(offset_);

  // Sizes and CRC are known once the data is written; the header is patched.
  std::string header;
  Put32(header, kLocalHeaderSignature);
  Put16(header, kVersionNeeded);
  Put16(header, entry.flags);
  Put16(header, entry.method);
  Put16(header, entry.dosTime);
  Put16(header, entry.dosDate);
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, static_cast<uint16_t>(entry.name.size()));
  Put16(header, static_cast<uint16_t>(kLocalExtraSize));
  header += entry.name;
  Put16(header, kExtendedTimestampId);
  Put16(header, static_cast<uint16_t>(kLocalExtraSize - 4));
  header.push_back(static_cast<char>(kTimestampFlags));
  Put32(header, entry.modTime);
  Put32(header, HeldUnixTime(times.accessed));
  Put32(header, HeldUnixTime(times.created));

  bool ok = Write(header.data(), header.size()) && CopyData(source, entry);
  ::close(source);
  if (ok) {
    std::string sizes;
    Put32(sizes, entry.crc);
    Put32(sizes, entry.packedSize);
    Put32(sizes, entry.size);
    // pwrite writes at the given offset without moving the file position, so the next entry still
    // follows this entry's data.
    ok = ::pwrite(fd_, sizes.data(), sizes.size(), static_cast<off_t>(entry.offset + kCrcOffsetInLocalHeader)) ==
         static_cast<ssize_t>(sizes.size());
  }
  if (!ok) {
    Abandon();
    return false;
  }
  entries_.push_back(std::move(entry));
  return true;
}

bool CZipWriter::Close() {
  if (fd_ < 0) return false;
  const uint64_t directoryOffset = offset_;
  std::string directory;
  for (const Entry& e : entries_) {
    Put32(directory, kCentralHeaderSignature);
    Put16(directory, kVersionMadeBy);
    Put16(directory, kVersionNeeded);
    Put16(directory, e.flags);
    Put16(directory, e.method);
    Put16(directory, e.dosTime);
    Put16(directory, e.dosDate);
    Put32(directory, e.crc);
    Put32(directory, e.packedSize);
    Put32(directory, e.size);
    Put16(directory, static_cast<uint16_t>(e.name.size()));
    Put16(directory, static_cast<uint16_t>(kCentralExtraSize));
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // first disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, kAttributeArchive);
    Put32(directory, e.offset);
    directory += e.name;
    Put16(directory, kExtendedTimestampId);
    Put16(directory, static_cast<uint16_t>(kCentralExtraSize - 4));
    directory.push_back(static_cast<char>(kTimestampFlags));
    Put32(directory, e.modTime);
  }
  bool ok = Write(directory.data(), directory.size());
  std::string end;
  Put32(end, kEndOfDirectorySignature);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<uint16_t>(entries_.size()));
  Put16(end, static_cast<uint16_t>(entries_.size()));
  Put32(end, static_cast<uint32_t>(directory.size()));
  Put32(end, static_cast<uint32_t>(directoryOffset));
  Put16(end, 0);
  // The end record is skipped when the directory write failed or the directory starts beyond 32
  // bits.
  ok = ok && directoryOffset <= kMax32 && Write(end.data(), end.size());
  // The descriptor is closed even after a failed write, and a failing close also makes the result
  // false.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  entries_.clear();
  return ok;
}
