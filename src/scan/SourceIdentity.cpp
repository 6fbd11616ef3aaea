/*
 * Reads and compares device fingerprints: ReadFingerprint picks the sample ranges and ReadSample
 * hashes each one, and SourceDifferences rereads the saved ranges on the current device and turns
 * each kind of mismatch into one sentence from the string table. The size check comes first and
 * ends the comparison, since the saved sample positions only fit a device of that size.
 */
#include "scan/SourceIdentity.h"

#include <algorithm>

#include "app/WideText.h"
#include "scan/SessionText.h"
#include "storage/IStorageDev.h"

namespace qm {

namespace {

// String-table ids of the four difference sentences, filled in by SessionText.
constexpr int kTextSizeDiffers = 3520;
constexpr int kTextOtherDevice = 3521;
constexpr int kTextContentsDiffer = 3522;
constexpr int kTextUnreadable = 3523;

// Sectors per read: a sample is hashed in reads of at most this many.
constexpr uint64_t kReadSectors = 128;
constexpr uint64_t kSpreadSamples = 6;

FingerprintSample ReadSample(IStorageDev* device, uint64_t first, uint64_t count) {
  FingerprintSample sample;
  sample.firstSector = first;
  sample.sectorCount = count;
  std::vector<uint8_t> buffer(kReadSectors * kSectorSize);
  Sha256 hash;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min(kReadSectors, count - done);
    // Zeroed before each read, so a failed read hashes as zeros rather than the previous chunk's
    // bytes.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (!device->ReadSectors(buffer.data(), first + done, n)) sample.readable = false;
    hash.Update(buffer.data(), static_cast<size_t>(n * kSectorSize));
    done += n;
  }
  sample.digest = hash.Final();
  return sample;
}

// Sector to MiB offset: sector 4096 is "2 MiB".
std::wstring MibText(uint64_t sector) { return std::to_wstring(sector / kFingerprintSampleSectors) + L" MiB"; }

std::wstring Joined(const std::vector<std::wstring>& parts) {
  std::wstring out;
  for (const std::wstring& p : parts) out += (out.empty() ? L"" : L", ") + p;
  return out;
}

std::wstring HardwareText(const std::string& model, const std::string& serial) {
  return Utf8ToWide(model) + (serial.empty() ? L"" : L" (" + Utf8ToWide(serial) + L")");
}

}  // namespace

std::vector<FingerprintSample> ReadFingerprint(IStorageDev* device) {
  std::vector<FingerprintSample> samples;
  const uint64_t sectors = device ? device->GetSectorCount() : 0;
  if (sectors == 0) return samples;
  if (sectors <= kFingerprintSampleSectors) {
    samples.push_back(ReadSample(device, 0, sectors));
    return samples;
  }
  const uint64_t last = sectors - kFingerprintSampleSectors;
  std::vector<uint64_t> starts{0};
  // Spread samples start on 4 KiB boundaries, as reads of a card prefer.
  for (uint64_t k = 1; k <= kSpreadSamples; ++k) starts.push_back(last / (kSpreadSamples + 1) * k / 8 * 8);
  starts.push_back(last);
  // Starts are ascending, so unique drops repeats; with 2049 sectors every spread start rounds to
  // 0 and the list becomes 0 and 1, whose samples overlap.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (uint64_t s : starts) samples.push_back(ReadSample(device, s, kFingerprintSampleSectors));
  return samples;
}

std::vector<std::wstring> SourceDifferences(const SourceIdentity& saved, IStorageDev* device, const std::string& model,
                                            const std::string& serial) {
  std::vector<std::wstring> differences;
  const uint64_t sectors = device ? device->GetSectorCount() : 0;
  // A size change is reported alone, since the saved sample ranges cannot be compared on a device
  // of another size.
  if (sectors != saved.sectorCount) {
    differences.push_back(
        SessionText(kTextSizeDiffers, {std::to_wstring(saved.sectorCount), std::to_wstring(sectors)}));
    return differences;
  }
  const bool serialsDiffer = !saved.serial.empty() && !serial.empty() && saved.serial != serial;
  const bool modelsDiffer = !saved.model.empty() && !model.empty() && saved.model != model;
  if (serialsDiffer || modelsDiffer) {
    differences.push_back(
        SessionText(kTextOtherDevice, {HardwareText(saved.model, saved.serial), HardwareText(model, serial)}));
  }
  std::vector<std::wstring> changed;
  std::vector<std::wstring> unreadable;
  for (const FingerprintSample& s : saved.fingerprint) {
    // Written so the bounds check cannot overflow; a sample past the end counts as changed.
    if (s.firstSector > sectors || s.sectorCount > sectors - s.firstSector) {
      changed.push_back(MibText(s.firstSector));
      continue;
    }
    const FingerprintSample now = ReadSample(device, s.firstSector, s.sectorCount);
    // Unreadable is reported only for a sample that was readable when saved; otherwise the digests
    // decide.
    if (!now.readable && s.readable) unreadable.push_back(MibText(s.firstSector));
    else if (now.digest != s.digest) changed.push_back(MibText(s.firstSector));
  }
  if (!changed.empty()) differences.push_back(SessionText(kTextContentsDiffer, {Joined(changed)}));
  if (!unreadable.empty()) differences.push_back(SessionText(kTextUnreadable, {Joined(unreadable)}));
  return differences;
}

}  // namespace qm
