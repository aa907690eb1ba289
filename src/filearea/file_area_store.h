// FileAreaStore: the one module that reaches FAREA.DAT. It keeps one handle
// and one record buffer for the life of the run, moves whole records
// between the two, and gives typed access to the fields of the buffered
// record. Every failure ends the run through the error stop with a code
// position of this module.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dos/text.h"
#include "filearea/file_area_record.h"
#include "host/innermost.h"

// The store of one run, made at its start: the handle to FAREA.DAT, the
// record buffer (zero at first) and the base directory; its end closes the
// handle. Every operation below acts on the innermost store alive; with
// none, each ends the run through the error stop with 52.
class StoreOfRun : public Innermost<StoreOfRun> {
public:
    StoreOfRun();
    ~StoreOfRun();

    struct State;
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// Record numbers count from 1; every record operation does nothing for a
// number of 0 or less.
using RecordNumber = std::int32_t;

// The directory under which "\MWORK\FAREA.DAT" lies (BaseDir of the site
// configuration), taken at each open.
void SetStoreBaseDir(std::string_view baseDir);
Text StorePath();

void OpenStore();
void CloseStore();
void ReadRecord(RecordNumber n);
void WriteRecord(RecordNumber n);
RecordNumber RecordCount();
void OpenAndRead(RecordNumber n);
void WriteAndClose(RecordNumber n);
void OpenReadAndClose(RecordNumber n);
void OpenWriteAndClose(RecordNumber n);
void BlankAndWrite(RecordNumber n);
bool StoreIsOpen();

// The run's one read of the database, and the site check's: FAREA.DAT
// opened for reading only and never created (a missing file is the error
// stop's 53), its length in bytes, and the CdNumber of each whole record
// (element i is record i + 1); the store is closed again. Record bytes other
// than CdNumber are never held.
struct CdNumberSnapshot {
    std::int64_t length = 0;
    std::vector<std::int16_t> cdNumbers;
};
CdNumberSnapshot ReadCdNumberSnapshot();

// The record buffer, for tests and for programs that move whole records.
const FileAreaRecord& RecordBuffer();

// Field accessors: the record buffer only, open or closed. Text setters cut
// the caller's text to the field's limit.
Text GetShortText();
void SetShortText(Text& text);
Text GetText1();
Text GetText2();
Text GetText3();
Text GetText4();
Text GetText5();
void SetText1(Text& text);
void SetText2(Text& text);
void SetText3(Text& text);
void SetText4(Text& text);
void SetText5(Text& text);
Text GetTextList(int index);
void SetTextList(int index, Text& text);
std::int16_t GetNumber1();
void SetNumber1(std::int16_t value);
std::int16_t GetNumber2();
void SetNumber2(std::int16_t value);
std::int16_t GetOnOff();
void SetOnOff(std::int16_t value);
std::int16_t GetCdNumber();
void SetCdNumber(std::int16_t value);
std::int16_t GetFlag0();
std::int16_t GetFlag1();
std::int16_t GetFlag2();
std::int16_t GetFlag3();
std::int16_t GetFlag4();
void SetFlag0(std::int16_t value);
void SetFlag1(std::int16_t value);
void SetFlag2(std::int16_t value);
void SetFlag3(std::int16_t value);
void SetFlag4(std::int16_t value);
