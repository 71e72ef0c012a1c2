// SPDX-License-Identifier: MIT
#include "SipResponder.h"

#include <chrono>
#include <cstdio>

#include "SipReply.h"
#include "os/ModulePin.h"
#include "os/Tick.h"

namespace {

// Largest UDP payload over IPv4.
constexpr int kMaxDatagram = 65507;
// How long the thread waits in one receive; bounds Stop when the wake-up datagram is lost.
constexpr int kReceiveTimeoutMs = 200;
// Pause after a receive error, so a broken socket does not spin the thread.
constexpr std::uint32_t kErrorPauseMs = 20;

std::uint32_t DeviceSeed() noexcept {
    try {
        std::random_device device;
        return device();
    } catch (...) {
        return 0;  // no random device: the clock alone keeps tags apart between runs
    }
}

// The random device is asked once a process (opening it costs tens of
// microseconds, most of a start); the clock keeps the starts apart.
std::uint32_t Seed() {
    static const std::uint32_t device = DeviceSeed();
    return device ^ static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

bool SipResponder::Start(int port, const std::string& userAgent) noexcept {
    try {
        buffer_.resize(kMaxDatagram);
        userAgent_ = userAgent;
        tagSource_.seed(Seed());
        if (!socket_.Bind(os::Transport::kUdp, port)) return false;
        port_ = socket_.LocalPort();
        stopping_ = false;
        loop_ = std::make_shared<os::LoopSignal>();
        // The thread may still be on its way out after Stop has returned, so
        // its code stays loaded for good.
        os::PinThisModule();
        thread_ = std::thread(&SipResponder::ThreadMain, this, loop_);
        return true;
    } catch (...) {
        loop_.reset();
        socket_.Close();
        port_ = -1;
        return false;
    }
}

void SipResponder::Stop() noexcept {
    if (thread_.joinable()) {
        stopping_ = true;
        os::BoundSocket waker;
        if (waker.Bind(os::Transport::kUdp, 0)) waker.SendTo("", 0, os::LoopbackAddress(port_));
        loop_->Close();
        loop_.reset();
        try {
            thread_.detach();
        } catch (...) {
            // Only fails for a thread that is not joinable, which this one is.
        }
    }
    socket_.Close();
    port_ = -1;
}

void SipResponder::SetUserAgent(const std::string& userAgent) noexcept {
    std::lock_guard<std::mutex> lock(userAgentMutex_);
    try {
        userAgent_ = userAgent;
    } catch (...) {
        userAgent_.clear();
    }
}

std::string SipResponder::NextTag() {
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(tagSource_()));
    return text;
}

void SipResponder::ThreadMain(SipResponder* self, std::shared_ptr<os::LoopSignal> loop) noexcept {
    if (!loop->Enter()) return;
    self->Run();
    loop->Leave();
}

void SipResponder::Run() noexcept {
    while (!stopping_) {
        os::PeerAddress from;
        const int size = socket_.ReceiveFrom(buffer_.data(), static_cast<int>(buffer_.size()), kReceiveTimeoutMs, from);
        if (stopping_) break;
        if (size < 0) os::SleepMs(kErrorPauseMs);
        if (size <= 0) continue;
        try {
            std::string userAgent;
            {
                std::lock_guard<std::mutex> lock(userAgentMutex_);
                userAgent = userAgent_;
            }
            std::string reply;
            if (ReplyToDatagram(buffer_.data(), static_cast<std::size_t>(size), userAgent, NextTag(), reply))
                socket_.SendTo(reply.data(), static_cast<int>(reply.size()), from);
        } catch (...) {
            // Out of memory: this datagram goes unanswered, the next may not.
        }
    }
}
