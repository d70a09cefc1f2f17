// The computer a window's program names (WM_CLIENT_MACHINE) against this computer's name: the
// whole name, whatever else the bytes that another program wrote hold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/window/ClientMachine.h"

namespace ormidon {
namespace {

TEST(ClientMachineTest, OnlyTheWholeNameNamesTheHost) {
    using namespace std::string_view_literals;
    const struct {
        const char* name;
        std::string_view machine;
        std::string_view host;
        bool named;
    } cases[] = {
        {"the same name", "recorder-desk", "recorder-desk", true},
        {"in other letter case", "Recorder-DESK", "recorder-desk", true},
        {"with a terminating zero", "recorder-desk\0"sv, "recorder-desk", true},
        {"with several zeros", "recorder-desk\0\0\0"sv, "recorder-desk", true},
        {"a longer name", "recorder-desk.example.org", "recorder-desk", false},
        {"a shorter name", "recorder", "recorder-desk", false},
        {"a zero inside", "recorder\0desk"sv, "recorder-desk", false},
        {"a name and bytes after its zero", "recorder-desk\0x"sv, "recorder-desk", false},
        {"nothing", "", "recorder-desk", false},
        {"only zeros", "\0\0"sv, "recorder-desk", false},
        // Letters of other scripts are compared as they are.
        {"bytes above ASCII",
         "r\xc3\xa9"
         "corder",
         "r\xc3\x89"
         "corder",
         false},
        {"no name of this computer's", "", "", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(NamesHost(test.machine, test.host), test.named);
    }
}

TEST(ClientMachineTest, ThisComputerHasAWholeName) {
    const std::string host = ThisHostName();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.find('\0'), std::string::npos);
    EXPECT_TRUE(NamesHost(host, host));
}

}  // namespace
}  // namespace ormidon
