/*
 * Turns the shared byte-count text into a QString.
 */
#include "ui/widgets/SizeText.h"

#include "app/ByteCountText.h"

QString SizeText(uint64_t bytes) { return QString::fromStdString(ByteCountText(bytes)); }
