/*
 * Maps file type codes to metadata families. KindOfType says which kind of name NameFromMetadata
 * builds, and ReadCarvedMetadata hands the bytes to that family's reader. Both switches list the
 * same types, so a type added to one also needs adding to the other before its name can come from
 * metadata.
 */
#include "raw/meta/ReadCarvedMetadata.h"

#include "fs/FileTypeCode.h"
#include "raw/meta/AudioTagReader.h"
#include "raw/meta/ExifReader.h"
#include "raw/meta/IsoMediaReader.h"
#include "raw/meta/PdfInfoReader.h"
#include "raw/meta/ZipDocumentReader.h"

namespace qm::raw {

MetadataKind KindOfType(int32_t fileType) {
  switch (fileType) {
    case FILE_TYPE_JPG:
    case FILE_TYPE_TIF:
    case FILE_TYPE_CR2:
    case FILE_TYPE_DNG:
    case FILE_TYPE_ARW:
    case FILE_TYPE_SR2:
    case FILE_TYPE_NEF:
    case FILE_TYPE_PEF:
    case FILE_TYPE_HEIC:
    case FILE_TYPE_HEIF:
    case FILE_TYPE_AVIF:
    case FILE_TYPE_MP4:
    case FILE_TYPE_MOV:
    case FILE_TYPE_3GP:
      return MetadataKind::kPhotoOrClip;
    case FILE_TYPE_DOCX:
    case FILE_TYPE_XLSX:
    case FILE_TYPE_PPTX:
    case FILE_TYPE_ODT:
    case FILE_TYPE_PDF:
      return MetadataKind::kDocument;
    case FILE_TYPE_MP3:
    case FILE_TYPE_OGG:
      return MetadataKind::kSong;
    default:
      return MetadataKind::kNone;
  }
}

bool ReadCarvedMetadata(int32_t fileType, CarvedBytes& bytes, CarvedMetadata* out) {
  switch (fileType) {
    case FILE_TYPE_JPG: return ReadJpegMetadata(bytes, out);
    case FILE_TYPE_TIF:
    case FILE_TYPE_CR2:
    case FILE_TYPE_DNG:
    case FILE_TYPE_ARW:
    case FILE_TYPE_SR2:
    case FILE_TYPE_NEF:
    // These TIFF-structured formats are read from the head bytes alone.
    case FILE_TYPE_PEF: return ReadTiffMetadata(bytes.Head(), out);
    case FILE_TYPE_HEIC:
    case FILE_TYPE_HEIF:
    case FILE_TYPE_AVIF:
    case FILE_TYPE_MP4:
    case FILE_TYPE_MOV:
    // HEIF-family pictures and ISO clips share one box reader.
    case FILE_TYPE_3GP: return ReadIsoMediaMetadata(bytes, out);
    case FILE_TYPE_DOCX:
    case FILE_TYPE_XLSX:
    case FILE_TYPE_PPTX:
    case FILE_TYPE_ODT: return ReadZipDocumentMetadata(bytes, out);
    case FILE_TYPE_PDF: return ReadPdfMetadata(bytes, out);
    case FILE_TYPE_MP3: return ReadId3Metadata(bytes, out);
    case FILE_TYPE_OGG: return ReadVorbisCommentMetadata(bytes, out);
    // A type with no reader gives false and leaves out untouched.
    default: return false;
  }
}

}  // namespace qm::raw
