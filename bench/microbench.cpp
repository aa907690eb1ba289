// Microbenchmarks of the hot parts of a run: the snapshot read of FAREA.DAT
// (beside plain chunked and per-record reads of the same file), the grouping
// by CD, name resolution in a list directory of 10,000 files, and writing
// one list. They work in a scratch site under /tmp reached as drive C:.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "catalogue/cd_groups.h"
#include "catalogue/cd_list_files.h"
#include "catalogue/run_state.h"
#include "dos/dos_names.h"
#include "dos/error_stop.h"
#include "filearea/file_area_record.h"
#include "filearea/file_area_store.h"
#include "host/names.h"

namespace {

namespace fs = std::filesystem;

constexpr int ListDirFiles = 10000;

std::string root;   // the scratch site, DOS_DRIVE_C

std::vector<std::int16_t> UniformCds(std::size_t records, int cds) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> cd(1, cds);
    std::vector<std::int16_t> out(records);
    for (auto& c : out) c = static_cast<std::int16_t>(cd(random));
    return out;
}

// C:\DB<records>\MWORK\FAREA.DAT, sparse: only the CdNumber bytes written.
const std::string& DatabaseBase(std::int64_t records) {
    static std::map<std::int64_t, std::string> made;
    auto found = made.find(records);
    if (found != made.end()) return found->second;
    const std::string dir = root + "/db" + std::to_string(records) + "/mwork";
    fs::create_directories(dir);
    const std::string name = dir + "/farea.dat";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::ftruncate(fd, records * static_cast<off_t>(RecordLength)) != 0) std::abort();
    const auto cds = UniformCds(static_cast<std::size_t>(records), 9999);
    for (std::int64_t i = 0; i < records; ++i) {
        const unsigned char b[2] = {static_cast<unsigned char>(cds[i] & 0xFF),
                                    static_cast<unsigned char>((cds[i] >> 8) & 0xFF)};
        if (::pwrite(fd, b, 2, i * static_cast<off_t>(RecordLength) + CdNumberField.offset) != 2) std::abort();
    }
    ::close(fd);
    return made.emplace(records, "C:\\DB" + std::to_string(records)).first->second;
}

std::string HostDatabase(std::int64_t records) {
    DatabaseBase(records);
    return root + "/db" + std::to_string(records) + "/mwork/farea.dat";
}

// bbs/lists holding cd1.lst to cd10000.lst, each one line.
void MakeListDir() {
    const std::string dir = root + "/bbs/lists";
    fs::create_directories(dir);
    fs::create_directories(root + "/BBS2/LISTS");
    for (int cd = 1; cd <= ListDirFiles; ++cd) {
        for (const std::string& d : {dir, root + "/BBS2/LISTS"}) {
            const std::string name = d + "/cd" + std::to_string(cd) + ".lst";
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || ::write(fd, "1\r\n", 3) != 3) std::abort();
            ::close(fd);
        }
    }
}

template <typename Body>
void EndingRun(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const RunEnded& end) {
        state.SkipWithError(("the run ended with status " + std::to_string(end.exitStatus)).c_str());
    }
}

void BM_SnapshotRead(benchmark::State& state) {
    SetStoreBaseDir(DatabaseBase(state.range(0)));
    for (auto _ : state) {
        EndingRun(state, [] { benchmark::DoNotOptimize(ReadCdNumberSnapshot()); });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotRead)->Arg(2000)->Arg(32767)->Arg(262144)->Unit(benchmark::kMillisecond);

// The same file read in plain chunks of range(1) KiB, into a buffer
// range(2) bytes past a page boundary (the kernel's copy slows down when the
// buffer is off a cache line).
void BM_RawChunkedRead(benchmark::State& state) {
    const std::string name = HostDatabase(state.range(0));
    const std::size_t chunk = static_cast<std::size_t>(state.range(1)) * 1024;
    std::vector<std::uint8_t> storage(chunk + 2 * 4096);
    const auto page = (reinterpret_cast<std::uintptr_t>(storage.data()) + 4095) & ~std::uintptr_t{4095};
    std::uint8_t* const buffer = storage.data() + (page - reinterpret_cast<std::uintptr_t>(storage.data())) +
                                 static_cast<std::size_t>(state.range(2));
    for (auto _ : state) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        std::vector<std::int16_t> cds(static_cast<std::size_t>(state.range(0)));
        std::size_t record = 0;
        for (off_t at = 0;; at += static_cast<off_t>(chunk)) {
            const ssize_t got = ::pread(fd, buffer, chunk, at);
            if (got <= 0) break;
            for (std::size_t i = 0; i + RecordLength <= static_cast<std::size_t>(got); i += RecordLength)
                cds[record++] = static_cast<std::int16_t>(buffer[i + 1272] | (buffer[i + 1273] << 8));
        }
        ::close(fd);
        benchmark::DoNotOptimize(cds.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawChunkedRead)
    ->ArgsProduct({{32767, 262144}, {64, 256, 1024}, {0, 16}})
    ->Unit(benchmark::kMillisecond);

// The same file read two bytes per record.
void BM_RawPreadPerRecord(benchmark::State& state) {
    const std::string name = HostDatabase(state.range(0));
    for (auto _ : state) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        std::vector<std::int16_t> cds(static_cast<std::size_t>(state.range(0)));
        for (std::size_t i = 0; i < cds.size(); ++i) {
            unsigned char b[2];
            if (::pread(fd, b, 2, static_cast<off_t>(i * RecordLength + 1272)) != 2) break;
            cds[i] = static_cast<std::int16_t>(b[0] | (b[1] << 8));
        }
        ::close(fd);
        benchmark::DoNotOptimize(cds.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawPreadPerRecord)->Arg(32767)->Arg(262144)->Unit(benchmark::kMillisecond);

void BM_GroupByCd(benchmark::State& state) {
    const auto cds = UniformCds(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(GroupByCd(cds, static_cast<int>(state.range(1))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupByCd)->Args({2000, 60})->Args({32767, 9999})->Args({262144, 9999})->Unit(benchmark::kMicrosecond);

// Resolving a list's name in a directory of 10,000 files: the directories
// named in another case than on the host (bbs\lists) or in the same
// (BBS2\LISTS), the list existing or not.
void BM_MapListName(benchmark::State& state) {
    const bool sameCase = state.range(0) != 0;
    const bool existing = state.range(1) != 0;
    const std::string dir = sameCase ? "C:\\BBS2\\LISTS" : "C:\\BBS\\LISTS";
    int cd = 0;
    for (auto _ : state) {
        cd = cd % ListDirFiles + 1;
        const Text name = ListFileName(dir, existing ? cd : cd + ListDirFiles);
        const HostName mapped = HostNameOf(ParseDosName(name));
        if (mapped.error != 0) state.SkipWithError("name not mapped");
        benchmark::DoNotOptimize(mapped.path.data());
    }
}
BENCHMARK(BM_MapListName)->ArgNames({"same_case", "existing"})->ArgsProduct({{0, 1}, {0, 1}});

// One list's life in the directory of 10,000 files, as in a run after the
// purge: create a new list, range(0) lines, close, and the removal when it
// has none. A list with lines is removed again untimed.
void BM_WriteList(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::vector<std::int32_t> records(static_cast<std::size_t>(lines));
    std::iota(records.begin(), records.end(), 100000);
    const Text name = ListFileName("C:\\BBS\\LISTS", 20000);
    for (auto _ : state) {
        EndingRun(state, [&] {
            ListFile list = CreateList(name);
            AppendRecordNumbers(list, records, name);
            CloseList(list, name);
            if (lines == 0) {
                RemoveList(name);
            } else {
                state.PauseTiming();
                RemoveList(name);
                state.ResumeTiming();
            }
        });
    }
}
BENCHMARK(BM_WriteList)->Arg(0)->Arg(3)->Arg(26);

// One record line appended to an open list (its share of a block's write
// included), beside the floor's two plain writes of the same bytes.
void BM_AppendLine(benchmark::State& state) {
    const Text name = ListFileName("C:\\BBS\\LISTS", 20001);
    EndingRun(state, [&] {
        ListFile list = CreateList(name);
        std::int64_t record = 1;
        for (auto _ : state) {
            const std::int32_t one = static_cast<std::int32_t>(record++ % 262144 + 1);
            AppendRecordNumbers(list, std::span<const std::int32_t>(&one, 1), name);
        }
        CloseList(list, name);
        RemoveList(name);
    });
}
BENCHMARK(BM_AppendLine);

void BM_RawLine(benchmark::State& state) {
    const std::string name = root + "/bbs/lists/raw.lst";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::int64_t record = 1;
    for (auto _ : state) {
        const std::string digits = std::to_string(record++ % 262144 + 1);
        if (::write(fd, digits.data(), digits.size()) < 0 || ::write(fd, "\r\n", 2) < 0) state.SkipWithError("write");
    }
    ::close(fd);
    ::unlink(name.c_str());
}
BENCHMARK(BM_RawLine);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/romlist-microbench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    root = pattern;
    ::setenv("DOS_DRIVE_C", root.c_str(), 1);
    MakeListDir();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RunState run;   // the steps timed are those of one long run
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
