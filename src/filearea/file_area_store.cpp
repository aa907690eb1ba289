// The file-area store: the one handle to FAREA.DAT and the one record
// buffer, the record operations that move whole records between them, and
// the typed accessors of the buffered record. Failures end the run here, so
// that their code positions lie in this module.
#include "filearea/file_area_store.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "dos/error_stop.h"
#include "dos/file_handles.h"
#include "host/error_numbers.h"

namespace {

constexpr std::string_view DatabaseName = "\\MWORK\\FAREA.DAT";
constexpr std::size_t TextLimit = Text1Field.width - 1;   // 80
constexpr std::int64_t SnapshotChunkRecords = 64;          // 256 KiB a read

// The snapshot's read buffer, on a page boundary: the host copies into a
// buffer that is not even cache-line aligned at a fraction of its speed
// (a quarter on some processors).
struct alignas(4096) SnapshotChunk {
    std::uint8_t bytes[static_cast<std::size_t>(SnapshotChunkRecords) * RecordLength];
};

}  // namespace
struct StoreOfRun::State { FileAreaRecord recordBuffer; FileHandle handle = 0; bool open = false; Text baseDir; };
namespace {
StoreOfRun::State& Store();   // the innermost StoreOfRun's; with its making and end at the end of this file
FileAreaRecord& Buffer() { return Store().recordBuffer; }

// The path for the error report in words; plain concatenation, so that
// reporting can never fail on its own.
Text NameForReport() { return Store().baseDir + std::string(DatabaseName); }

std::int64_t RecordPosition(RecordNumber n) {
    return static_cast<std::int64_t>(n - 1) * static_cast<std::int64_t>(RecordLength);
}

void RequireOpen() {
    if (!Store().open) ErrorStop(ErrBadFileNumber, NameForReport());
}

// Opens the file at path with the creation and access fallbacks and returns
// the handle; any failure that remains ends the run.
FileHandle OpenDatabaseFile(const Text& path) {
    OpenOutcome opened = OpenExistingFile(path, FileAccess::ReadWrite);
    if (opened.error == ErrFileNotFound) {
        const int created = CreateEmptyFile(path);
        if (created != 0) ErrorStop(created, path);
        opened = OpenExistingFile(path, FileAccess::ReadWrite);
    }
    if (opened.error != 0) opened = OpenExistingFile(path, FileAccess::Write);
    if (opened.error != 0) opened = OpenExistingFile(path, FileAccess::Read);
    if (opened.error != 0) ErrorStop(opened.error, path);
    return opened.handle;
}

// Reads up to size bytes at position, looping over short reads; returns the
// count, which is less than size only at the end of the file.
std::size_t ReadFullyAt(std::int64_t position, std::uint8_t* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ReadOutcome read = ReadHandleAt(Store().handle, position + static_cast<std::int64_t>(got),
                                              buffer + got, size - got);
        if (read.error != 0) ErrorStop(read.error, NameForReport());
        if (read.count == 0) break;
        got += read.count;
    }
    return got;
}

std::int16_t Int16At(const std::uint8_t* bytes) {
    const std::uint16_t low = bytes[0];
    const std::uint16_t high = bytes[1];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void CutText(Text& text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
}

void SetTextField(FieldSpan field, Text& text) {
    CutText(text, field.width - 1);
    StoreTextField(Buffer(), field, text);
}

void SetFlag(int k, std::int16_t value) {
    if (value == 0 || value == 1) StoreFlag(Buffer(), k, value == 1);
}

std::int16_t GetFlag(int k) { return ReadFlag(Buffer(), k) ? 1 : 0; }

bool IsTextListIndex(int index) {
    return index >= 1 && index <= static_cast<int>(TextListElements);
}

// Closes the store when the snapshot leaves, also through an error stop.
struct StoreCloser {
    StoreCloser() = default;
    StoreCloser(const StoreCloser&) = delete;
    StoreCloser& operator=(const StoreCloser&) = delete;
    ~StoreCloser() { CloseStore(); }
};

}  // namespace

void SetStoreBaseDir(std::string_view baseDir) { Store().baseDir = baseDir; }

Text StorePath() { return JoinText(Store().baseDir, DatabaseName); }

void OpenStore() {
    // An open while open takes a second handle; the first stays in use.
    StoreOfRun::State& store = Store();
    store.handle = OpenDatabaseFile(StorePath());
    store.open = true;
}

void CloseStore() {
    StoreOfRun* run = StoreOfRun::Get();   // never a stop: it also runs as a snapshot's store leaves
    if (run == nullptr || !run->state().open) return;
    CloseFile(run->state().handle);   // its number means nothing once closed
    run->state().open = false;
}

void ReadRecord(RecordNumber n) {
    if (n <= 0) return;
    RequireOpen();
    const std::size_t got = ReadFullyAt(RecordPosition(n), Buffer().bytes.data(), RecordLength);
    std::fill(Buffer().bytes.begin() + static_cast<std::ptrdiff_t>(got), Buffer().bytes.end(), 0);
}

void WriteRecord(RecordNumber n) {
    if (n <= 0) return;
    RequireOpen();
    const int error = WriteHandleAt(Store().handle, RecordPosition(n), Buffer().bytes.data(), RecordLength);
    if (error != 0) ErrorStop(error, NameForReport());
}

RecordNumber RecordCount() {
    RequireOpen();
    const LengthOutcome length = FileLength(Store().handle);
    if (length.error != 0) ErrorStop(length.error, NameForReport());
    const std::int64_t records = length.length / static_cast<std::int64_t>(RecordLength);
    return static_cast<RecordNumber>(
        std::min<std::int64_t>(records, std::numeric_limits<RecordNumber>::max()));
}

void OpenAndRead(RecordNumber n) {
    if (n <= 0) return;
    OpenStore();
    ReadRecord(n);
}

void WriteAndClose(RecordNumber n) {
    if (n <= 0) return;
    WriteRecord(n);
    CloseStore();
}

void OpenReadAndClose(RecordNumber n) {
    if (n <= 0) return;
    OpenStore();
    ReadRecord(n);
    CloseStore();
}

void OpenWriteAndClose(RecordNumber n) {
    if (n <= 0) return;
    OpenStore();
    WriteRecord(n);
    CloseStore();
}

void BlankAndWrite(RecordNumber n) {
    if (n <= 0) return;
    MakeBlankRecord(Buffer());
    WriteRecord(n);
}

bool StoreIsOpen() { return Store().open; }

namespace {

// The CdNumber of records 1..count of the open store, read in chunks.
std::vector<std::int16_t> ReadCdNumbers(RecordNumber count) {
    std::vector<std::int16_t> cdNumbers(static_cast<std::size_t>(count));
    const auto chunk = std::make_unique_for_overwrite<SnapshotChunk>();
    for (std::int64_t first = 0; first < count; first += SnapshotChunkRecords) {
        const std::int64_t records = std::min<std::int64_t>(SnapshotChunkRecords, count - first);
        const std::size_t size = static_cast<std::size_t>(records) * RecordLength;
        // A file that shrank since it was counted reads as zero bytes.
        const std::size_t got = ReadFullyAt(first * static_cast<std::int64_t>(RecordLength), chunk->bytes, size);
        std::fill(chunk->bytes + got, chunk->bytes + size, 0);
        for (std::int64_t i = 0; i < records; ++i) {
            const std::uint8_t* record = chunk->bytes + static_cast<std::size_t>(i) * RecordLength;
            cdNumbers[static_cast<std::size_t>(first + i)] = Int16At(record + CdNumberField.offset);
        }
    }
    return cdNumbers;
}

}  // namespace

CdNumberSnapshot ReadCdNumberSnapshot() {
    // Reading only: a handle that may write would keep the database program
    // from opening FAREA.DAT without write sharing while the run holds it,
    // and its close tells watchers of the file that it was written.
    const Text path = StorePath();
    const OpenOutcome opened = OpenExistingFile(path, FileAccess::Read);
    if (opened.error != 0) ErrorStop(opened.error, path);
    Store().handle = opened.handle;
    Store().open = true;
    const StoreCloser closer;
    const LengthOutcome length = FileLength(Store().handle);
    if (length.error != 0) ErrorStop(length.error, NameForReport());
    CdNumberSnapshot snapshot;
    snapshot.length = length.length;
    snapshot.cdNumbers = ReadCdNumbers(RecordCount());
    return snapshot;
}

const FileAreaRecord& RecordBuffer() { return Buffer(); }

Text GetShortText() { return ReadTextField(Buffer(), ShortTextField); }
void SetShortText(Text& text) { SetTextField(ShortTextField, text); }
Text GetText1() { return ReadTextField(Buffer(), Text1Field); }
Text GetText2() { return ReadTextField(Buffer(), Text2Field); }
Text GetText3() { return ReadTextField(Buffer(), Text3Field); }
Text GetText4() { return ReadTextField(Buffer(), Text4Field); }
Text GetText5() { return ReadTextField(Buffer(), Text5Field); }
void SetText1(Text& text) { SetTextField(Text1Field, text); }
void SetText2(Text& text) { SetTextField(Text2Field, text); }
void SetText3(Text& text) { SetTextField(Text3Field, text); }
void SetText4(Text& text) { SetTextField(Text4Field, text); }
void SetText5(Text& text) { SetTextField(Text5Field, text); }

Text GetTextList(int index) {
    if (!IsTextListIndex(index)) return {};
    return ReadTextField(Buffer(), TextListElement(static_cast<std::size_t>(index)));
}

void SetTextList(int index, Text& text) {
    // The caller's text is cut whatever the index.
    CutText(text, TextLimit);
    if (!IsTextListIndex(index)) return;
    StoreTextField(Buffer(), TextListElement(static_cast<std::size_t>(index)), text);
}

std::int16_t GetNumber1() { return ReadInt16(Buffer(), Number1Field); }
void SetNumber1(std::int16_t value) { StoreInt16(Buffer(), Number1Field, value); }
std::int16_t GetNumber2() { return ReadInt16(Buffer(), Number2Field); }
void SetNumber2(std::int16_t value) { StoreInt16(Buffer(), Number2Field, value); }
std::int16_t GetOnOff() { return ReadInt16(Buffer(), OnOffField); }

void SetOnOff(std::int16_t value) {
    if (value == 0 || value == 1) StoreInt16(Buffer(), OnOffField, value);
}

std::int16_t GetCdNumber() { return ReadInt16(Buffer(), CdNumberField); }
void SetCdNumber(std::int16_t value) { StoreInt16(Buffer(), CdNumberField, value); }

std::int16_t GetFlag0() { return GetFlag(0); }
std::int16_t GetFlag1() { return GetFlag(1); }
std::int16_t GetFlag2() { return GetFlag(2); }
std::int16_t GetFlag3() { return GetFlag(3); }
std::int16_t GetFlag4() { return GetFlag(4); }
void SetFlag0(std::int16_t value) { SetFlag(0, value); }
void SetFlag1(std::int16_t value) { SetFlag(1, value); }
void SetFlag2(std::int16_t value) { SetFlag(2, value); }
void SetFlag3(std::int16_t value) { SetFlag(3, value); }
void SetFlag4(std::int16_t value) { SetFlag(4, value); }

StoreOfRun::StoreOfRun() : state_(std::make_unique<State>()) {}

StoreOfRun::~StoreOfRun() {
    if (state_->open) CloseFile(state_->handle);
}

namespace {

StoreOfRun::State& Store() {
    StoreOfRun* store = StoreOfRun::Get();
    if (store == nullptr) ErrorStop(ErrBadFileNumber, std::string(DatabaseName));
    return store->state();
}

}  // namespace
