// Fuzz target: the record accessors. The first 4096 bytes of the input are
// a record of FAREA.DAT (a shorter input is a file that ends early); the
// bytes after them are a script of setter calls. The record is read through
// the store and every getter is checked against a plain reading of the
// bytes; after each setter the whole buffer must equal a model in which only
// that field's bytes changed, as the store rule says; at the end the buffer
// is written and read back as record 2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/run_state.h"
#include "dos/console.h"
#include "dos/error_stop.h"
#include "filearea/file_area_record.h"
#include "filearea/file_area_store.h"
#include "fuzz_scratch.h"
#include "support/screen_model.h"

namespace {

using Bytes = std::array<std::uint8_t, RecordLength>;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

int databaseFd = -1;

// FAREA.DAT holding exactly these bytes.
void WriteDatabase(const std::uint8_t* data, std::size_t size) {
    Check(::ftruncate(databaseFd, 0) == 0, "FAREA.DAT can be cut");
    if (size > 0) Check(::pwrite(databaseFd, data, size, 0) == static_cast<ssize_t>(size), "FAREA.DAT can be written");
}

// The read rule written plainly: trailing spaces and NULs off, then leading
// spaces.
std::string PlainText(const Bytes& bytes, FieldSpan field) {
    std::size_t end = field.End();
    while (end > field.offset && (bytes[end - 1] == ' ' || bytes[end - 1] == 0)) --end;
    std::size_t begin = field.offset;
    while (begin < end && bytes[begin] == ' ') ++begin;
    return std::string(reinterpret_cast<const char*>(bytes.data()) + begin, end - begin);
}

std::int16_t PlainInt16(const Bytes& bytes, FieldSpan field) {
    return static_cast<std::int16_t>(bytes[field.offset] | (bytes[field.offset + 1] << 8));
}

// The store rule written plainly: at most width - 1 bytes, a NUL, spaces.
void PlainStore(Bytes& bytes, FieldSpan field, const std::string& text) {
    const std::size_t length = std::min(text.size(), field.width - 1);
    std::memcpy(bytes.data() + field.offset, text.data(), length);
    bytes[field.offset + length] = 0;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(field.offset + length + 1),
              bytes.begin() + static_cast<std::ptrdiff_t>(field.End()), ' ');
}

void PlainStoreInt16(Bytes& bytes, FieldSpan field, std::int16_t value) {
    bytes[field.offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[field.offset + 1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 0xFF);
}

constexpr FieldSpan TextFields[] = {Text1Field, Text2Field, Text3Field, Text4Field, Text5Field};
Text (*const TextGetters[])() = {GetText1, GetText2, GetText3, GetText4, GetText5};
void (*const TextSetters[])(Text&) = {SetText1, SetText2, SetText3, SetText4, SetText5};
std::int16_t (*const FlagGetters[])() = {GetFlag0, GetFlag1, GetFlag2, GetFlag3, GetFlag4};
void (*const FlagSetters[])(std::int16_t) = {SetFlag0, SetFlag1, SetFlag2, SetFlag3, SetFlag4};

// Every getter of the store and of the record layout against the model.
void CheckGetters(const Bytes& model) {
    Check(RecordBuffer().bytes == model, "the buffer is the model");
    FileAreaRecord record;
    record.bytes = model;
    Check(GetShortText() == PlainText(model, ShortTextField), "GetShortText");
    for (int i = 0; i < 5; ++i) Check(TextGetters[i]() == PlainText(model, TextFields[i]), "GetText1 to 5");
    for (int i = -1; i <= 11; ++i) {
        const bool valid = i >= 1 && i <= 10;
        Check(GetTextList(i) == (valid ? PlainText(model, TextListElement(static_cast<std::size_t>(i))) : ""), "GetTextList");
    }
    Check(ReadTextField(record, LongTextField) == PlainText(model, LongTextField), "LongText");
    Check(GetNumber1() == PlainInt16(model, Number1Field), "GetNumber1");
    Check(GetNumber2() == PlainInt16(model, Number2Field), "GetNumber2");
    Check(GetOnOff() == PlainInt16(model, OnOffField), "GetOnOff");
    Check(GetCdNumber() == PlainInt16(model, CdNumberField), "GetCdNumber");
    for (int k = 0; k < 5; ++k) Check(FlagGetters[k]() == ((model[FlagByteField.offset] >> k) & 1), "GetFlag0 to 4");
    for (int k : {-1, 5, 8}) Check(!ReadFlag(record, k), "no flag outside 0 to 4");
}

// Reads the script bytes after the record.
struct Script {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool More() const { return at < size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::int16_t Int16() {
        const std::uint8_t low = Byte();
        return static_cast<std::int16_t>(low | (Byte() << 8));
    }
    std::string Text() {
        const std::size_t length = std::min<std::size_t>(Byte(), size - at);
        std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return text;
    }
};

// One setter call from the script, and the same change made to the model.
void RunStep(Script& script, Bytes& model) {
    const std::uint8_t op = script.Byte() % 11;
    if (op == 0 || (op >= 1 && op <= 5)) {
        std::string text = script.Text();
        const std::size_t limit = op == 0 ? 40 : 80;
        const std::string kept = text.substr(0, limit);
        Text caller = text;
        if (op == 0) {
            SetShortText(caller);
            PlainStore(model, ShortTextField, kept);
        } else {
            TextSetters[op - 1](caller);
            PlainStore(model, TextFields[op - 1], kept);
        }
        Check(caller == kept, "the caller's text is cut to the field's limit");
    } else if (op == 6) {
        const int index = static_cast<std::int8_t>(script.Byte());
        Text caller = script.Text();
        const std::string kept = caller.substr(0, 80);
        SetTextList(index, caller);
        Check(caller == kept, "SetTextList cuts the caller's text whatever the index");
        if (index >= 1 && index <= 10) PlainStore(model, TextListElement(static_cast<std::size_t>(index)), kept);
    } else if (op >= 7 && op <= 9) {
        const std::int16_t value = script.Int16();
        const FieldSpan fields[] = {Number1Field, Number2Field, CdNumberField};
        void (*const setters[])(std::int16_t) = {SetNumber1, SetNumber2, SetCdNumber};
        setters[op - 7](value);
        PlainStoreInt16(model, fields[op - 7], value);
    } else {
        const std::uint8_t which = script.Byte();
        const std::int16_t value = static_cast<std::int16_t>(static_cast<std::int8_t>(script.Byte()));
        if (which & 0x80) {
            SetOnOff(value);
            if (value == 0 || value == 1) PlainStoreInt16(model, OnOffField, value);
        } else {
            const int k = which % 5;
            FlagSetters[k](value);
            if (value == 0) model[FlagByteField.offset] &= static_cast<std::uint8_t>(~(1u << k));
            if (value == 1) model[FlagByteField.offset] |= static_cast<std::uint8_t>(1u << k);
        }
    }
}

ScreenModel screen{80, 25};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterScratchDirectory();
    ::mkdir("MWORK", 0755);
    databaseFd = ::open("MWORK/FAREA.DAT", O_RDWR | O_CREAT, 0644);
    Check(databaseFd >= 0, "FAREA.DAT can be made");
    SetConsoleBackEnd(&screen);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t recordBytes = std::min(size, RecordLength);
    WriteDatabase(data, recordBytes);
    RunState state;   // the store and its handle, as at a run's start
    SetStoreBaseDir(".");

    Bytes model{};
    std::copy_n(data, recordBytes, model.begin());
    try {
        OpenReadAndClose(1);
        CheckGetters(model);

        Script script{data + recordBytes, size - recordBytes};
        while (script.More()) {
            RunStep(script, model);
            Check(RecordBuffer().bytes == model, "a setter changes its own field only, by the store rule");
        }

        // The buffer goes out whole and comes back whole.
        OpenStore();
        WriteRecord(2);
        Check(RecordCount() == 2, "writing record 2 makes two records");
        ReadRecord(3);
        Check(RecordBuffer().bytes == Bytes{}, "a record past the end reads as zeros");
        ReadRecord(2);
        CloseStore();
        Check(RecordBuffer().bytes == model, "record 2 reads back as written");
        Bytes second{};
        Check(::pread(databaseFd, second.data(), RecordLength, RecordLength) == static_cast<ssize_t>(RecordLength) &&
                  second == model,
              "record 2 on disk is the buffer");

        // The blank record: empty texts, every number, flag and byte 0.
        FileAreaRecord blank;
        MakeBlankRecord(blank);
        for (FieldSpan field : {ShortTextField, Text1Field, LongTextField, TextListElement(10)})
            Check(ReadTextField(blank, field).empty(), "a blank record's texts are empty");
        Check(std::all_of(blank.bytes.begin() + static_cast<std::ptrdiff_t>(Number1Field.offset),
                          blank.bytes.begin() + static_cast<std::ptrdiff_t>(CdNumberField.End()),
                          [](std::uint8_t b) { return b == 0; }),
              "a blank record's numbers, flags and bytes are 0");
    } catch (const RunEnded& end) {
        std::fprintf(stderr, "the store stopped with error %d\n", end.errorNumber);
        std::abort();
    }
    return 0;
}
