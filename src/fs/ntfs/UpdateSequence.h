// The update sequence of multi-sector NTFS structures (FILE, INDX, RSTR,
// RCRD): the last two bytes of every sector hold the update-sequence
// number on disk; the real bytes are kept in the array after the header.
#pragma once

#include <cstddef>
#include <cstdint>

// Puts the saved words back. False, with nothing changed, when the array
// does not fit, when a covered sector lies outside the buffer, or when a
// sector's last two bytes differ from the update-sequence number.
bool ApplyFixups(uint8_t* bytes, size_t length);

// The reverse of ApplyFixups: saves each sector's last two bytes into the
// array and writes the update-sequence number there.
bool UndoFixups(uint8_t* bytes, size_t length);

// Whether every covered sector ends with the update-sequence number.
bool FixupsMatch(const uint8_t* bytes, size_t length);
