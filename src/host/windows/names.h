// The Windows back end's names: the program's bytes (code page 437) as the
// UTF-16 the wide file functions take, and back, the full path each DOS
// name becomes, and the kind a listing gives an entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_name.h"
#include "host/names.h"

// Bytes 00h-7Fh are themselves; 80h-FFh the code page 437 characters.
std::wstring WideFromDosBytes(std::string_view bytes);

// The inverse; a character code page 437 does not have becomes "?".
std::string DosBytesFromWide(std::wstring_view wide);

// The full path of a DOS name, as Windows resolves it, in the long form
// ("\\?\C:\..." or "\\?\UNC\server\share\..."), which has no length
// limit. A drive X: is the drive itself, or the directory in DOS_DRIVE_X; a
// name starting with a separator starts at the root of the current drive;
// any other at the current directory.
std::wstring WindowsPathOf(const DosName& name);

// The long form of a full path ("C:\..." or "\\server\share\..."); anything
// else (already long, a device) is kept as it is.
std::wstring LongPathForm(const std::wstring& fullPath);

// The kind of an entry with these attributes: hidden and system files are
// Other, so that a deletion passes them over as on DOS; a symbolic link or
// junction is a link whatever it points at.
HostEntryKind EntryKindOf(std::uint32_t attributes);
