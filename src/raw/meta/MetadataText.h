// Text encodings met in file metadata, turned into UTF-8.
#pragma once

#include <string>

#include "storage/ByteSpan.h"

namespace qm::raw {

std::string Latin1ToUtf8(ByteSpan bytes);
// UTF-16 code units; a byte-order mark, where present, overrides bigEndian.
std::string Utf16ToUtf8(ByteSpan bytes, bool bigEndian);
// Character data of XML with its five named entities and numeric
// references replaced.
std::string XmlText(const std::string& text);
// The text of the first element named name (with its prefix: "dc:title")
// in xml; empty when there is none.
std::string XmlElement(const std::string& xml, const std::string& name);

}  // namespace qm::raw
