#include "foundation/Utilities.h"

#include "WindowsTestMain.h"
#include "fixtures/WaitUntil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Wine hands the clipboard over between processes; an open by another may be refused a moment.
bool OpenClipboardPatiently() {
    return korvid::test::waitUntil([] { return OpenClipboard(nullptr) != FALSE; }, std::chrono::seconds(20));
}

HGLOBAL BlockWith(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Empties the clipboard and puts the blocks on it, each in its format.
void PutOnClipboard(const std::vector<std::pair<UINT, std::string>>& blocks) {
    ASSERT_TRUE(OpenClipboardPatiently());
    EmptyClipboard();
    for (const auto& [format, bytes] : blocks) {
        SetClipboardData(format, BlockWith(bytes.data(), bytes.size()));
    }
    CloseClipboard();
}

std::string Utf16Bytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

std::u16string WithLoneSurrogate() {
    std::u16string text = u"é?日";
    text[1] = char16_t(0xD83D);
    return text;
}

struct ClipboardCase {
    const char* name;
    UINT format;
    std::string bytes;
    std::string expected;
};

void PrintTo(const ClipboardCase& clipboardCase, std::ostream* out) {
    *out << clipboardCase.name;
}

class ClipboardTest : public testing::TestWithParam<ClipboardCase> {};

TEST_P(ClipboardTest, GivesTheTextAsUtf8) {
    PutOnClipboard({{GetParam().format, GetParam().bytes}});
    EXPECT_EQ(util::GetClipboard(), GetParam().expected);
}

// Wine ends its copy of a text block with a NUL in the block's last character; the reader must
// stop there and not look past the block for one.
TEST(ClipboardBlock, NothingPastABlockWithoutClosingNul) {
    PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(u"abcdefgh")}});
    std::string text = util::GetClipboard();
    EXPECT_TRUE(text == "abcdefgh" || text == "abcdefg") << text;
}

const std::u16string kUnicode = u"Préset «Ωμέγα» 日本語 ✈ \U0001F600";

INSTANTIATE_TEST_SUITE_P(
    Contents, ClipboardTest,
    testing::Values(
        ClipboardCase{"UnicodeText", CF_UNICODETEXT, Utf16Bytes(kUnicode + u'\0'),
                      "Préset «Ωμέγα» 日本語 ✈ \U0001F600"},
        ClipboardCase{"NulInside", CF_UNICODETEXT, Utf16Bytes(std::u16string_view(u"before\0after\0", 13)), "before"},
        ClipboardCase{"LoneSurrogate", CF_UNICODETEXT, Utf16Bytes(WithLoneSurrogate() + u'\0'), "é\uFFFD日"},
        ClipboardCase{"AnsiTextOnly", CF_TEXT, std::string("plain ASCII text\0", 17), "plain ASCII text"}),
    [](const testing::TestParamInfo<ClipboardCase>& info) { return std::string(info.param.name); });

TEST(ClipboardEmpty, GivesNothingForAnEmptyClipboard) {
    PutOnClipboard({});
    EXPECT_EQ(util::GetClipboard(), "");
}

TEST(ClipboardEmpty, GivesNothingWithoutText) {
    UINT format = RegisterClipboardFormatW(L"Korvid test bytes");
    PutOnClipboard({{format, "not text"}});
    EXPECT_EQ(util::GetClipboard(), "");
}

TEST(ClipboardEmpty, GivesNothingWhileAnotherThreadHoldsItOpenAndLeavesItOpen) {
    PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(std::u16string_view(u"held\0", 5))}});
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE read = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool stillOpen = false;
    std::thread holder([&] {
        // Held by a window: wine lets a second opener without a window in when the first had none.
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        bool open = window != nullptr && OpenClipboard(window);
        SetEvent(opened);
        WaitForSingleObject(read, INFINITE);
        stillOpen = open && GetOpenClipboardWindow() == window;
        if (open) {
            CloseClipboard();
        }
        DestroyWindow(window);
    });
    WaitForSingleObject(opened, INFINITE);
    std::string text = util::GetClipboard();
    SetEvent(read);
    holder.join();
    CloseHandle(opened);
    CloseHandle(read);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(stillOpen);
}

} // namespace
