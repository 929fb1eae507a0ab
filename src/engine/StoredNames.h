#pragma once

#include "platform/drives/FileSystemType.h"

#include <string>
#include <string_view>

/// The names a drive cannot store and the look-alike names they are stored under, one table for
/// every path component:
///
/// | in the source | stored as |
/// |---|---|
/// | `"` `*` `:` `<` `>` `?` `\` `|` | their full-width forms U+FF02 U+FF0A U+FF1A U+FF1C U+FF1E U+FF1F U+FF3C U+FF5C |
/// | a control character U+0001 to U+001F | its control picture, U+2401 to U+241F |
/// | each dot ending the name | U+FF0E |
/// | each space ending the name | U+2420 |
/// | CON, PRN, AUX, NUL, COM1-9, LPT1-9 (any case, any extension; FAT only) | U+FF3F after the stem |
///
/// FAT and exFAT refuse all of them; NTFS stores them, but Windows cannot open them, so they are
/// stored the same way there, except the reserved names.
namespace vellora::StoredNames {

/// Whether names on a file system of this family are stored under look-alikes when they must be.
bool mapsNames(FileSystemFamily family);

/// The name `name` is stored under; itself when the file system can hold it as it is.
std::string storedName(std::string_view name, FileSystemFamily family);

/// Whether `stored` is what a drive that maps names stores the one path component `source` as.
bool couldHaveStored(std::string_view source, std::string_view stored);

/// The component whose look-alike form `stored` is, read back through the same table; itself
/// when it holds no look-alike the table could have written.
std::string sourceName(std::string_view stored);

} // namespace vellora::StoredNames
