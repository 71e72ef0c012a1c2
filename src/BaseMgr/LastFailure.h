// SPDX-License-Identifier: MIT
// The reason for the last failed operation of the service object and of its
// settings and timer service (IBaseMgrService::GetLastFailure), one record per
// thread as errno is: a code and an English ASCII text. Recording never
// throws; a thread's record is made at its first failure (a thread that finds
// no memory for one shares a fixed record with such threads).
#ifndef BASEMGR_LASTFAILURE_H
#define BASEMGR_LASTFAILURE_H

#include <cstddef>
#include <cstdint>

// A text built in place, cut short when it does not fit.
class FailureText {
public:
    static constexpr std::size_t kCapacity = 1024;

    FailureText() noexcept { text_[0] = '\0'; }

    // Plain ASCII of our own.
    FailureText& Add(const char* ascii) noexcept;
    FailureText& Add(long long number) noexcept;
    // Bytes from outside (a file name): each one outside printable ASCII as
    // \xHH (os::Escape::kAllButAscii), so that the text stays ASCII. When the result would be longer than mostChars,
    // its beginning is left out and "..." stands in its place: the end names the file.
    FailureText& AddEscaped(const char* bytes, std::size_t mostChars = 480) noexcept;

    const char* Text() const noexcept { return text_; }

private:
    void Put(char c) noexcept;

    char text_[kCapacity];  // written as the text grows, always ended by a NUL
    std::size_t length_ = 0;
};

// Replaces the calling thread's record.
void RecordFailure(std::int32_t code, const FailureText& text) noexcept;
// Empties every thread's record: a new service object has seen no failure.
void ClearFailure() noexcept;
// The calling thread's code (0 when it never failed), with the text copied as
// GetLastFailure does.
std::int32_t LastFailure(char* text, std::int32_t size) noexcept;
// At unload (not at exit, where other threads may still fail calls): frees
// every record and the threads' slot, so that no thread that lives on, or
// ends later, runs this library's code. Failures after it share one record.
void ReleaseFailureRecords() noexcept;

#endif
