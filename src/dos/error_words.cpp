// Error numbers in words.
#include "dos/error_words.h"

#include "dos/dos_names.h"
#include "host/error_numbers.h"
#include "host/names.h"

// Maps error numbers to fixed phrases, and builds the advice for one refused name from the host
// layer's answer, with the looked-for path as fallback. The phrases are string literals, so the
// returned views stay valid for the whole run; an unlisted number, 0 included, gets the default
// word.
std::string_view ErrorWords(int errorNumber) {
    switch (errorNumber) {
        case 5: return "service lacks what it needs";
        case 6: return "arithmetic overflow";
        case 7: return "not enough memory";
        case 15: return "string too long";
        case 51: return "unexpected failure";
        case 52: return "bad file number";
        case 53: return "file not found";
        case 57: return "device failure";
        case 61: return "disk full";
        case 62: return "input past end";
        case 64: return "bad file name";
        case 67: return "too many files";
        case 68: return "drive not available";
        case 70: return "write-protected or in use";
        case 72: return "media failure";
        case 74: return "not the same device";
        case 75: return "access denied";
        case 76: return "path not found";
        case 241: return "invalid memory or environment";
        default: return "error";
    }
}

std::string CureWords(int errorNumber, std::string_view dosName) {
    const DosName parts = ParseDosName(dosName);
    // Asked even when the parse was refused; a non-empty answer here wins over the path built
    // below.
    std::string cure = HostCureFor(parts, errorNumber);
    if (cure.empty() && errorNumber == ErrFileNotFound && parts.error == ErrNone) {
        // Where it was looked for, whole: a relative name from the current
        // directory.
        const HostName host = HostNameOf(parts);
        // A name that parsed can still fail its host mapping; the cure then stays empty.
        if (host.error == ErrNone) cure = "there is none at " + HostFullPathForReading(host);
    }
    return cure;
}
