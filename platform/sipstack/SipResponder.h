// SPDX-License-Identifier: MIT
// The stack's UDP port and the thread that answers what arrives on it.
#ifndef SIPSTACK_SIPRESPONDER_H
#define SIPSTACK_SIPRESPONDER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/BoundSocket.h"
#include "os/LoopSignal.h"

class SipResponder {
public:
    SipResponder() = default;
    ~SipResponder() { Stop(); }
    SipResponder(const SipResponder&) = delete;
    SipResponder& operator=(const SipResponder&) = delete;

    // Binds port for UDP on all interfaces and starts the thread. False, with
    // nothing left open or running, when either fails.
    bool Start(int port, const std::string& userAgent) noexcept;
    // Wakes the thread (a datagram to itself; failing that, its receive
    // timeout), waits until it is out of its loop (see os::LoopSignal) and
    // closes the port. Not from the thread itself. It never waits for the
    // thread to end: on Windows it may run inside DllMain.
    void Stop() noexcept;

    void SetUserAgent(const std::string& userAgent) noexcept;
    int Port() const { return port_; }

private:
    // The thread's routine, a plain function: until it has entered, self may
    // be gone, and calling a member through it would already touch it.
    static void ThreadMain(SipResponder* self, std::shared_ptr<os::LoopSignal> loop) noexcept;
    void Run() noexcept;
    std::string NextTag();

    os::BoundSocket socket_;
    int port_ = -1;
    std::vector<char> buffer_;  // one datagram; used by the thread only
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    // Where the thread says that it has entered its loop and left it.
    std::shared_ptr<os::LoopSignal> loop_;

    std::mutex userAgentMutex_;  // guards userAgent_ only; never held with another lock
    std::string userAgent_;

    std::mt19937 tagSource_;  // used by the thread only
};

#endif
