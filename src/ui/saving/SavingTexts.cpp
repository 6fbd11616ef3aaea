/*
 * Turns byte counts and elapsed milliseconds into what the saving dialogs show: sizes, a progress
 * bar scale that fits an int, remaining-time estimates and filled-in texts. Both estimate
 * functions use SecondsLeft, which projects the rate so far onto the bytes still to go.
 */
#include "ui/saving/SavingTexts.h"

#include <algorithm>

#include "app/TextIds.h"
#include "ui/widgets/SizeText.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMiB = 1ull << 20;
constexpr int64_t kEstimateAfterMs = 5000;
constexpr int64_t kOneFileEstimateAfterMs = 500;

// Seconds the rest takes at the rate so far, plus one. The product of
// bytes and milliseconds can pass 64 bits on big cards.
int64_t SecondsLeft(uint64_t total, uint64_t saved, int64_t elapsedMs) {
  // Saved bytes beyond the total count as nothing left, so the estimate drops to one second
  // instead of wrapping.
  const uint64_t rest = saved < total ? total - saved : 0;
  const unsigned __int128 product = static_cast<unsigned __int128>(rest) * static_cast<uint64_t>(elapsedMs);
  // Callers pass only a nonzero saved. Example: total 300, saved 100 and 4000 ms give
  // 200*4000/100/1000 = 8, so 9 seconds.
  return static_cast<int64_t>(product / saved / 1000) + 1;
}

}  // namespace

QString SavingSizeText(uint64_t bytes) { return SizeText(bytes); }

int SavingProgressRange(uint64_t totalBytes) {
  if (totalBytes == 0) return 1;
  // From 1 GiB on, the range is in MiB: 3 GiB gives 3072.
  return static_cast<int>(totalBytes < kGiB ? totalBytes : totalBytes / kMiB);
}

int SavingProgressPosition(uint64_t savedBytes, uint64_t totalBytes) {
  if (totalBytes == 0) return 1;
  // Clamped so the position never passes the range.
  const uint64_t shown = std::min(savedBytes, totalBytes);
  return static_cast<int>(totalBytes < kGiB ? shown : shown / kMiB);
}

QString SavingEstimateText(uint64_t totalBytes, uint64_t savedBytes, int64_t elapsedMs) {
  if (elapsedMs < kEstimateAfterMs || savedBytes == 0) return UiText(qm::text::kCalculating318);
  return HmsText(SecondsLeft(totalBytes, savedBytes, elapsedMs) * 1000);
}

QString OneFileEstimateText(uint64_t totalBytes, uint64_t savedBytes, int64_t elapsedMs) {
  if (elapsedMs < kOneFileEstimateAfterMs) return UiText(qm::text::kCalculating318);
  // When nothing is saved after the half second, SecondsLeft is skipped and a zero time is shown.
  return HmsText(savedBytes ? SecondsLeft(totalBytes, savedBytes, elapsedMs) * 1000 : 0);
}

QString FillText(int id, const QStringList& args) {
  const QString text = UiText(id);
  QString out;
  int next = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('%') && i + 1 < text.size() &&
        (text[i + 1] == QLatin1Char('d') || text[i + 1] == QLatin1Char('s'))) {
      // A field with no argument left is dropped, and extra arguments are ignored. Example: "%s of
      // %d" with {"a","b"} gives "a of b".
      if (next < args.size()) out += args[next++];
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}
