// SPDX-License-Identifier: MIT
// The sample output of README.md and docs/HOST-PROGRAM.md against real runs:
// line for line, the same words and the same numbers, except the paths of
// this machine, the SIP port found and elapsed times (within half a second).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "HostProgramFixture.h"
#include "os/BoundSocket.h"
#include "os/Sockets.h"

namespace fs = std::filesystem;

namespace {

std::string Document(const char* relativePath) {
    std::ifstream in(fs::path(BASEMGR_SOURCE_DIR) / relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the first ```text fence after marker; empty when there is none.
std::vector<std::string> FenceAfter(const std::string& document, const std::string& marker) {
    const std::size_t at = document.find(marker);
    if (at == std::string::npos) return {};
    const std::string open = "```text\n";
    const std::size_t start = document.find(open, at);
    if (start == std::string::npos) return {};
    const std::size_t end = document.find("```", start + open.size());
    if (end == std::string::npos) return {};
    return Lines(document.substr(start + open.size(), end - start - open.size()));
}

// Markdown's line breaks and indentation as single spaces.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!space)
            line += c;
        else if (line.empty() || line.back() != ' ')
            line += ' ';
    }
    return line;
}

// The text from the first begin through the end that follows it; empty when
// either is missing.
std::string Span(const std::string& text, const std::string& begin, const std::string& end) {
    const std::size_t start = text.find(begin);
    if (start == std::string::npos) return std::string();
    const std::size_t stop = text.find(end, start + begin.size());
    if (stop == std::string::npos) return std::string();
    return text.substr(start, stop + end.size() - start);
}

// A report may give one whole interval fewer than the sample: the passes run
// on the timer thread's own clock, which starts at GetTimerService, a moment
// before the run's StartTimer, so the pass at a second may find 999 ms gone
// since the start; more often on Windows, whose GetTickCount moves in steps
// of 10 to 16 ms.
constexpr double kTotalBelowSample = 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The line with each number (digits, perhaps a point and more digits) as
// "#", and the numbers.
std::string Shape(const std::string& line, std::vector<double>* numbers = nullptr) {
    std::string shape;
    for (std::size_t i = 0; i < line.size();) {
        if (!IsDigit(line[i])) {
            shape += line[i++];
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && IsDigit(line[end])) ++end;
        if (end + 1 < line.size() && line[end] == '.' && IsDigit(line[end + 1])) {
            ++end;
            while (end < line.size() && IsDigit(line[end])) ++end;
        }
        if (numbers != nullptr) numbers->push_back(std::atof(line.substr(i, end - i).c_str()));
        shape += '#';
        i = end;
    }
    return shape;
}

std::vector<double> Numbers(const std::string& line) {
    std::vector<double> numbers;
    Shape(line, &numbers);
    return numbers;
}

// Whether a real line is what the sample line shows: the same text around the
// numbers, and the same numbers but for what depends on the machine and the
// moment.
::testing::AssertionResult SameAsSample(const std::string& sample, const std::string& real) {
    if (Shape(real) != Shape(sample))
        return ::testing::AssertionFailure() << "sample \"" << sample << "\", real \"" << real << "\"";
    const std::vector<double> shown = Numbers(sample);
    const std::vector<double> got = Numbers(real);
    const bool anyPort = sample.rfind("user agent: started on SIP port ", 0) == 0;
    const bool timed = sample.rfind("report: ", 0) == 0 || sample.rfind("run: ended after ", 0) == 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A line's first number is the time since the start.
        const bool close = got[i] >= shown[i] - 0.5 && got[i] <= shown[i] + 0.5;
        const bool total = timed && i == 1 && got[i] >= shown[i] - kTotalBelowSample && got[i] <= shown[i];
        if (anyPort || total || ((timed && i == 0) ? close : got[i] == shown[i])) continue;
        return ::testing::AssertionFailure()
               << "number " << i + 1 << ": sample \"" << sample << "\", real \"" << real << "\"";
    }
    return ::testing::AssertionSuccess();
}

// The timer thread's first pass comes at once, with no sleep before it. When
// the run's StartTimer comes before that pass, the pass reports the timer at
// 0 s with total 0 (the samples show the other order, the first report at a
// second); that one line is taken out of a real run before the comparison.
// Likewise a report within half a second of the run's end: the passes keep
// the timer thread's own time, which begins before the run's, so the pass at
// the run's last second may come just before the run ends, or just after.
bool IsReport(const std::string& line, bool json) {
    return line.rfind(json ? "{\"event\":\"report\"" : "report: ", 0) == 0;
}

std::vector<std::string> WithoutReportsAtTheEdges(std::vector<std::string> lines, bool json, double runSeconds) {
    const double unit = json ? 1000 : 1;  // elapsed_ms, or seconds in the text
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (!IsReport(*line, json)) continue;
        const std::vector<double> numbers = Numbers(*line);
        if (numbers.size() >= 2 && numbers[0] < 0.5 * unit && numbers[1] == 0) lines.erase(line);
        break;
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!IsReport(*line, json)) continue;
        const std::vector<double> numbers = Numbers(*line);
        if (!numbers.empty() && numbers[0] > (runSeconds - 0.5) * unit) lines.erase(std::next(line).base());
        break;
    }
    return lines;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// README's "Run it": the default run of 5 s, the settings file not there yet.
TEST_F(HostProgramTest, ReadmesSampleRunIsWhatARunPrints) {
    const std::vector<std::string> sample = FenceAfter(Document("README.md"), "scripts/run-host.sh --help");
    ASSERT_FALSE(sample.empty()) << "no sample run in README.md";
    const std::string settings = (fs::path(Folder()) / "basemgr" / "basemgr.ini").string();

    // The sample searches from the default SIP port, where other programs of
    // the suite start user agents too: a port taken between the search and the
    // stack's own bind (reason 104) is another program's doing, so such a run
    // is made once more.
    ChildResult result = Run({"--settings", settings});
    if (result.out.find("(reason 104)") != std::string::npos) {
        fs::remove_all(fs::path(Folder()) / "basemgr");
        result = Run({"--settings", settings});
    }
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::vector<std::string> real = WithoutReportsAtTheEdges(Lines(result.out), false, 5);

    ASSERT_FALSE(real.empty());
    const std::string loaded = "library: loaded ";
    ASSERT_EQ(real[0].rfind(loaded, 0), 0u) << real[0];
    const std::string component = real[0].substr(loaded.size());
    ASSERT_EQ(sample.size(), real.size()) << result.out;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        std::string shown = Replaced(sample[i], "/home/me/basemgr/build-host/bin/libBaseMgrService.so", component);
        shown = Replaced(shown, "/home/me/.config/basemgr/basemgr.ini", settings);
        EXPECT_TRUE(SameAsSample(shown, real[i])) << "line " << i + 1;
    }
}

// HOST-PROGRAM's --json example is a real report event.
TEST_F(HostProgramTest, HostProgramsJsonReportIsWhatARunPrints) {
    const std::string sample = Span(Document("docs/HOST-PROGRAM.md"), "{\"event\":\"report\"", "}");
    ASSERT_FALSE(sample.empty()) << "no report event in docs/HOST-PROGRAM.md";

    const ChildResult result = Run({"--json", "--seconds", "2", "--settings", SettingsFile()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::string first;
    for (const std::string& line : WithoutReportsAtTheEdges(Lines(result.out), true, 2))
        if (first.empty() && JsonField(line, "event") == "report") first = line;
    ASSERT_FALSE(first.empty()) << result.out;
    // elapsed_ms, then total and id as shown.
    const std::vector<double> shown = Numbers(sample);
    const std::vector<double> got = Numbers(first);
    ASSERT_EQ(Shape(first), Shape(sample)) << first;
    ASSERT_EQ(got.size(), 3u) << first;
    // Elapsed times within half a second, as for the text lines.
    EXPECT_GE(got[0], shown[0] - 500) << first;
    EXPECT_LE(got[0], shown[0] + 500) << first;
    EXPECT_GE(got[1], shown[1] - kTotalBelowSample) << "total: sample " << sample << ", real " << first;
    EXPECT_LE(got[1], shown[1]) << "total: sample " << sample << ", real " << first;
    EXPECT_EQ(got[2], shown[2]) << "id: sample " << sample << ", real " << first;
}

// The failed start both documents show: every SIP port of the search held.
TEST_F(HostProgramTest, TheDocumentsFailedStartIsWhatARunPrints) {
    const std::vector<std::string> readme = FenceAfter(Document("README.md"), "the run says so in the chosen language");
    ASSERT_EQ(readme.size(), 1u);
    const std::string hostProgram =
        Span(OneLine(Document("docs/HOST-PROGRAM.md")), "user agent: not started ", "(reason 102)");
    ASSERT_FALSE(hostProgram.empty()) << "no failed start in docs/HOST-PROGRAM.md";

    // 65535 alone is searched from 65535; held for UDP here, or by another program.
    ASSERT_EQ(os::SocketStartup(0x0202), 0);
    os::BoundSocket held;
    held.Bind(os::Transport::kUdp, 65535);
    const ChildResult result = Run({"--seconds", "0", "--settings", SettingsFile(), "--set", "SIPLocalPort=65535"});
    os::SocketCleanup();
    std::string real;
    for (const std::string& line : Lines(result.out))
        if (line.rfind("user agent: not started", 0) == 0) real = line;
    ASSERT_FALSE(real.empty()) << result.out;
    // Only the port range differs from the samples' default search.
    const std::string from = Replaced(real, "from 65535 to 65535", "from 5060 to 5559");
    EXPECT_EQ(from, readme[0]);
    EXPECT_EQ(from, hostProgram);
}

}  // namespace
