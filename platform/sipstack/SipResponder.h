// The stack's UDP port and the thread that answers what arrives on it.
#ifndef SIPSTACK_SIPRESPONDER_H
#define SIPSTACK_SIPRESPONDER_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/BoundSocket.h"

class SipResponder {
public:
    SipResponder() = default;
    ~SipResponder() { Stop(); }
    SipResponder(const SipResponder&) = delete;
    SipResponder& operator=(const SipResponder&) = delete;

    // Binds port for UDP on all interfaces and starts the thread, returning
    // once it runs. False, with nothing left open or running, when either fails.
    bool Start(int port, const std::string& userAgent) noexcept;
    // Wakes the thread (a datagram to itself; failing that, its receive
    // timeout), waits until it has left its loop and closes the port. Not
    // from the thread itself. It never waits for the thread to end: on
    // Windows it may run inside DllMain, where the ending thread would wait
    // for the loader lock that the caller holds.
    void Stop() noexcept;

    void SetUserAgent(const std::string& userAgent) noexcept;
    int Port() const { return port_; }

private:
    void Run() noexcept;
    std::string NextTag();

    os::BoundSocket socket_;
    int port_ = -1;
    std::vector<char> buffer_;  // one datagram; used by the thread only
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    // Set by the thread as its first and its last touch of this object. Start
    // waits for the first: a thread not yet running would, on Windows, first
    // need the loader lock that an unload holds while it stops the thread.
    std::atomic<bool> loopEntered_{false};
    std::atomic<bool> loopLeft_{false};

    std::mutex userAgentMutex_;  // guards userAgent_ only; never held with another lock
    std::string userAgent_;

    std::mt19937 tagSource_;  // used by the thread only
};

#endif
