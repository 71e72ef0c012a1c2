// SPDX-License-Identifier: MIT
#include "SipStack.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "SipResponder.h"
#include "os/Sockets.h"

namespace {

constexpr unsigned short kWinsockVersion = 0x0202;
constexpr int kAlreadyInitialised = 1;
constexpr int kFailed = -1;

// Guards every value below. Held while the responder is started and stopped;
// the responder's thread never takes it.
std::mutex stateMutex;

// On the heap, so that no static destructor ever meets a running thread: a
// host that never calls sipx_quit leaves the thread to the end of the process.
SipResponder* responder = nullptr;
std::string userAgent;
int mode = 0;
int firstMediaPort = 0;
int secondMediaPort = 0;

}  // namespace

int sipx_init(int /*reserved1*/, int /*reserved2*/, int sipPort, int /*reserved4*/) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (responder != nullptr) return kAlreadyInitialised;
    // Counted, so the caller's own start-up stays in force after sipx_quit.
    if (os::SocketStartup(kWinsockVersion) != 0) return kFailed;
    SipResponder* started = new (std::nothrow) SipResponder();
    if (started == nullptr || !started->Start(sipPort, userAgent)) {
        delete started;
        os::SocketCleanup();
        return kFailed;
    }
    responder = started;
    return 0;
}

void sipx_set_mode(int newMode) {
    std::lock_guard<std::mutex> lock(stateMutex);
    mode = newMode;
}

void sipx_set_user_agent(const char* newUserAgent) {
    std::lock_guard<std::mutex> lock(stateMutex);
    // A line break would let the text end the header early.
    const bool usable = newUserAgent != nullptr && std::strpbrk(newUserAgent, "\r\n") == nullptr;
    try {
        userAgent = usable ? newUserAgent : "";
    } catch (...) {
        userAgent.clear();
    }
    if (responder != nullptr) responder->SetUserAgent(userAgent);
}

void sipx_set_media_port(int firstPort, int secondPort) {
    std::lock_guard<std::mutex> lock(stateMutex);
    firstMediaPort = firstPort;
    secondMediaPort = secondPort;
}

void sipx_quit() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (responder == nullptr) return;
    delete responder;  // stops and joins the thread, closes the port
    responder = nullptr;
    os::SocketCleanup();
}

int sipx_get_mode() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return mode;
}

void sipx_get_media_port(int* firstPort, int* secondPort) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (firstPort != nullptr) *firstPort = firstMediaPort;
    if (secondPort != nullptr) *secondPort = secondMediaPort;
}

int sipx_get_sip_port() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return responder != nullptr ? responder->Port() : -1;
}
