/*
 * Gathers what can be told of a found file into a FileNotes value: its record's state bits, the
 * bytes on sectors the scan could not read, and any carved name. The other functions turn that
 * value into coloured badges or tooltip lines without touching the tree again.
 */
#include "ui/browser/FileNotes.h"

#include <QLocale>
#include <QStringList>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "raw/RAWFileProperties.h"
#include "scan/UnreadableBytes.h"
#include "storage/SectorRanges.h"
#include "ui/widgets/UiText.h"

namespace {

const QColor kDamaged{0xC6, 0x28, 0x28};
const QColor kReassembled{0x1E, 0x64, 0xB4};

QString Kilobytes(uint64_t bytes) {
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  // Rounds up to whole kilobytes with the locale's group separator forced on: 1 byte gives 1, 1024
  // gives 1, and 1025 gives 2.
  return locale.toString(static_cast<qulonglong>((bytes + 1023) / 1024));
}

}  // namespace

FileNotes NotesOf(const CFileNode* node, const SectorRanges* unreadable) {
  FileNotes notes;
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record) return notes;
  const uint16_t state = record->GetState();
  notes.restoredName = state & STATE_NAME_RESTORED;
  notes.reassembled = state & STATE_REASSEMBLED;
  notes.size = record->GetSize();
  // Unreadable bytes are counted only for non-directories, and only when the unreadable sectors
  // were given.
  if (unreadable && !record->IsDirectory()) notes.unreadableBytes = qm::UnreadableBytes(node, *unreadable);
  // Any unreadable byte marks the file damaged even when its state bit is clear.
  notes.damaged = (state & STATE_DAMAGED) || notes.unreadableBytes > 0;
  // Only raw-carving records can carry a carved name.
  if (const auto* carved = dynamic_cast<const CRAWFileProperties*>(record)) {
    notes.carvedName = QString::fromStdWString(carved->GetCarvedName());
  }
  return notes;
}

std::vector<CellBadge> NoteBadges(const FileNotes& notes) {
  std::vector<CellBadge> badges;
  if (notes.damaged) badges.push_back({UiText(qm::text::kDamaged), kDamaged});
  if (notes.reassembled) badges.push_back({UiText(qm::text::kReassembled), kReassembled});
  return badges;
}

QString UnreadableText(uint64_t unreadableBytes, uint64_t size) {
  return UiText(qm::text::kOfKBUnreadableSavedAs).arg(Kilobytes(unreadableBytes), Kilobytes(size));
}

QString NotesToolTip(const FileNotes& notes) {
  QStringList lines;
  if (notes.restoredName) lines << UiText(qm::text::kRestoredNamePartOfThis);
  // The measured unreadable amount replaces the general incomplete-file line, so a damaged file
  // gets one of the two lines, never both.
  if (notes.unreadableBytes > 0) {
    lines << UnreadableText(notes.unreadableBytes, notes.size);
  } else if (notes.damaged) {
    lines << UiText(qm::text::kKnownToBeIncompletePart);
  }
  if (notes.reassembled) lines << UiText(qm::text::kPutTogetherFromFragmentsFound);
  if (!notes.carvedName.isEmpty()) lines << UiText(qm::text::kCarvedAsNamedFromWhat).arg(notes.carvedName);
  return lines.join(QLatin1Char('\n'));
}
