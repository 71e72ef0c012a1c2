// SPDX-License-Identifier: MIT
// Eight threads take and give back references to the service object at
// random. The test keeps one reference of its own throughout, so the object
// must live until that last one is given back, and die then.
//
// Destruction resets the system settings (the settings object destroys
// CSettings), so a marker port read while a reference is held shows the
// object alive; a lost increment destroys it early (the marker is gone, or
// the sanitizers see the freed object), a lost decrement keeps it past the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"
#include "Settings.h"

extern "C" IBaseMgrService* GetBaseMgrService();

namespace {

constexpr int kThreads = 8;
constexpr int kMarkerPort = 6543;
constexpr int kDefaultSipPort = 5060;
constexpr int kMostHeldPerThread = 6;
constexpr long kMostOperationsPerThread = 200000;
constexpr std::chrono::milliseconds kRunFor(1500);

TEST(ReferenceStress, EightThreadsCountEveryReferenceAndTheLastReleaseDestroysOnce) {
    IBaseMgrService* service = GetBaseMgrService();
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->GetSettings()->SetSIPLocalPort(kMarkerPort), 0);

    std::atomic<bool> go{false};
    std::atomic<long> operations{0};
    std::atomic<long> deadObjectsSeen{0};
    std::atomic<long> otherObjectsHandedOut{0};
    const auto end = std::chrono::steady_clock::now() + kRunFor;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(1000 + t));
            while (!go.load()) std::this_thread::yield();
            int held = 0;
            long done = 0;
            while (done < kMostOperationsPerThread && std::chrono::steady_clock::now() < end) {
                const bool take = held == 0 || (held < kMostHeldPerThread && random() % 2 == 0);
                if (take) {
                    if (random() % 2 == 0) {
                        if (GetBaseMgrService() != service) ++otherObjectsHandedOut;
                    } else {
                        service->AddRef();
                    }
                    ++held;
                } else {
                    service->Release();
                    --held;
                }
                // Reads only: the settings are never changed while threads run.
                if (held > 0 && service->GetSettings()->GetSIPLocalPort() != kMarkerPort) ++deadObjectsSeen;
                ++done;
            }
            for (; held > 0; --held) service->Release();
            operations += done;
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(deadObjectsSeen.load(), 0) << "the object was destroyed while references were held";
    EXPECT_EQ(otherObjectsHandedOut.load(), 0);
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kMarkerPort) << "destroyed before the last Release";
    std::printf("reference stress: %d threads, %ld AddRef/Release operations\n", kThreads, operations.load());

    service->Release();
    EXPECT_EQ(CSettings::Instance()->GetSystemSIPPort(0), kDefaultSipPort) << "the last Release did not destroy it";

    // A new object now: it starts from the initial settings.
    IBaseMgrService* fresh = GetBaseMgrService();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSettings()->GetLanguage(), 1);
    fresh->Release();
}

}  // namespace
