/*
 * Shows and edits the SMTP alarm-mail settings: the mail server, the sender address, whether the
 * server needs a user and password, and a list of alarm recipients. OnInitDialog reads the SMTP
 * record, and the sender through ReadMailFrom, into members and list rows. The add, edit and
 * delete handlers change only the list and m_byRowCount and set m_bListChanged. Apply compares the
 * members with the sheet's baseline, writes what differs and sends the SMTP section, plus SNTP or
 * SYSTEM when the sender address continues into one of them; list rows read from the device keep
 * their stored bytes, so untouched recipients go back unchanged.
 */
#include "settings/MailPropertyPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItem>
#include <algorithm>
#include <span>

#include "core/AppObject.h"
#include "core/ConfigRecords.h"
#include "core/ConfigSection.h"
#include "core/StringTable.h"
#include "platform/MessageBox.h"
#include "settings/CMailAccountEditDlg.h"
#include "settings/DeviceText.h"
#include "settings/MySystemDialog.h"
#include "settings/SectionWrite.h"
#include "sheet/PageToolkit.h"

namespace {

constexpr uint32_t kStringMailAccount = 3014;
constexpr uint32_t kStringAddPrompt = 8329;
constexpr uint32_t kStringEditPrompt = 8330;
constexpr int kMaxServerChars = 63;
constexpr int kMaxAccountChars = 31;
// Where a row read from the device keeps its stored entry.
constexpr int kStoredEntryRole = Qt::UserRole + 1;
// SYSTEM from byte 4: the continuation and the system name after it.
constexpr RecordField kSystemTailAndName{0x04, 32};

QString Text(uint32_t id) {
    const std::string_view text = LoadResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MailPropertyPage::MailPropertyPage(PageSheet& sheet) : CPropertyPage(sheet, PageKind::Mail) {}

// Mode 1 takes the text between the first '<' and the last '>': "Ops <ops@site>" gives "ops@site";
// text lacking either mark, or with '>' before '<', comes back as it is. Any other mode builds the
// stored form from a bare address: "ops@site" gives "ops <ops@site>", and text with no '@', or
// with '@' first, gives "<text>".
QString MailPropertyPage::FormatMailAddress(const QString& text, int mode) {
    if (mode == 1) {
        const qsizetype open = text.indexOf('<');
        const qsizetype close = text.lastIndexOf('>');
        if (open < 0 || close < 0 || close < open) return text;
        return text.mid(open + 1, close - open - 1);
    }
    const qsizetype at = text.indexOf('@');
    if (at > 0) return text.left(at) + " <" + text + ">";
    return "<" + text + ">";
}

// The sender box allows the head part only, or head plus tail when the address continues into
// another section.
int MailPropertyPage::MailFromLimit() {
    return MailFromContinuationSection() == MailFromContinuation::None
               ? static_cast<int>(kMailFromHeadChars)
               : static_cast<int>(kMailFromHeadChars + kMailFromTailChars);
}

void MailPropertyPage::OnInitDialog() {
    using namespace sheet;
    using namespace settings;
    MakeLabel(this, 0, "Server :", Scaled(QRect(10, 12, 80, 20)));
    m_server = MakeTextEdit(this, kIdServer, kMaxServerChars, Scaled(QRect(95, 10, 270, 22)));
    MakeLabel(this, 0, "Mail from :", Scaled(QRect(10, 39, 80, 20)));
    m_mailFrom = MakeTextEdit(this, kIdMailFrom, MailFromLimit(), Scaled(QRect(95, 37, 270, 22)));

    MakeGroup(this, 0, "Verify Password", Scaled(QRect(10, 66, 370, 80)));
    MakeLabel(this, 0, "Verify :", Scaled(QRect(20, 86, 70, 20)));
    m_yes = MakeRadio(this, kIdYes, "Yes", Scaled(QRect(95, 86, 60, 20)));
    m_no = MakeRadio(this, kIdNo, "No", Scaled(QRect(160, 86, 60, 20)));
    MakeLabel(this, 0, "User :", Scaled(QRect(20, 114, 45, 20)));
    m_user = MakeTextEdit(this, kIdUser, kMaxAccountChars, Scaled(QRect(65, 112, 120, 22)));
    MakeLabel(this, 0, "Password :", Scaled(QRect(192, 114, 65, 20)));
    m_password =
        MakeTextEdit(this, kIdPassword, kMaxAccountChars, Scaled(QRect(257, 112, 115, 22)));
    m_password->setEchoMode(QLineEdit::Password);

    MakeGroup(this, 0, "Modify alarm email address ", Scaled(QRect(10, 152, 370, 130)));
    m_list = new ReportList(this, kIdList, {{Text(kStringMailAccount), Scaled(300)}},
                            Scaled(QRect(20, 170, 260, 104)));
    QPushButton* add = MakeButton(this, kIdAdd, "ADD", Scaled(QRect(290, 170, 80, 24)));
    QPushButton* remove = MakeButton(this, kIdDelete, "DELETE", Scaled(QRect(290, 200, 80, 24)));
    QPushButton* edit = MakeButton(this, kIdEdit, "EDIT", Scaled(QRect(290, 230, 80, 24)));
    MakeButton(this, kIdMailInfo, "MAIL INFO", Scaled(QRect(290, 256, 80, 24)))->hide();

    connect(m_yes, &QRadioButton::clicked, this, [this] { OnVerify(kVerifyYes); });
    connect(m_no, &QRadioButton::clicked, this, [this] { OnVerify(kVerifyNo); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEdit(); });

    const CAppObject& app = *g_lpApp;
    const std::span<const uint8_t> smtp = app.m_Cfg_SMTP;
    m_strMailFrom = DeviceText(ReadMailFrom(app));
    m_strServer = DeviceText(ReadText(smtp, SmtpRecord::szSmtpServer));
    m_strUser = DeviceText(ReadText(smtp, SmtpRecord::szSmtpUserName));
    m_strPassword = DeviceText(ReadText(smtp, SmtpRecord::szSmtpPassword));
    m_byVerify = static_cast<uint8_t>(ReadUInt(smtp, SmtpRecord::bySmtpVerify));
    // Any other stored value leaves both radios unchecked and the user and password boxes enabled.
    if (m_byVerify == kVerifyNo || m_byVerify == kVerifyYes) {
        (m_byVerify == kVerifyYes ? m_yes : m_no)->setChecked(true);
        m_user->setEnabled(m_byVerify == kVerifyYes);
        m_password->setEnabled(m_byVerify == kVerifyYes);
    }
    m_byRowCount = 0;
    for (std::size_t entry = 0; entry < SmtpRecord::kAlarmMails; ++entry) {
        const std::string stored = ReadText(smtp, SmtpRecord::szAlarmMail, entry);
        // Empty entries make no row, so rows come out packed in order even when the stored entries
        // have gaps.
        if (stored.empty()) continue;
        const int row = m_list->AddRow({FormatMailAddress(DeviceText(stored), 1)});
        // The stored form goes back as it is unless the operator edits the row.
        m_list->topLevelItem(row)->setData(
            0, kStoredEntryRole, QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
        ++m_byRowCount;
    }
    // Fills the boxes last; UpdateData does nothing while m_server is still null.
    UpdateData(false);
}

void MailPropertyPage::UpdateData(bool save) {
    if (m_server == nullptr) return;
    if (save) {
        m_strServer = sheet::OperatorText(m_server, m_strServer);
        m_strMailFrom = sheet::OperatorText(m_mailFrom, m_strMailFrom);
        m_strUser = sheet::OperatorText(m_user, m_strUser);
        m_strPassword = sheet::OperatorText(m_password, m_strPassword);
        return;
    }
    m_server->setText(m_strServer);
    m_mailFrom->setText(m_strMailFrom);
    m_user->setText(m_strUser);
    m_password->setText(m_strPassword);
}

// Keeps the member, both radios and the enabled state of the account boxes in step with one
// choice.
void MailPropertyPage::OnVerify(uint8_t verify) {
    m_byVerify = verify;
    m_yes->setChecked(verify == kVerifyYes);
    m_no->setChecked(verify == kVerifyNo);
    m_user->setEnabled(verify == kVerifyYes);
    m_password->setEnabled(verify == kVerifyYes);
}

void MailPropertyPage::OnAdd() {
    // m_byRowCount counts the rows shown, so the kMaxRows limit covers stored and added rows
    // alike.
    if (m_byRowCount >= kMaxRows) {
        ShowMessage(kMsgMaxAccounts);
        return;
    }
    CMailAccountEditDlg dialog(Text(kStringAddPrompt), QString(), this);
    // A cancelled dialog or an empty address adds nothing.
    if (sheet::RunChildDialog(dialog) != QDialog::Accepted || dialog.Address().isEmpty()) return;
    // An added row carries no stored entry, so Apply builds its stored form from the shown text.
    m_list->AddRow({dialog.Address()});
    ++m_byRowCount;
    m_bListChanged = true;
}

void MailPropertyPage::OnEdit() {
    const int row = m_list->SelectedRow();
    if (row < 0) {
        ShowMessage(kMsgSelectToEdit);
        return;
    }
    CMailAccountEditDlg dialog(Text(kStringEditPrompt), m_list->Text(row, 0), this);
    if (sheet::RunChildDialog(dialog) != QDialog::Accepted) return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // Only a changed address drops the stored entry; accepting an unchanged one keeps the device's
    // bytes but still marks the list changed.
    if (dialog.Address() != item->text(0)) {
        item->setText(0, dialog.Address());
        item->setData(0, kStoredEntryRole, QVariant());
    }
    m_bListChanged = true;
}

void MailPropertyPage::OnDelete() {
    const int row = m_list->SelectedRow();
    if (row < 0) {
        ShowMessage(kMsgSelectToDelete);
        return;
    }
    // takeTopLevelItem hands the row back to the caller, which deletes it here.
    delete m_list->takeTopLevelItem(row);
    --m_byRowCount;
    m_bListChanged = true;
}

int MailPropertyPage::Apply() {
    if (!HasWindow() || g_lpApp == nullptr) return 0;
    UpdateData(true);
    CAppObject& app = *g_lpApp;
    const ApplyBaseline& base = Sheet().Baseline();
    const std::span<uint8_t> smtp = app.m_Cfg_SMTP;
    bool sendSmtp = false;
    bool sendSntp = false;
    bool sendSystem = false;

    const std::string mailFrom = settings::DeviceBytes(m_strMailFrom);
    // A changed sender always marks SMTP for sending, whichever other section also takes part of
    // it.
    if (mailFrom != base.strMailFrom) {
        sendSmtp = true;
        switch (MailFromContinuationSection()) {
            case MailFromContinuation::Sntp:
                // With the continuation in SNTP, WriteMailFrom stores the address and SNTP is sent
                // as well.
                WriteMailFrom(app, mailFrom);
                sendSntp = true;
                break;
            case MailFromContinuation::System:
                // The continuation shares SYSTEM with the system name: only an address that
                // needs it, an old one that used it, or a stored continuation that is not
                // empty (a 15-character address would read back joined with it) rewrites
                // that section.
                if (mailFrom.size() > kMailFromHeadChars ||
                    base.strMailFrom.size() > kMailFromHeadChars ||
                    !ReadText(app.m_Cfg_SYSTEM, SystemRecord::kMailFromContinuation).empty()) {
                    // Empties the whole span first, so no bytes of an older, longer value stay
                    // behind in it.
                    WriteText(app.m_Cfg_SYSTEM, kSystemTailAndName, "");
                    WriteMailFrom(app, mailFrom);
                    sendSystem = true;
                } else {
                    // For example, a 12-character address replacing a short one, with nothing
                    // stored in the continuation, fits the SMTP field alone and leaves SYSTEM
                    // untouched.
                    WriteText(smtp, SmtpRecord::szMailFrom, mailFrom);
                }
                break;
            case MailFromContinuation::None:
                WriteText(smtp, SmtpRecord::szMailFrom, mailFrom);
                break;
        }
    }
    const auto rewrite = [&](const QString& page, const std::string& baseline, RecordField field) {
        const std::string text = settings::DeviceBytes(page);
        // Only text that differs from the baseline is written.
        if (text == baseline) return;
        WriteText(smtp, field, text);
        sendSmtp = true;
    };
    rewrite(m_strServer, base.strSmtpServer, SmtpRecord::szSmtpServer);
    rewrite(m_strPassword, base.strSmtpPassword, SmtpRecord::szSmtpPassword);
    rewrite(m_strUser, base.strSmtpUserName, SmtpRecord::szSmtpUserName);
    if (m_byVerify != base.bySmtpVerify) {
        WriteUInt(smtp, SmtpRecord::bySmtpVerify, m_byVerify);
        sendSmtp = true;
    }
    if (m_bListChanged) {
        // Every entry is emptied first, so a deleted row leaves no old address behind: three
        // stored entries with one deleted write two entries and an empty third.
        for (std::size_t entry = 0; entry < SmtpRecord::kAlarmMails; ++entry)
            WriteText(smtp, SmtpRecord::szAlarmMail, "", entry);
        // Rows beyond kMaxRows are not written.
        const int rows = std::min<int>(m_list->topLevelItemCount(), kMaxRows);
        for (int row = 0; row < rows; ++row) {
            const QVariant read = m_list->topLevelItem(row)->data(0, kStoredEntryRole);
            if (read.isValid()) {
                // A row the operator did not add or edit: its entry as the device stored it.
                WriteText(smtp, SmtpRecord::szAlarmMail, read.toByteArray().toStdString(),
                          static_cast<std::size_t>(row));
                continue;
            }
            // Added and edited rows are turned back into the stored "name <address>" form.
            std::string stored = settings::DeviceBytes(FormatMailAddress(m_list->Text(row, 0), 0));
            // The dialog refuses longer ones; the entry keeps its terminator regardless.
            if (stored.size() > kMaxStoredAddressChars) stored.resize(kMaxStoredAddressChars);
            WriteText(smtp, SmtpRecord::szAlarmMail, stored, static_cast<std::size_t>(row));
        }
        sendSmtp = true;
    }

    // Sections go out in the order SMTP, SNTP, SYSTEM, and a failed write stops the ones after it,
    // including the name refresh.
    if (sendSmtp && !settings::WriteSection(CFG_SMTP)) return 0;
    if (sendSntp && !settings::WriteSection(CFG_SNTP)) return 0;
    if (sendSystem) {
        if (!settings::WriteSection(CFG_SYSTEM)) return 0;
        // The live view draws the name that SYSTEM now holds.
        app.str_SystemName.Set(ReadText(app.m_Cfg_SYSTEM, SystemRecord::szSystemName));
    }
    return 0;
}
