/*
 * Turns a scan into the bytes of a scan file and back, and moves those bytes to and from disk.
 * MakeScanFileBytes encodes the scan, deflates it when zlib succeeds, writes the 32-byte header
 * before it and appends a SHA-256 over header and stored payload. ParseScanFileBytes checks in the
 * opposite order: magic, header fields, version, limits, exact length, checksum, and only then
 * inflates and decodes. SaveScanFile writes through a fresh temporary file, syncs it, renames it
 * into place and syncs the folder. LoadScanFile reads at most one byte more than the largest valid
 * file and turns every status into a sentence.
 */
#include "scan/ScanFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/TextIds.h"
#include "app/WideText.h"
#include "scan/ScanDecoder.h"
#include "scan/ScanEncoder.h"
#include "scan/ScanFileFormat.h"
#include "scan/SessionText.h"
#include "scan/Sha256.h"
#include "scan/TargetOwner.h"

namespace qm {

namespace {

// Writes the low `bytes` bytes of value least significant first: 0x0102 in 4 bytes becomes 02 01
// 00 00. The caller must have sized out to cover offset + bytes.
void PutLe(std::vector<uint8_t>& out, size_t offset, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  // compressBound is zlib's worst case, so one compress2 call always has room; the vector shrinks
  // to the real size afterwards.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  out->resize(size);
  // On failure the caller stores the payload uncompressed, with the flag cleared.
  if (compress2(out->data(), &size, in.data(), static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) != Z_OK) return false;
  out->resize(size);
  return true;
}

// Inflates into at most expected bytes; the output grows only as data
// actually comes out, so a lying size in the header costs nothing.
bool Inflate(ByteSpan in, uint64_t expected, std::vector<uint8_t>* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  constexpr size_t kStep = 256 * 1024;
  int result = Z_OK;
  // Output grows in steps of at most 256 KiB, so the memory used follows the data actually
  // produced.
  while (result == Z_OK) {
    const size_t have = out->size();
    // Once the expected size is out, one more byte is asked for with Z_FINISH: if inflate fills
    // it, the stream held more than declared and is refused; otherwise the result should now be
    // Z_STREAM_END.
    if (have >= expected) {
      // Anything beyond the expected size is too much.
      uint8_t probe;
      z.next_out = &probe;
      z.avail_out = 1;
      result = inflate(&z, Z_FINISH);
      if (z.avail_out == 0) result = Z_DATA_ERROR;
      break;
    }
    // An expected size of 300 KiB is read in steps of 256 KiB and then 44 KiB.
    const size_t step = static_cast<size_t>(std::min<uint64_t>(kStep, expected - have));
    out->resize(have + step);
    z.next_out = out->data() + have;
    z.avail_out = static_cast<uInt>(step);
    result = inflate(&z, Z_NO_FLUSH);
    // Shrinks back to the bytes inflate really wrote.
    out->resize(have + step - z.avail_out);
    // No progress with all input used means the stream was cut short; breaking leaves the result
    // short of Z_STREAM_END, so the call fails.
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // Success needs both a clean end of stream and exactly the declared size.
  return result == Z_STREAM_END && out->size() == expected;
}

std::wstring Wide(const std::string& s) { return Utf8ToWide(s); }

}  // namespace

std::vector<uint8_t> MakeScanFileBytes(const ScanFacts& facts, const CFileSystemNode* root) {
  const std::vector<uint8_t> payload = EncodeScan(facts, root);
  std::vector<uint8_t> stored;
  uint32_t flags = kScanFileDeflated;
  if (!Deflate(payload, &stored)) {
    stored = payload;
    flags = 0;
  }
  std::vector<uint8_t> out(kScanFileHeaderSize, 0);
  std::memcpy(out.data(), kScanFileMagic, sizeof kScanFileMagic);
  // Magic fills bytes 0 to 7, then version, flags, stored size and payload size fill the rest of
  // the 32-byte header.
  PutLe(out, kHeaderVersion, kScanFileVersion, 4);
  PutLe(out, kHeaderFlags, flags, 4);
  PutLe(out, kHeaderStoredSize, stored.size(), 8);
  PutLe(out, kHeaderPayloadSize, payload.size(), 8);
  out.insert(out.end(), stored.begin(), stored.end());
  // The checksum covers the header and the stored bytes as written, so it is checked before
  // anything is inflated.
  const Sha256Digest sum = Sha256::Of(out.data(), out.size());
  out.insert(out.end(), sum.begin(), sum.end());
  return out;
}

ScanFileStatus ParseScanFileBytes(ByteSpan bytes, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root,
                                  uint32_t* version) {
  // A file of a different kind is refused before any of its header is trusted.
  if (!bytes.Equals(0, kScanFileMagic, sizeof kScanFileMagic)) return ScanFileStatus::kNotAScanFile;
  uint32_t fileVersion = 0, flags = 0;
  uint64_t storedSize = 0, payloadSize = 0;
  if (!bytes.Le32(kHeaderVersion, &fileVersion) || !bytes.Le32(kHeaderFlags, &flags) ||
      !bytes.Le64(kHeaderStoredSize, &storedSize) || !bytes.Le64(kHeaderPayloadSize, &payloadSize)) {
    return ScanFileStatus::kIncomplete;
  }
  // The version is handed out even when the file is then refused, so the message can name it.
  if (version) *version = fileVersion;
  // Tested before the other header rules, so a newer file with flags unknown here is reported as
  // newer rather than damaged.
  if (fileVersion > kScanFileVersion) return ScanFileStatus::kNewerVersion;
  // Version 0, unknown flags or sizes over 1 GiB cannot come from a valid writer and are reported
  // as damaged.
  if (fileVersion == 0 || (flags & ~kScanFileDeflated) != 0 || storedSize > kMaxPayloadSize ||
      payloadSize > kMaxPayloadSize) {
    return ScanFileStatus::kChecksumMismatch;
  }
  // A stored size of 1000 bytes means a file of exactly 32 + 1000 + 32 = 1064 bytes.
  const uint64_t expected = kScanFileHeaderSize + storedSize + kScanFileChecksumSize;
  // Shorter than that is a file cut short; longer is treated as damage.
  if (bytes.size() < expected) return ScanFileStatus::kIncomplete;
  if (bytes.size() > expected) return ScanFileStatus::kChecksumMismatch;
  const size_t summed = static_cast<size_t>(kScanFileHeaderSize + storedSize);
  const Sha256Digest sum = Sha256::Of(bytes.data(), summed);
  if (!bytes.Equals(summed, sum.data(), sum.size())) return ScanFileStatus::kChecksumMismatch;

  const ByteSpan stored = bytes.Slice(kScanFileHeaderSize, static_cast<size_t>(storedSize));
  std::vector<uint8_t> inflated;
  ByteSpan payload = stored;
  if (flags & kScanFileDeflated) {
    if (!Inflate(stored, payloadSize, &inflated)) return ScanFileStatus::kBadContents;
    payload = ByteSpan(inflated.data(), inflated.size());
  } else if (storedSize != payloadSize) {
    return ScanFileStatus::kBadContents;
  }
  if (!DecodeScan(payload, facts, root)) return ScanFileStatus::kBadContents;
  return ScanFileStatus::kOk;
}

bool SaveScanFile(const std::string& path, const ScanFacts& facts, const CFileSystemNode* root, std::wstring* error) {
  const std::vector<uint8_t> bytes = MakeScanFileBytes(facts, root);
  auto fail = [&](int err) {
    *error = SessionText(qm::text::kTheScanCannotBeSaved, {Wide(path), Wide(std::strerror(err))});
    return false;
  };
  // A temporary name beside the target, so the rename stays on one file
  // system.
  std::string temporary;
  int fd = -1;
  // Up to 100 names of the form path.pid.N.tmp are tried; O_EXCL refuses a name that already
  // exists, so a leftover file is never written over, and any error other than EEXIST stops at
  // once.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(errno);
  }
  // All 100 names taken is reported as EEXIST.
  if (fd < 0) return fail(EEXIST);
  GiveToInvokingUser(fd);
  size_t written = 0;
  // Handles partial writes and EINTR; a write that returns 0 is reported as ENOSPC, and on any
  // failure the temporary file is removed.
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(temporary.c_str());
      return fail(err);
    }
    written += static_cast<size_t>(n);
  }
  // The data reaches the disk before the rename, so the chosen name never points at bytes that are
  // still cached.
  if (fsync(fd) != 0 || close(fd) != 0) {
    const int err = errno;
    unlink(temporary.c_str());
    return fail(err);
  }
  // POSIX rename replaces an existing file at path in one step, and the temporary name sits in the
  // same folder, so both are on one file system.
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temporary.c_str());
    return fail(err);
  }
  // The rename itself reaches the disk with its folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure to open or sync the folder is not reported; the save still counts as done.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool LoadScanFile(const std::string& path, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root,
                  std::wstring* error, ScanFileStatus* status) {
  // *status is set on every path when given; *error only on failure.
  auto finish = [&](ScanFileStatus s, std::wstring text) {
    if (status) *status = s;
    if (s != ScanFileStatus::kOk) *error = std::move(text);
    return s == ScanFileStatus::kOk;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Only regular files are read: a folder gives EISDIR, a device or pipe EINVAL.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = fd < 0 ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (fd >= 0) close(fd);
    return finish(ScanFileStatus::kCannotRead,
                  SessionText(qm::text::kCannotBeRead, {Wide(path), Wide(std::strerror(err))}));
  }
  // A file far larger than any scan is not read whole.
  const uint64_t limit = kScanFileHeaderSize + kMaxPayloadSize + kScanFileChecksumSize + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit)));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      return finish(ScanFileStatus::kCannotRead,
                    SessionText(qm::text::kCannotBeRead, {Wide(path), Wide(std::strerror(err))}));
    }
    // Stops at end of file: a file that shrank after fstat is parsed as far as it got, and a
    // cut-short header or body reads as incomplete.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  uint32_t version = 0;
  const ScanFileStatus s = ParseScanFileBytes(ByteSpan(bytes.data(), bytes.size()), facts, root, &version);
  switch (s) {
    case ScanFileStatus::kOk: return finish(s, {});
    case ScanFileStatus::kNotAScanFile: return finish(s, SessionText(qm::text::kIsNotAQuillmarkScan, {Wide(path)}));
    case ScanFileStatus::kNewerVersion:
      return finish(s, SessionText(qm::text::kWasSavedByANewer,
                                   {Wide(path), std::to_wstring(version), std::to_wstring(kScanFileVersion)}));
    case ScanFileStatus::kIncomplete: return finish(s, SessionText(qm::text::kIsIncompleteItWasNot, {Wide(path)}));
    case ScanFileStatus::kChecksumMismatch:
      return finish(s, SessionText(qm::text::kIsDamagedItsChecksumDoes, {Wide(path)}));
    // Covers kBadContents; kCannotRead never comes from parsing.
    default: return finish(s, SessionText(qm::text::kIsDamagedItsContentsCannot, {Wide(path)}));
  }
}

}  // namespace qm
