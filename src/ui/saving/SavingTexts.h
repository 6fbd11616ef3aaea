// The texts and clocks of the saving dialogs: the size text, the progress
// bar's scale, the elapsed and remaining times, and the table texts that
// carry printf-style fields.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "ui/widgets/TimeText.h"

// "%.2f GB", "%.2f MB", "%.2f KB" from 2^30, 2^20 and 1024 bytes on, else
// "N Byte".
QString SavingSizeText(uint64_t bytes);

// The bar runs over whole bytes below 1 GiB and over whole MiB from there
// on, so that it fits in an int; 0 bytes gives a bar of 0 ... 1.
int SavingProgressRange(uint64_t totalBytes);
int SavingProgressPosition(uint64_t savedBytes, uint64_t totalBytes);

// The saving dialog's estimate: "Calculating..." for the first five seconds
// and while nothing is saved, then the time the rest takes at the rate so far.
QString SavingEstimateText(uint64_t totalBytes, uint64_t savedBytes, int64_t elapsedMs);

// The one-file dialog's: "Calculating..." for the first half second.
QString OneFileEstimateText(uint64_t totalBytes, uint64_t savedBytes, int64_t elapsedMs);

// Text id with its %d and %s fields filled in order by args.
QString FillText(int id, const QStringList& args);
