// SPDX-License-Identifier: MIT
// LoadSettings and SaveSettings on a settings file as large as the facility
// reads (the size bound stated in README), in several shapes, against one
// plain read of the same file (open, size, one read into a buffer of that
// size); a save of one changed value against one replace of the same bytes
// (write, flush, rename, flush the folder); and the memory each holds at its
// peak beyond what was held before, against the file's size. The two sides
// of a time row alternate which goes first in each iteration.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchSuites.h"
#include "ComparisonTable.h"
#include "CountingAllocator.h"
#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "IniDocument.h"
#include "ScratchFolder.h"
#include "ServiceSettings.h"
#include "Utf16Text.h"
#include "os/WholeFile.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

// The settings file's size bound; change it here when README's changes.
constexpr std::size_t kSizeBound = std::size_t{1} << 20;

// The header line with its \r\n is 18 characters long. Shapes cuts it off with substr(18) where
// the file already opens with that header, so a change to the section's name must change that
// number too.
const char kOurSection[] =
    "[BaseMgrSetting]\r\nLanguage=english\r\nSIPLocalPort=5070\r\nRTPLocalPortBase=10500\r\n"
    "EnableEncrypt=0\r\nEnableIPv6=1\r\n";

const char* const kKeyNames[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};

// name with one letter after its first changed to 'X' (or to 'Y' where it is
// an 'X'), a letter further on each time.
std::string NearMiss(std::string name, int i) {
    const std::size_t at = 1 + static_cast<std::size_t>(i) % (name.size() - 1);
    name[at] = name[at] == 'X' ? 'Y' : 'X';
    return name;
}

// Lines made by line(i) until the file would pass the bound, then blanks.
std::string Fill(std::string start, const std::function<std::string(int)>& line, std::string end) {
    // The result is exactly kSizeBound long. With an end of 110 characters and 1,048,450 written,
    // a line of 20 would make 1,048,580, over the bound of 1,048,576, so the loop stops and 16
    // newlines fill the gap. Start and end must fit the bound together, or the subtraction below
    // wraps around; line must not return an empty string, or the loop does not end.
    std::string text = std::move(start);
    for (int i = 0;; ++i) {
        const std::string next = line(i);
        if (text.size() + next.size() + end.size() > kSizeBound) break;
        text += next;
    }
    text.append(kSizeBound - text.size() - end.size(), '\n');
    return text + end;
}

// The same as UTF-16 (little-endian, with its mark, as Notepad writes it);
// the bound counts the UTF-16 bytes.
std::string FillUtf16(const std::string& start, const std::function<std::string(int)>& line, const std::string& end) {
    std::string text = "\xFF\xFE";
    utf16::AppendUnits(start, utf16::ByteOrder::kLittle, text);
    std::string tail;
    utf16::AppendUnits(end, utf16::ByteOrder::kLittle, tail);
    std::string next;
    for (int i = 0;; ++i) {
        next.clear();
        utf16::AppendUnits(line(i), utf16::ByteOrder::kLittle, next);
        if (text.size() + next.size() + tail.size() > kSizeBound) break;
        text += next;
    }
    while (text.size() + tail.size() < kSizeBound) text.append("\n\0", 2);
    return text + tail;
}

struct Shape {
    const char* name;
    const char* label;
    std::string text;
    double loadTarget = 5;  // a load against one plain read of the file
};

std::vector<Shape> Shapes() {
    return {
        {"newlines", "our section, then newlines to the bound",
         Fill(
             kOurSection, [](int) { return "\n"; }, "")},
        {"comments", "comment lines, our section last",
         Fill(
             "", [](int i) { return "; comment line " + std::to_string(i) + " of a long file header\r\n"; },
             kOurSection)},
        {"sections", "other sections of one key each, ours last",
         Fill(
             "", [](int i) { return "[Section" + std::to_string(i) + "]\r\nKey=Value" + std::to_string(i) + "\r\n"; },
             kOurSection)},
        {"keys", "other keys in our section, ours last",
         Fill(
             "[BaseMgrSetting]\r\n", [](int i) { return "Key" + std::to_string(i) + "=Value\r\n"; },
             std::string(kOurSection).substr(18))},
        {"lookalikes", "keys that start like ours in our section (every line compared)",
         Fill(
             "[BaseMgrSetting]\r\n", [](int i) { return "SIPLocalPortX" + std::to_string(i) + "=1\r\n"; },
             std::string(kOurSection).substr(18))},
        {"nearkeys", "keys of our keys' lengths and first letters, one letter off, in our section (SIPLocalPorX=1)",
         Fill(
             "[BaseMgrSetting]\r\n", [](int i) { return NearMiss(kKeyNames[i % 5], i / 5) + "=1\r\n"; },
             std::string(kOurSection).substr(18)),
         20},
        {"nearsections", "sections named like ours, one letter off, ours last ([BaseMgrSettinX])",
         Fill(
             "", [](int i) { return "[" + NearMiss("BaseMgrSetting", i) + "]\r\nKey=1\r\n"; }, kOurSection),
         10},
        {"brackets", "one line of '[' to the bound, our section last",
         Fill(
             "", [](int) { return "["; }, std::string("\r\n") + kOurSection)},
        {"utf16", "UTF-16, other sections of Chinese values, ours last",
         FillUtf16(
             "",
             [](int i) {
                 // Section "用户<i>", key "名称", value "北京市海淀区中关村大街", in UTF-8.
                 return "[\xE7\x94\xA8\xE6\x88\xB7" + std::to_string(i) +
                        "]\r\n\xE5\x90\x8D\xE7\xA7\xB0=\xE5\x8C\x97\xE4\xBA\xAC\xE5\xB8\x82\xE6\xB5\xB7"
                        "\xE6\xB7\x80\xE5\x8C\xBA\xE4\xB8\xAD\xE5\x85\xB3\xE6\x9D\x91\xE5\xA4\xA7\xE8\xA1\x97\r\n";
             },
             kOurSection)},
    };
}

ScratchFolder& Scratch() {
    static ScratchFolder folder("basemgr-bound-bench-");
    return folder;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// The reference: the least a reader of the whole file must do.
std::string PlainRead(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        // Sized once from fstat, so there is one allocation and no growing; the zeroes that resize
        // writes are part of the reference's cost.
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // read may deliver less than asked, so it is repeated for the rest. An error or an early
        // end of the file stops it and leaves the remaining bytes zero.
        while (done < bytes.size()) {
            const ssize_t got = read(fd, &bytes[done], bytes.size() - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    return bytes;
}

// Ours and the reference in every iteration, in turn first; the figures are
// their medians.
template <typename Ours, typename Reference>
void Alternating(benchmark::State& state, Ours ours, Reference reference) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> oursNs;
    std::vector<double> referenceNs;
    bool oursFirst = true;
    for (auto _ : state) {
        double took[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            // With oursFirst true, side 0 runs ours; with it false, side 0 compares unequal and
            // runs the reference, and ours follows as side 1.
            const bool runOurs = (side == 0) == oursFirst;
            const Clock::time_point start = Clock::now();
            if (runOurs) {
                ours();
            } else {
                reference();
            }
            // Filed by what ran, not by when: index 0 is ours in either order.
            took[runOurs ? 0 : 1] = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        }
        oursFirst = !oursFirst;
        oursNs.push_back(took[0]);
        referenceNs.push_back(took[1]);
        // The library is given both sides together, in seconds: 600,000 ns and 400,000 ns count as
        // 0.001 s. The benchmark must therefore use manual time, and its own time is no figure for
        // the table, whose rows read the two counters below.
        state.SetIterationTime((took[0] + took[1]) / 1e9);
    }
    state.counters["ours_ns"] = Median(oursNs);
    state.counters["reference_ns"] = Median(referenceNs);
}

void Load(benchmark::State& state, const Shape& shape) {
    const std::string path = Scratch().File(std::string("load-") + shape.name + ".ini");
    // The library may call a body several times while it settles the number of iterations; the
    // file is written on each call, outside the timed part.
    WriteFile(path, shape.text);
    ServiceSettings settings;
    Alternating(
        state, [&] { benchmark::DoNotOptimize(settings->LoadSettings(path.c_str())); },
        [&] { benchmark::DoNotOptimize(PlainRead(path)); });
}

// A save of one changed value: the port flips, so every save has a change to
// write.
void SaveAChange(const ServiceSettings& settings, const std::string& path, int& port) {
    settings->SetSIPLocalPort(port ^= 1);
    benchmark::DoNotOptimize(settings->SaveSettings(path.c_str()));
}

void Save(benchmark::State& state, const Shape& shape) {
    const std::string path = Scratch().File(std::string("save-") + shape.name + ".ini");
    WriteFile(path, shape.text);
    ServiceSettings settings;
    int port = 5060;
    Alternating(
        state, [&] { SaveAChange(settings, path, port); }, [&] { benchmark::DoNotOptimize(PlainRead(path)); });
}

// A save of one changed value against the bare replace of the file's bytes
// (write a temporary, flush it, rename it, flush the folder), each first in
// every other iteration.
void SaveAgainstReplace(benchmark::State& state, const Shape& shape) {
    const std::string path = Scratch().File(std::string("save-replace-") + shape.name + ".ini");
    const std::string reference = Scratch().File(std::string("replace-") + shape.name + ".ini");
    WriteFile(path, shape.text);
    WriteFile(reference, shape.text);
    ServiceSettings settings;
    int port = 5060;
    Alternating(
        state, [&] { SaveAChange(settings, path, port); },
        [&] { benchmark::DoNotOptimize(os::ReplaceWholeFile(reference, shape.text)); });
}

// The reader's share of a load: the text handed over (a copy here, moved in
// a load) and the five keys looked up together, as a load does.
void Lookups(benchmark::State& state, const Shape& shape) {
    const std::string path = Scratch().File(std::string("lookups-") + shape.name + ".ini");
    WriteFile(path, shape.text);
    const char* const keys[] = {"Language", "SIPLocalPort", "RTPLocalPortBase", "EnableEncrypt", "EnableIPv6"};
    Alternating(
        state,
        [&] {
            const IniDocument document(shape.text);
            std::string values[5];
            bool found[5] = {};
            document.FindKeys("BaseMgrSetting", keys, 5, values, found);
            benchmark::DoNotOptimize(found);
        },
        [&] { benchmark::DoNotOptimize(PlainRead(path)); });
}

// Peak bytes held during one load and one save (a value changed), beyond
// what was held before.
void Memory(benchmark::State& state, const Shape& shape) {
    const std::string path = Scratch().File(std::string("memory-") + shape.name + ".ini");
    WriteFile(path, shape.text);
    ServiceSettings settings;
    long long loadPeak = 0;
    long long savePeak = 0;
    int port = 5060;
    for (auto _ : state) {
        counting::Start();
        settings->LoadSettings(path.c_str());
        loadPeak = counting::StopAndTakePeak();
        // Done while counting is off, so that what the setter allocates is not charged to the
        // save.
        settings->SetSIPLocalPort(port ^= 1);
        counting::Start();
        settings->SaveSettings(path.c_str());
        savePeak = counting::StopAndTakePeak();
    }
    state.counters["load_peak_bytes"] = static_cast<double>(loadPeak);
    state.counters["save_peak_bytes"] = static_cast<double>(savePeak);
    // Taken from the text in memory, which Fill pads to the bound: 1,048,576 bytes, so a target of
    // 4 on the memory rows allows a peak of 4 MiB.
    state.counters["file_bytes"] = static_cast<double>(shape.text.size());
}

}  // namespace

void RegisterSettingsFileAtBoundBenchmarks() {
    static const std::vector<Shape> shapes = Shapes();
    ComparisonTable& table = ComparisonTable::Instance();
    const std::string group = "Settings file at the size bound (" + std::to_string(kSizeBound / 1024) +
                              " KiB), against one plain read of it or its size";
    for (const Shape& shape : shapes) {
        const std::string load = std::string("settingsfile.bound.load.") + shape.name;
        const std::string save = std::string("settingsfile.bound.save.") + shape.name;
        const std::string lookups = std::string("settingsfile.bound.lookups.") + shape.name;
        const std::string memory = std::string("settingsfile.bound.memory.") + shape.name;
        const std::string replace = std::string("settingsfile.bound.save_replace.") + shape.name;
        benchmark::RegisterBenchmark(load.c_str(), [&shape](benchmark::State& state) { Load(state, shape); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(lookups.c_str(), [&shape](benchmark::State& state) { Lookups(state, shape); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(save.c_str(), [&shape](benchmark::State& state) { Save(state, shape); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark(replace.c_str(),
                                     [&shape](benchmark::State& state) { SaveAgainstReplace(state, shape); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(40);
        benchmark::RegisterBenchmark(memory.c_str(), [&shape](benchmark::State& state) {
            Memory(state, shape);
        })->Iterations(1);
        const std::string what = std::string(" (") + shape.label + ")";
        table.AddRow({group,
                      "LoadSettings" + what,
                      {load, "ours_ns"},
                      "one plain read",
                      {load, "reference_ns"},
                      Unit::kNanoseconds,
                      shape.loadTarget});
        table.AddRow({group,
                      "the reader alone: the text copied in, five keys looked up" + what,
                      {lookups, "ours_ns"},
                      "one plain read",
                      {lookups, "reference_ns"},
                      Unit::kNanoseconds,
                      shape.loadTarget});
        table.AddRow({group,
                      "SaveSettings, a value changed" + what,
                      {save, "ours_ns"},
                      "one plain read",
                      {save, "reference_ns"},
                      Unit::kNanoseconds,
                      0});
        table.AddRow({group,
                      "SaveSettings, a value changed" + what,
                      {replace, "ours_ns"},
                      "one replace of the same bytes (write, fsync, rename, fsync folder)",
                      {replace, "reference_ns"},
                      Unit::kNanoseconds,
                      1.3});
        table.AddRow({group,
                      "LoadSettings, peak memory" + what,
                      {memory, "load_peak_bytes"},
                      "the file's size",
                      {memory, "file_bytes"},
                      Unit::kBytes,
                      4});
        table.AddRow({group,
                      "SaveSettings, peak memory" + what,
                      {memory, "save_peak_bytes"},
                      "the file's size",
                      {memory, "file_bytes"},
                      Unit::kBytes,
                      4});
    }
}
