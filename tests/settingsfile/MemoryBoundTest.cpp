// SPDX-License-Identifier: MIT
// What a load and a save hold at their peak, against the size of a settings
// file near the size bound, in each encoding the reader knows: the text is
// held as it is, never converted, and a save holds the file read again
// under the lock and its edited copy, not the batch's snapshot beside them.
// Linux: the counting operator new reaches the shared libraries on ELF only,
// and the C library tells each block's size.
#include <gtest/gtest.h>

#include <string>

#include "AllocationFailure.h"
#include "BaseMgrSettingsImpl.h"
#include "FileBytes.h"
#include "SettingFile.h"
#include "TemporaryFolder.h"
#include "Utf16Bytes.h"

namespace {

// Room below the bound for the value that each save changes.
constexpr std::size_t kFileBytes = CSettingFileImpl::kMostBytes - 4096;

// The bounds that docs/RELIABILITY.md states.
constexpr double kMostHeldByALoad = 1.5;
constexpr double kMostHeldByASave = 3.0;

std::string PlainFile() {
    std::string text = "[Other]\r\n";
    for (int i = 0; text.size() < kFileBytes - 200; ++i) text += "Key" + std::to_string(i) + "=Value\r\n";
    return text + "[BaseMgrSetting]\r\nSIPLocalPort=5070\r\nEnableIPv6=1\r\n";
}

std::string Utf16File() {
    std::u16string text = u"[Other]\r\n";
    for (int i = 0; text.size() * 2 < kFileBytes - 200; ++i)
        text += u"\u540d\u79f0=\u5317\u4eac\u5e02\u6d77\u6dc0\u533a\u4e2d\u5173\u6751\u5927\u8857\r\n";
    return Utf16Bytes(text + u"[BaseMgrSetting]\r\nSIPLocalPort=5070\r\nEnableIPv6=1\r\n");
}

TEST(MemoryBound, ALoadAndASaveHoldAFewTimesTheFileInEitherEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"plain bytes", PlainFile()}, {"UTF-16 of Chinese values", Utf16File()}};
    TemporaryFolder folder;
    CBaseMgrSettingsImpl* settings = CBaseMgrSettingsImpl::instance();
    ASSERT_NE(settings, nullptr);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string path = folder.File("client.ini");
        WriteBytes(path, each.bytes);
        const double size = static_cast<double>(each.bytes.size());

        testing_support::StartCountingHeap();
        const int loaded = settings->LoadSettings(path.c_str());
        const std::size_t loadPeak = testing_support::StopCountingHeap();
        ASSERT_EQ(loaded, 0);
        if (loadPeak == 0) GTEST_SKIP() << "the C library does not tell a block's size";
        EXPECT_EQ(settings->GetSIPLocalPort(), 5070);
        EXPECT_LE(loadPeak / size, kMostHeldByALoad) << loadPeak << " bytes held";

        ASSERT_EQ(settings->SetSIPLocalPort(5072), 0);
        testing_support::StartCountingHeap();
        const int saved = settings->SaveSettings(path.c_str());
        const std::size_t savePeak = testing_support::StopCountingHeap();
        ASSERT_EQ(saved, 0);
        EXPECT_LE(savePeak / size, kMostHeldByASave) << savePeak << " bytes held";
        EXPECT_NE(ReadBytes(path), each.bytes) << "the save changed the file";
    }
    CBaseMgrSettingsImpl::destroy();
}

}  // namespace
