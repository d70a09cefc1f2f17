/*
 * Shows and edits the FTP upload settings held in the application's FTP configuration record:
 * server, user name, password, port and directory. OnInitDialog builds the edit boxes, reads the
 * record into the m_str and m_nPort members and pushes them to the boxes through
 * UpdateData(false). Apply pulls the members back with UpdateData(true), writes only the fields
 * that differ from the sheet's baseline, and sends the FTP section once if anything changed.
 * OnPortEdited and OnKillActive keep the port box holding a number from 1 to 65535, and refuse to
 * leave the page while that box is empty.
 */
#include "settings/FTPPropertyPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <span>

#include "core/AppObject.h"
#include "core/ConfigRecords.h"
#include "core/ConfigSection.h"
#include "platform/MessageBox.h"
#include "settings/DeviceText.h"
#include "settings/MySystemDialog.h"
#include "settings/SectionWrite.h"
#include "sheet/PageToolkit.h"

namespace {

constexpr int kMaxServerChars = 31;
constexpr int kMaxAccountChars = 15;
constexpr uint32_t kMaxPort = 65535;

// A stored value longer than the box's limit is shown as an empty box rather than cut: a 40-byte
// server with limit 31 gives an empty server box.
QString ShownOrEmpty(const std::string& stored, std::size_t limit) {
    return stored.size() > limit ? QString() : settings::DeviceText(stored);
}

}  // namespace

FTPPropertyPage::FTPPropertyPage(PageSheet& sheet) : CPropertyPage(sheet, PageKind::FTP) {}

void FTPPropertyPage::OnInitDialog() {
    using namespace sheet;
    MakeLabel(this, 0, "Server  : ", Scaled(QRect(20, 22, 90, 20)));
    m_server = MakeTextEdit(this, kIdServer, kMaxServerChars, Scaled(QRect(115, 20, 220, 22)));
    MakeLabel(this, 0, "UserName : ", Scaled(QRect(20, 52, 90, 20)));
    m_user = MakeTextEdit(this, kIdUserName, kMaxAccountChars, Scaled(QRect(115, 50, 150, 22)));
    MakeLabel(this, 0, "Password : ", Scaled(QRect(20, 82, 90, 20)));
    m_password = MakeTextEdit(this, kIdPassword, kMaxAccountChars, Scaled(QRect(115, 80, 150, 22)));
    m_password->setEchoMode(QLineEdit::Password);
    MakeLabel(this, 0, "Port : ", Scaled(QRect(20, 112, 90, 20)));
    // Five characters are enough for the largest port, 65535.
    m_port = MakeTextEdit(this, kIdPort, 5, Scaled(QRect(115, 110, 70, 22)));
    MakeLabel(this, 0, "Directory :", Scaled(QRect(20, 142, 90, 20)));
    m_directory =
        MakeTextEdit(this, kIdDirectory, kMaxServerChars, Scaled(QRect(115, 140, 220, 22)));
    connect(m_port, &QLineEdit::textEdited, this, [this] { OnPortEdited(); });

    // The site list of the dialog is never shown.
    auto* sites = new ReportList(this, kIdSiteList,
                                 {{"Username", 60}, {"Ftp site", 180}, {"Port number", 40}},
                                 Scaled(QRect(20, 170, 300, 80)));
    QList<QWidget*> unused = {sites};
    unused << MakeButton(this, 1276, "ADD", QRect()) << MakeButton(this, 1277, "DELETE", QRect())
           << MakeButton(this, 1278, "EDIT", QRect()) << MakeButton(this, 1284, "OK", QRect());
    for (QWidget* control : unused) {
        control->hide();
        control->setEnabled(false);
    }

    const std::span<const uint8_t> ftp = g_lpApp->m_Cfg_FTP;
    m_strServer = ShownOrEmpty(ReadText(ftp, FtpRecord::szFtpServer), kMaxServerChars);
    m_strUserName = ShownOrEmpty(ReadText(ftp, FtpRecord::szFtpUserName), kMaxAccountChars);
    m_strPassword = ShownOrEmpty(ReadText(ftp, FtpRecord::szFtpPassword), kMaxAccountChars);
    m_strDirectory = ShownOrEmpty(ReadText(ftp, FtpRecord::szFtpDirectory), kMaxServerChars);
    m_nPort = ReadUInt(ftp, FtpRecord::wFtpPort);
    // Must come after the boxes are made, since UpdateData returns at once while m_port is still
    // null.
    UpdateData(false);
}

void FTPPropertyPage::OnPortEdited() {
    // An empty box is let through while typing, so the operator can clear it and retype;
    // OnKillActive refuses to leave the page with it empty.
    if (m_port->text().isEmpty()) return;
    uint32_t port = sheet::ParseDigits(m_port->text()).value_or(0);
    // Text that is not digits parses as 0, so it falls back to kDefaultPort along with
    // out-of-range numbers: typing 70000 shows the message and replaces the text.
    if (port == 0 || port > kMaxPort) {
        ShowMessage(kMsgWrongPort);
        port = kDefaultPort;
    }
    const QString shown = QString::number(port);
    // Only a changed text is set back, e.g. "080" becomes "80" with the cursor at the end; an
    // unchanged text is left alone so the cursor does not jump.
    if (shown != m_port->text()) {
        m_port->setText(shown);
        m_port->setCursorPosition(static_cast<int>(shown.size()));
    }
}

bool FTPPropertyPage::OnKillActive() {
    if (m_port != nullptr && m_port->text().isEmpty()) {
        ShowMessage(kMsgTypePort);
        return false;
    }
    return true;
}

void FTPPropertyPage::UpdateData(bool save) {
    if (m_port == nullptr) return;
    if (save) {
        m_strServer = m_server->text();
        m_strUserName = m_user->text();
        m_strPassword = m_password->text();
        m_strDirectory = m_directory->text();
        // Text that does not parse leaves the last good port in m_nPort.
        if (const std::optional<uint32_t> port = sheet::ParseDigits(m_port->text()))
            m_nPort = *port;
        return;
    }
    m_server->setText(m_strServer);
    m_user->setText(m_strUserName);
    m_password->setText(m_strPassword);
    m_directory->setText(m_strDirectory);
    m_port->setText(QString::number(m_nPort));
}

int FTPPropertyPage::Apply() {
    // Nothing is read or written before the page has been built.
    if (!HasWindow() || g_lpApp == nullptr) return 0;
    UpdateData(true);
    const ApplyBaseline& base = Sheet().Baseline();
    const std::span<uint8_t> ftp = g_lpApp->m_Cfg_FTP;
    bool send = false;
    const auto rewrite = [&](const QString& page, const std::string& baseline, RecordField field) {
        const std::string text = settings::DeviceBytes(page);
        // Unchanged text is skipped, and text as long as the field's width or longer is dropped
        // rather than cut, so the stored value stays.
        if (text == baseline || text.size() >= field.width) return;
        WriteText(ftp, field, text);
        send = true;
    };
    rewrite(m_strServer, base.strFtpServer, FtpRecord::szFtpServer);
    rewrite(m_strUserName, base.strFtpUserName, FtpRecord::szFtpUserName);
    rewrite(m_strPassword, base.strFtpPassword, FtpRecord::szFtpPassword);
    rewrite(m_strDirectory, base.strFtpDirectory, FtpRecord::szFtpDirectory);
    // The port is written only when it differs from the baseline and lies in 1..65535.
    if (m_nPort != base.wFtpPort && m_nPort >= 1 && m_nPort <= kMaxPort) {
        WriteUInt(ftp, FtpRecord::wFtpPort, m_nPort);
        send = true;
    }
    // One section write carries every field changed above.
    if (send) settings::WriteSection(CFG_FTP);
    return 0;
}
