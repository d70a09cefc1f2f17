// The Network page against the simulated recorder: typing rules, the sections its applier
// sends for each change, the address and port the client moves to, and the recorder
// answering at its new port or loopback address.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "../support/DrawnWindow.h"
#include "../support/SettingsSheetHarness.h"
#include "core/ConfigRecords.h"
#include "core/ServerAddress.h"
#include "net/PendingAddress.h"
#include "net/SysConfig.h"
#include "settings/CDNSPage.h"
#include "settings/NetworkConfigPage.h"
#include "sheet/PageToolkit.h"
#include "sim/Fault.h"

namespace {

using ormidon::test::SettingsSheetTest;
using ormidon::test::SheetSetup;
using NP = NetworkConfigPage;

// A port nobody listens on right now, within what the page lets the operator type.
uint16_t FreePort() {
    // Tries loopback ports 9100 to 9999, the top of the page's typing range. A successful bind
    // means nothing listens there. The socket is closed before the port is returned, and 0 is
    // returned when every port is taken.
    for (uint16_t port = 9100; port < 10000; ++port) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        if (free) return port;
    }
    return 0;
}

class NetworkPageTest : public SettingsSheetTest {
  protected:
    // Clears the new-port and new-address flags so that a move requested in one test is not
    // carried into the next.
    void TearDown() override {
        g_fNewWebPort = 0;
        g_fNewServerAddress = 0;
        SettingsSheetTest::TearDown();
    }
    // Logs in, lets `edit` change the records as if the device had sent them so, opens the
    // sheet on the Network page.
    void Open(const SheetSetup& setup, const std::function<void()>& edit = {}) {
        // The edit runs after login but before the sheet exists, so the page reads the edited
        // records when it opens. The server log is cleared last, so Writes sees only what APPLY
        // sends.
        LogIn(setup);
        if (edit) edit();
        sheet = std::make_unique<MySystemDialog>("System setting", &host, 0);
        sheet->Create();
        app.f_SystemDialogOpen = 1;
        ormidon::testing::ProcessEventsFor(10);
        device.Server().ClearLog();
    }
    QLineEdit* PortEdit() { return Control<QLineEdit>(NP::kIdWebPort); }
    sheet::IPv4Edit* AddressEdit() {
        return dynamic_cast<sheet::IPv4Edit*>(Control(NP::kIdServerIP));
    }
    void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Takes the text from "Option=" up to the first '&', so "Option=PPPOE&…" gives "PPPOE".
    std::vector<std::string> Options() {
        std::vector<std::string> options;
        for (const auto& write : Writes("/SetSysCfg.cgi")) {
            const std::size_t from = write.query.find("Option=") + 7;
            options.push_back(write.query.substr(from, write.query.find('&') - from));
        }
        return options;
    }
    // APPLY; true when the sheet paused for the device to move.
    bool ApplyPaused() {
        // Counts simulated clock ticks across APPLY. An elapsed count of at least
        // kApplyNetworkPause means the sheet waited for the device to move. The unsigned
        // subtraction still gives the elapsed count across a wrap.
        const uint32_t before = clock.TickCount();
        PressApply();
        return clock.TickCount() - before >= MySystemDialog::kApplyNetworkPause;
    }
};

TEST_F(NetworkPageTest, PortTypingKeepsDigitsWithinTheLoginsRangeAndAnEmptyPortHoldsTheSheet) {
    Open({});
    struct Case {
        const char* typed;
        const char* shown;
    };
    // "12a34" loses its letter, "65000" is held to the top of the range 9999, and "0" is raised to
    // the lowest port, 1.
    for (const Case& c : {Case{"12a34", "1234"}, Case{"65000", "9999"}, Case{"0", "1"}}) {
        Type(PortEdit(), c.typed);
        EXPECT_EQ(PortEdit()->text(), c.shown) << c.typed;
    }
    PortEdit()->clear();
    EXPECT_FALSE(ShowPage("Mail"));
    // APPLY with the port empty: the page keeps the sheet, nothing goes out.
    PressApply();
    // One 4090 box comes from the page switch refused above and one from this APPLY.
    EXPECT_EQ(boxes.Ids(), (std::vector<uint32_t>{4090, 4090}));
    EXPECT_TRUE(sheet->IsWindowOpen());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(NetworkPageTest, AStoredPortAboveTheTypingRangeGoesBackUnchanged) {
    // A stored port of 10000 is shown as it is. APPLY neither sends nor pauses, because the
    // unchanged value is not re-validated against the typing range.
    Open({}, [this] { WriteUInt(app.m_Cfg_IP, IpRecord::wWebPort, 10000); });
    EXPECT_EQ(PortEdit()->text(), "10000");
    EXPECT_FALSE(ApplyPaused());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(NetworkPageTest, TypeChangesSendIpAndChooseWhereTheClientFindsTheDevice) {
    struct Case {
        const char* name;
        uint8_t storedType;
        const char* domain;
        int radio;
        std::string expectedAddress;  // empty: the client stays where it is
    };
    // expectedAddress is where the client should find the device afterwards. Going to static moves
    // it to the stored IP 127.0.1.20. DHCP moves it to the DDNS domain only if one is set. PPPoE
    // moves it to the domain.
    const Case cases[] = {
        {"PPPoE to static", 1, "dev.example.test", NP::kIdStatic, "127.0.1.20"},
        {"static to DHCP without domain", 0, "", NP::kIdDhcp, ""},
        {"static to DHCP with domain", 0, "dev.example.test", NP::kIdDhcp, "dev.example.test"},
        {"static to PPPoE", 0, "dev.example.test", NP::kIdPppoe, "dev.example.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the client's address each round, since an earlier case may have moved it.
        SetServerName("127.0.0.1");
        Open({}, [&] {
            // The recorder takes only loopback addresses.
            WriteIPv4(app.m_Cfg_IP, IpRecord::byIPAddress, 0x7F000114);  // 127.0.1.20
            WriteUInt(app.m_Cfg_IP, IpRecord::byIPType, c.storedType);
            WriteText(app.m_Cfg_SMTP, SmtpRecord::szDDNSDomain, c.domain);
        });
        Control<QRadioButton>(c.radio)->click();
        // Copied after the click and before APPLY. Only byte 0x16, the type, should differ, set to
        // the radio's offset from kIdStatic, so static writes 0.
        std::array<uint8_t, 24> expected = app.m_Cfg_IP;
        expected[0x16] = static_cast<uint8_t>(c.radio - NP::kIdStatic);
        EXPECT_TRUE(ApplyPaused());
        ASSERT_EQ(Options(), std::vector<std::string>{"IP"});
        EXPECT_EQ(Writes()[0].body, std::string(expected.begin(), expected.end()));
        EXPECT_EQ(GetServerName(), c.expectedAddress.empty() ? "127.0.0.1" : c.expectedAddress);
        sheet.reset();
    }
}

TEST_F(NetworkPageTest, APppoePasswordAloneSendsPppoeOnlyWithoutPause) {
    for (const std::string firmware : {"1051", "1052"}) {
        SCOPED_TRACE(firmware);
        Open({.firmware = firmware});
        const bool narrow = firmware == "1051";
        // Firmware 1051 uses the older PPPOE record: the password is a 16-byte field at 0x34
        // taking 15 characters. 1052 uses a 32-byte field at 0x24 taking 31 characters. The typed
        // 40 characters are cut to that limit.
        std::array<uint8_t, 68> expected = narrow ? app.m_Cfg_PPPOE_Old : app.m_Cfg_PPPOE;
        QLineEdit* password = Control<QLineEdit>(NP::kIdPppoePassword);
        Control<QRadioButton>(NP::kIdPppoe)->click();
        ASSERT_TRUE(password->isVisible());
        Type(password, QString(40, 'p'));
        const std::size_t limit = narrow ? 15 : 31;
        EXPECT_EQ(password->text().size(), static_cast<qsizetype>(limit));
        // Returning to the stored type means the IP record is unchanged, so only PPPOE goes out
        // and the sheet does not pause.
        Control<QRadioButton>(NP::kIdStatic)->click();  // back to the stored type
        // Zeroes the whole field, then writes the limit's worth of 'p', leaving the final byte as
        // the terminating zero.
        std::fill_n(expected.begin() + (narrow ? 0x34 : 0x24), narrow ? 16 : 32, 0);
        std::fill_n(expected.begin() + (narrow ? 0x34 : 0x24), limit, 'p');
        EXPECT_FALSE(ApplyPaused());
        ASSERT_EQ(Options(), std::vector<std::string>{"PPPOE"});
        EXPECT_EQ(Writes()[0].body, std::string(expected.begin(), expected.end()));
        sheet.reset();
    }
}

TEST_F(NetworkPageTest, TheBitRateIsShownAndSentByFamilyAndOutOfRangeValuesGoBackUnchanged) {
    // P5xK from "3000": IP goes on every APPLY, with the stored 9 and type 7 kept.
    Open({.firmware = "3050"}, [this] {
        WriteUInt(app.m_Cfg_IP, IpRecord::byBitRate, 9);
        WriteUInt(app.m_Cfg_IP, IpRecord::byIPType, 7);
        WriteUInt(app.m_Cfg_SMTP, SmtpRecord::byDDNSEnable, 1);
    });
    QComboBox* bitRate = Control<QComboBox>(NP::kIdBitRate);
    EXPECT_TRUE(bitRate->isVisible());
    EXPECT_TRUE(bitRate->isEnabled());
    EXPECT_EQ(bitRate->currentText(), "   MAX");
    EXPECT_TRUE(Control<QRadioButton>(NP::kIdPppoe)->isChecked());
    EXPECT_FALSE(AddressEdit()->isEnabled());
    const std::array<uint8_t, 24> stored = app.m_Cfg_IP;
    EXPECT_FALSE(ApplyPaused());
    ASSERT_EQ(Options(), std::vector<std::string>{"IP"});
    EXPECT_EQ(Writes()[0].body, std::string(stored.begin(), stored.end()));
    sheet.reset();

    struct Case {
        const char* product;
        const char* firmware;
        bool shown;
    };
    for (const Case& c :
         {Case{"P51K", "2999", false}, Case{"P62K", "1010", false}, Case{"T18D", "1010", true}}) {
        SCOPED_TRACE(c.product);
        Open({.product = c.product, .firmware = c.firmware});
        bitRate = Control<QComboBox>(NP::kIdBitRate);
        EXPECT_EQ(bitRate->isVisible(), c.shown);
        // Only the P5xK takes a bit rate back.
        EXPECT_FALSE(bitRate->isEnabled());
        EXPECT_FALSE(ApplyPaused());
        EXPECT_TRUE(Writes().empty());
        sheet.reset();
    }
}

TEST_F(NetworkPageTest, TheN2xVPageShowsNothingAndIsNeverApplied) {
    Open({.product = "N27V", .firmware = "1010"});
    EXPECT_FALSE(PortEdit()->isVisible());
    EXPECT_FALSE(AddressEdit()->isVisible());
    // Text set straight into the hidden edit still never reaches the device.
    PortEdit()->setText("8080");
    EXPECT_FALSE(ApplyPaused());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(NetworkPageTest, AFailedIpSendLeavesTheClientWhereTheDeviceIs) {
    Open({});
    const uint16_t port = app.CSettingINI.m_wWebPort;
    Type(PortEdit(), "8081");
    // The 500 fault makes the IP write fail: the 4012 box shows and no port move is flagged.
    device.Server().AddFault(ormidon::sim::Fault::Status(500, "/SetSysCfg.cgi"));
    PressApply();
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{4012});
    EXPECT_EQ(g_fNewWebPort.load(), 0);
    // The next answered request does not move the client either.
    ASSERT_EQ(GetSysCfg(CFG_IP, app.m_Cfg_IP.data(), 24), 1);
    EXPECT_EQ(app.CSettingINI.m_wWebPort, port);
}

TEST_F(NetworkPageTest, TheRecorderAnswersAtItsNewPortAndLoopbackAddress) {
    Open({});
    // Uses a port that is really free, so the simulated recorder can move there. The GetSysCfg
    // that follows must reach it: one more logged request, reporting the new port.
    const uint16_t newPort = FreePort();
    Type(PortEdit(), QString::number(newPort));
    EXPECT_TRUE(ApplyPaused());
    EXPECT_EQ(app.CSettingINI.m_wWebPort, newPort);
    const std::size_t logged = device.Server().LogSize();
    EXPECT_EQ(GetSysCfg(CFG_IP, app.m_Cfg_IP.data(), 24), 1);
    EXPECT_EQ(device.Server().LogSize(), logged + 1);
    EXPECT_EQ(ReadUInt(app.m_Cfg_IP, IpRecord::wWebPort), newPort);

    // Builds the sheet again without Open, so the session stays on the new port and the server log
    // is not cleared.
    sheet = std::make_unique<MySystemDialog>("System setting", &host, 0);
    sheet->Create();
    ormidon::testing::ProcessEventsFor(10);
    AddressEdit()->SetAddress(0x7F000002);
    EXPECT_TRUE(ApplyPaused());
    EXPECT_EQ(GetServerName(), "127.0.0.2");
    EXPECT_EQ(GetSysCfg(CFG_IP, app.m_Cfg_IP.data(), 24), 1);
    EXPECT_EQ(ReadIPv4(app.m_Cfg_IP, IpRecord::byIPAddress), 0x7F000002u);
}

// The simulated recorder refuses an address off this computer, as the device refuses a
// write: the page shows its failure and the client stays where the recorder is. A host name
// refused on the DDNS page, which the client keeps in its copy, is not turned to either by
// a switch to PPPoE in the same APPLY.
TEST_F(NetworkPageTest, TheRecorderRefusesAnAddressOffThisComputerAndTheClientStays) {
    Open({});
    const std::string address = GetServerName();
    const std::string stored = *device.Section("IP");
    AddressEdit()->SetAddress(0x0A000005);  // 10.0.0.5
    PressApply();
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{4012});
    EXPECT_EQ(*device.Section("IP"), stored);
    ASSERT_EQ(GetSysCfg(CFG_SMTP, app.m_Cfg_SMTP.data(), 440), 1);
    EXPECT_EQ(GetServerName(), address);
    sheet.reset();

    // A DDNS domain typed in the same APPLY is sent first as SMTP, then the PPPoE switch sends IP.
    // Both are refused, and the client does not move to the typed domain.
    Open({});
    ASSERT_TRUE(ShowPage("DDNS"));
    Control<QLineEdit>(CDNSPage::kIdDomain)->setText("dev.example.test");
    ASSERT_TRUE(ShowPage("Network"));
    Control<QRadioButton>(NP::kIdPppoe)->click();
    PressApply();
    EXPECT_EQ(boxes.Ids(), (std::vector<uint32_t>{4012, 4012, 4012}));
    EXPECT_EQ(Options(), (std::vector<std::string>{"SMTP", "IP"}));
    EXPECT_EQ(*device.Section("IP"), stored);
    ASSERT_EQ(GetSysCfg(CFG_IP, app.m_Cfg_IP.data(), 24), 1);
    EXPECT_EQ(GetServerName(), address);
}

TEST_F(NetworkPageTest, ThePageIsDrawn) {
    // Firmware 3050 with stored type 1 shows the PPPoE user and password fields. The check
    // requires each listed control to be drawn whole on the active page.
    Open({.firmware = "3050"}, [this] { WriteUInt(app.m_Cfg_IP, IpRecord::byIPType, 1); });
    ormidon::test::ExpectControlsWhole(
        sheet.get(), sheet->GetActivePage(),
        {NP::kIdServerIP, NP::kIdGateway, NP::kIdNetMask, NP::kIdWebPort, NP::kIdStatic,
         NP::kIdPppoe, NP::kIdDhcp, NP::kIdPppoeUserName, NP::kIdPppoePassword});
    EXPECT_FALSE(ormidon::testing::SaveScreenshot(sheet.get(), "settings-network").empty());
}

}  // namespace
