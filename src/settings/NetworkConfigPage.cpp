/*
 * Builds the network settings page, which holds the address type radios, the static address,
 * gateway and mask, the web port, the bit rate and the PPPoE user name and password. OnInitDialog
 * creates the controls, reads the IP and PPPoE records from the application object into member
 * fields, and then UpdateData(false) copies those fields into the controls. Apply first calls
 * UpdateData(true) to copy the controls back. It compares each field with the sheet's baseline,
 * patches only the changed bytes in the stored blocks, and sends CFG_PPPOE before CFG_IP. The
 * g_fNew* flags and their values say where the client should reconnect, and they are cleared again
 * when the IP section cannot be written.
 */
#include "settings/NetworkConfigPage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <span>

#include "core/AppObject.h"
#include "core/ConfigRecords.h"
#include "core/ConfigSection.h"
#include "core/DeviceIdentity.h"
#include "net/DeviceInfo.h"
#include "net/PendingAddress.h"
#include "platform/MessageBox.h"
#include "settings/DeviceText.h"
#include "settings/MySystemDialog.h"
#include "settings/SectionWrite.h"
#include "sheet/PageToolkit.h"

// Global copy of the address type the page shows; set at init (except on the N2xV) and on every
// radio click.
uint8_t g_byNetworkType = 0;

namespace {

// Index of the last of the five bit rate rows ("MAX"); a stored value above it is shown as that
// row.
constexpr int kBitRateLast = 4;

// A view onto the application's IP record bytes, so WriteIPv4 and WriteUInt in Apply change that
// copy in place before CFG_IP is sent.
std::span<uint8_t> Ip() { return g_lpApp->m_Cfg_IP; }

std::string Dotted(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

// The P5xK from "3000" limits its bit rate, and the applier sends it there.
bool SendsBitRate() { return IsP5xKModel() && FirmwareAtLeast("3000"); }

}  // namespace

NetworkConfigPage::NetworkConfigPage(PageSheet& sheet) : CPropertyPage(sheet, PageKind::Network) {}

// The edits accept up to 31 characters, so the narrower 15-character limit is only enforced by
// OnPppoeEdited as the operator types.
int NetworkConfigPage::PppoeTextLimit() { return UsesNarrowPppoe() ? 15 : 31; }

void NetworkConfigPage::OnInitDialog() {
    using namespace sheet;
    // Collects every control so that the N2xV branch can hide them all at once.
    QList<QWidget*> all;
    all << MakeGroup(this, 1462, "IP TYPE", Scaled(QRect(10, 5, 380, 48)));
    const char* radioTexts[] = {"    Static IP", "    PPPOE", "    DHCP"};
    // The radio's index is passed as the address type itself, and ShowTypeControls maps a type
    // back to index 0 (static), 2 (DHCP) or 1 (anything else).
    for (int i = 0; i < 3; ++i) {
        m_radio[i] =
            MakeRadio(this, kIdStatic + i, radioTexts[i], Scaled(QRect(25 + 120 * i, 25, 115, 22)));
        all << m_radio[i];
        connect(m_radio[i], &QRadioButton::clicked, this,
                [this, i] { OnAddressType(static_cast<uint8_t>(i)); });
    }

    const auto row = [](int y) { return Scaled(QRect(110, y, 170, 22)); };
    m_addressControls = {MakeLabel(this, 1397, "Server IP :", Scaled(QRect(20, 65, 85, 20))),
                         MakeLabel(this, 1398, "Gateway :", Scaled(QRect(20, 92, 85, 20))),
                         MakeLabel(this, 1399, "Net Mask :", Scaled(QRect(20, 119, 85, 20)))};
    m_address = new IPv4Edit(this, kIdServerIP, row(63));
    m_gateway = new IPv4Edit(this, kIdGateway, row(90));
    m_mask = new IPv4Edit(this, kIdNetMask, row(117));
    m_addressControls << m_address << m_gateway << m_mask;
    all << m_addressControls;

    all << MakeLabel(this, 1463, "Web Port :", Scaled(QRect(20, 146, 85, 20)));
    m_port = new DigitEdit(this, kIdWebPort, 5, 1, kMaxTypedPort);
    m_port->setGeometry(Scaled(QRect(110, 144, 70, 22)));
    all << m_port;

    auto* bitRateLabel =
        MakeLabel(this, kIdBitRateLabel, "Bit Rate :", Scaled(QRect(20, 173, 85, 20)));
    m_bitRate =
        MakeCombo(this, kIdBitRate, {"256 Kbits", "512 Kbits", "640 Kbits", " 1   Mbits", "   MAX"},
                  Scaled(QRect(110, 171, 110, 22)));
    // activated fires only on the operator's choice, so SetComboIndex in UpdateData never changes
    // m_nBitRate.
    connect(m_bitRate, &QComboBox::activated, this, [this](int index) { m_nBitRate = index; });
    all << bitRateLabel << m_bitRate;

    m_pppoeControls = {MakeGroup(this, 1394, "PPPOE", Scaled(QRect(10, 200, 380, 80))),
                       MakeLabel(this, 1395, "User Name :", Scaled(QRect(20, 222, 85, 20))),
                       MakeLabel(this, 1396, "Password :", Scaled(QRect(20, 249, 85, 20)))};
    // Longer texts are cut while typing; the edit itself takes the widest layout's field.
    m_pppoeUser = MakeTextEdit(this, kIdPppoeUserName, 31, Scaled(QRect(110, 220, 170, 22)));
    m_pppoePassword = MakeTextEdit(this, kIdPppoePassword, 31, Scaled(QRect(110, 247, 170, 22)));
    m_pppoePassword->setEchoMode(QLineEdit::Password);
    m_pppoeControls << m_pppoeUser << m_pppoePassword;
    // Raising the controls in list order keeps the labels and edits above the PPPoE group box that
    // was created first.
    for (QWidget* control : m_pppoeControls) control->raise();
    all << m_pppoeControls;
    connect(m_pppoeUser, &QLineEdit::textEdited, this, [this] { OnPppoeEdited(m_pppoeUser); });
    connect(m_pppoePassword, &QLineEdit::textEdited, this,
            [this] { OnPppoeEdited(m_pppoePassword); });

    CAppObject& app = *g_lpApp;
    const std::span<const uint8_t> ip = Ip();
    // The stored record is read into the member fields first; the controls only receive these
    // values in UpdateData(false).
    m_byIPType = static_cast<uint8_t>(ReadUInt(ip, IpRecord::byIPType));
    const std::span<const uint8_t> pppoe = PppoeBlock(app);
    m_strPppoeUserName = settings::DeviceText(ReadText(pppoe, PppoeUserNameField()));
    m_strPppoePassword = settings::DeviceText(ReadText(pppoe, PppoePasswordField()));
    m_dwAddress = ReadIPv4(ip, IpRecord::byIPAddress);
    m_dwGateway = ReadIPv4(ip, IpRecord::byGateway);
    m_dwMask = ReadIPv4(ip, IpRecord::byNetMask);
    m_iWeb_Port = static_cast<int>(ReadUInt(ip, IpRecord::wWebPort));
    m_nBitRate = static_cast<int>(ReadUInt(ip, IpRecord::byBitRate));

    // On the N2xV the values are still read and UpdateData still fills the hidden controls.
    if (IsN2xVModel()) {
        // The N2xV keeps its address settings to itself: the page shows nothing.
        for (QWidget* control : all) control->hide();
    } else {
        g_byNetworkType = m_byIPType;
        ShowTypeControls(m_byIPType);
        // The bit rate is hidden on the P62K and on the P5xK before firmware "3000".
        if (IsP62KModel() || (IsP5xKModel() && !FirmwareAtLeast("3000"))) {
            bitRateLabel->hide();
            m_bitRate->hide();
        }
        // Shown where the device reports it, but only the P5xK takes it back.
        m_bitRate->setEnabled(SendsBitRate());
    }
    UpdateData(false);
}

void NetworkConfigPage::ShowTypeControls(uint8_t type) {
    // Example: DHCP checks radio 2; any type that is neither static nor DHCP checks the PPPoE
    // radio, 1.
    const int checked = type == IpRecord::kStatic ? 0 : type == IpRecord::kDhcp ? 2 : 1;
    m_radio[checked]->setChecked(true);
    // The address fields stay visible under DHCP and PPPoE, but only a static type lets them be
    // edited.
    for (QWidget* control : m_addressControls) control->setEnabled(type == IpRecord::kStatic);
    const bool pppoe = type != IpRecord::kStatic && type != IpRecord::kDhcp;
    for (QWidget* control : m_pppoeControls) control->setVisible(pppoe);
}

void NetworkConfigPage::OnAddressType(uint8_t type) {
    m_byIPType = type;
    g_byNetworkType = type;
    ShowTypeControls(type);
}

// Example: with a limit of 15, typing a 16th character keeps the first 15 and moves the caret to
// the end.
void NetworkConfigPage::OnPppoeEdited(QLineEdit* edit) {
    const int limit = PppoeTextLimit();
    if (edit->text().size() <= limit) return;
    edit->setText(edit->text().left(limit));
    edit->setCursorPosition(limit);
}

bool NetworkConfigPage::OnKillActive() {
    // A hidden port field (as on the N2xV) is not checked; an empty visible one keeps the operator
    // on the page.
    if (m_port != nullptr && !m_port->isHidden() && m_port->text().isEmpty()) {
        ShowMessage(kMsgTypePort);
        return false;
    }
    return true;
}

void NetworkConfigPage::UpdateData(bool save) {
    // Before OnInitDialog no controls exist, so there is nothing to copy in either direction.
    if (m_port == nullptr) return;
    if (save) {
        m_dwAddress = m_address->Address();
        m_dwGateway = m_gateway->Address();
        m_dwMask = m_mask->Address();
        const std::optional<uint32_t> port = m_port->Value();
        // An empty port becomes -1. Larger values are capped at the largest int, and Apply then
        // rejects anything outside 1..65535.
        m_iWeb_Port = port ? static_cast<int>(std::min<uint32_t>(*port, 0x7FFFFFFF)) : -1;
        // The wide layout's full 32 bytes show cut to 31: untouched, they stay as read.
        m_strPppoeUserName = sheet::OperatorText(m_pppoeUser, m_strPppoeUserName);
        m_strPppoePassword = sheet::OperatorText(m_pppoePassword, m_strPppoePassword);
        return;
    }
    m_address->SetAddress(m_dwAddress);
    m_gateway->SetAddress(m_dwGateway);
    m_mask->SetAddress(m_dwMask);
    // A port of -1 leaves the field as it is.
    if (m_iWeb_Port >= 0) m_port->SetValue(static_cast<uint32_t>(m_iWeb_Port));
    m_pppoeUser->setText(m_strPppoeUserName);
    m_pppoePassword->setText(m_strPppoePassword);
    // Example: a stored bit rate of 7 selects row 4.
    sheet::SetComboIndex(m_bitRate, std::min(m_nBitRate, kBitRateLast));
}

int NetworkConfigPage::Apply() {
    // Returns 0 without a window or an application object, and then nothing is written.
    if (!HasWindow() || g_lpApp == nullptr) return 0;
    UpdateData(true);
    CAppObject& app = *g_lpApp;
    const ApplyBaseline& base = Sheet().Baseline();
    // Both flags are reset on each apply, so an apply that changes nothing asks the client to stay
    // where it is.
    g_fNewWebPort = 0;
    g_fNewServerAddress = 0;

    const std::span<uint8_t> pppoe = PppoeBlock(app);
    const std::string user = settings::DeviceBytes(m_strPppoeUserName);
    const std::string password = settings::DeviceBytes(m_strPppoePassword);
    bool pppoeChanged = false;
    // The names are compared in device bytes, the same form in which the baseline holds them.
    if (user != base.strPppoeUserName) {
        WriteText(pppoe, PppoeUserNameField(), user);
        pppoeChanged = true;
    }
    if (password != base.strPppoePassword) {
        WriteText(pppoe, PppoePasswordField(), password);
        pppoeChanged = true;
    }
    // A failed PPPoE send returns 0 before the IP record is touched.
    if (pppoeChanged && !settings::WriteSection(CFG_PPPOE)) return 0;

    int result = 0;
    bool sendIp = false;
    const std::span<uint8_t> ip = Ip();
    if (m_dwAddress != base.dwIPAddress || m_dwGateway != base.dwGateway ||
        m_dwMask != base.dwNetMask || m_iWeb_Port != base.wWebPort) {
        // An out-of-range or empty port returns 0 with no IP field written; a PPPoE change that
        // was already sent stays sent.
        if (m_iWeb_Port < 1 || m_iWeb_Port > 65535) return 0;
        if (m_dwAddress != base.dwIPAddress) {
            WriteIPv4(ip, IpRecord::byIPAddress, m_dwAddress);
            g_strNewServerAddress.Set(Dotted(m_dwAddress));
            g_fNewServerAddress = 1;
        }
        if (m_dwGateway != base.dwGateway) WriteIPv4(ip, IpRecord::byGateway, m_dwGateway);
        if (m_dwMask != base.dwNetMask) WriteIPv4(ip, IpRecord::byNetMask, m_dwMask);
        if (m_iWeb_Port != base.wWebPort) {
            WriteUInt(ip, IpRecord::wWebPort, static_cast<uint32_t>(m_iWeb_Port));
            g_wNewWebPort = static_cast<uint16_t>(m_iWeb_Port);
            g_fNewWebPort = 1;
        }
        sendIp = true;
        result = 1;
    }

    if (m_byIPType != base.byIPType) {
        WriteUInt(ip, IpRecord::byIPType, m_byIPType);
        sendIp = true;
        result = 1;
        // Where the client finds the device under its new address type.
        const std::string domain = ReadText(app.m_Cfg_SMTP, SmtpRecord::szDDNSDomain);
        // A static type points the client at the address now in the record, whether it was just
        // written or is the old one. A DHCP type without a DDNS domain clears the flag, even one
        // set above for a changed address.
        if (m_byIPType == IpRecord::kStatic) {
            g_strNewServerAddress.Set(Dotted(ReadIPv4(ip, IpRecord::byIPAddress)));
            g_fNewServerAddress = 1;
        } else if (m_byIPType == IpRecord::kPppoe || !domain.empty()) {
            g_strNewServerAddress.Set(domain);
            g_fNewServerAddress = 1;
        } else {
            g_fNewServerAddress = 0;
        }
    }

    // On these models the IP section is sent even when the bit rate is unchanged, but result stays
    // as it was.
    if (SendsBitRate()) {
        if (m_nBitRate != base.nBitRate)
            WriteUInt(ip, IpRecord::byBitRate, static_cast<uint32_t>(m_nBitRate));
        sendIp = true;
    }

    if (sendIp && !settings::WriteSection(CFG_IP)) {
        // The device kept its old address and port: the client must not move away.
        g_fNewWebPort = 0;
        g_fNewServerAddress = 0;
    }
    // Is 1 only when the address, gateway, mask, port or type changed; a bit rate change alone
    // returns 0.
    return result;
}
