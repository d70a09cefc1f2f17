/*
 * Edits the device's user accounts, which live in the secure config record of the app.
 * OnInitDialog copies each slot that has a name into the shared AccountTable and adds a matching
 * list row, so row index and table index stay equal and m_wRowCount counts both. ADD and EDIT open
 * one panel of fields (m_nMode 0 or 1). OK checks the input and writes the table entry and the
 * row; DELETE shifts the table up. Apply writes the table back into the secure bytes and sends the
 * record with SetSysCfg only when something changed, then adopts any pending change to the user's
 * own login.
 */
#include "settings/AccountPropertyPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <span>

#include "core/AppObject.h"
#include "core/ConfigRecords.h"
#include "core/StringTable.h"
#include "net/SysConfig.h"
#include "platform/MessageBox.h"
#include "settings/MySystemDialog.h"
#include "sheet/PageToolkit.h"

namespace {

constexpr uint32_t kMsgAccountMemory = 4001;
constexpr uint32_t kMsgAddFailed = 4002;
constexpr uint32_t kMsgEditFailed = 4022;
constexpr uint32_t kMsgMaxUsersEmpty = 4042;
constexpr uint32_t kMsgMaxUsersRange = 4043;
constexpr uint32_t kMsgNothingToDelete = 4045;
constexpr uint32_t kMsgNothingToEdit = 4046;
constexpr uint32_t kMsgOwnAccount = 4069;
constexpr uint32_t kMsgSelectToDelete = 4086;
constexpr uint32_t kMsgSelectToEdit = 4087;
constexpr uint32_t kMsgNameExists = 4118;

// Life times in minutes, in the order of the life time combo; kInfinite is last, at index 5
// ("INFINITY").
constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t kLifeTimes[] = {1, 5, 10, 60, 1440, kInfinite};
// User levels in the order of the level combo: index 0 is 30 (SUPERVISOR), index 3 is 0 (GUEST).
constexpr uint16_t kLevels[] = {30, 20, 10, 0};

// The length is passed explicitly, so the string table entry needs no terminator.
QString Text(uint32_t id) {
    const std::string_view text = LoadResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStd(const QString& text) { return text.toStdString(); }

// Expects g_lpApp to be set before any page code runs.
CAppObject& App() { return *g_lpApp; }
AccountTable& Entries() { return App().m_AccountEntry; }
// A writable view of the app's own secure record bytes: writes made through it change the copy
// that Apply sends.
std::span<uint8_t> Secure() { return App().m_Cfg_SECURE; }

}  // namespace

AccountPropertyPage::AccountPropertyPage(PageSheet& sheet)
    : CPropertyPage(sheet, PageKind::Account) {}

// An index outside the table, such as -1 from an unselected combo, gives 1 minute.
uint32_t AccountPropertyPage::LifeTimeOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kLifeTimes))) return 1;
    return kLifeTimes[index];
}

// A stored value not in kLifeTimes, such as 30, selects index 5, the INFINITY entry.
int AccountPropertyPage::IndexOfLifeTime(uint32_t minutes) {
    for (int i = 0; i < static_cast<int>(std::size(kLifeTimes)); ++i)
        if (kLifeTimes[i] == minutes) return i;
    return 5;
}

// An index outside the table gives level 0, the GUEST value.
uint16_t AccountPropertyPage::LevelOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kLevels))) return 0;
    return kLevels[index];
}

// An unknown stored level selects index 3, GUEST.
int AccountPropertyPage::IndexOfLevel(uint16_t level) {
    for (int i = 0; i < static_cast<int>(std::size(kLevels)); ++i)
        if (kLevels[i] == level) return i;
    return 3;
}

// Text for a stored value; any value without its own text is printed as a number plus the unit
// text, e.g. 5 gives "5 " followed by text 3021.
QString AccountPropertyPage::StoredLifeTimeText(uint32_t minutes) {
    if (minutes == kInfinite) return Text(3018);
    if (minutes == 1440) return Text(3019);
    if (minutes == 60) return Text(3020);
    return QString("%1 %2").arg(minutes).arg(Text(3021));
}

// Level 30 and any unknown level fall to the default text.
QString AccountPropertyPage::StoredLevelText(uint16_t level) {
    switch (level) {
        case 20:
            return Text(8332);
        case 10:
            return Text(3012);
        case 0:
            return Text(3013);
        default:
            return Text(3011);
    }
}

// Row text from a combo index after OK; index 5 and anything out of range give the same text as
// kInfinite does in StoredLifeTimeText.
QString AccountPropertyPage::LifeTimeTextOfIndex(int index) {
    switch (index) {
        case 0:
            return QString("1  %1").arg(Text(3021));
        case 1:
            return QString("5  %1").arg(Text(3021));
        case 2:
            return QString("10 %1").arg(Text(3021));
        case 3:
            return Text(3020);
        case 4:
            return Text(3019);
        default:
            return Text(3018);
    }
}

// Index 0 and any out-of-range index give the text that StoredLevelText gives for 30.
QString AccountPropertyPage::LevelTextOfIndex(int index) {
    switch (index) {
        case 1:
            return Text(8332);
        case 2:
            return Text(3012);
        case 3:
            return Text(3013);
        default:
            return Text(3011);
    }
}

// The widgets are built before the load, because ShowPanel touches the buttons and UpdateData
// reads m_editMaxUsers.
void AccountPropertyPage::OnInitDialog() {
    using namespace sheet;
    m_list = new ReportList(this, kIdList,
                            {{Text(3015), Scaled(70)},
                             {Text(3016), Scaled(95)},
                             {Text(3017), Scaled(70)},
                             {Text(3030), Scaled(100)}},
                            Scaled(QRect(10, 10, 345, 130)));
    MakeLabel(this, 0, "Max User(s) :", Scaled(QRect(10, 152, 80, 20)));
    m_editMaxUsers = MakeTextEdit(this, kIdMaxUsers, 3, Scaled(QRect(95, 150, 40, 22)));
    m_btnAdd = MakeButton(this, kIdAdd, "ADD", Scaled(QRect(150, 150, 65, 24)));
    m_btnDelete = MakeButton(this, kIdDelete, "DELETE", Scaled(QRect(220, 150, 65, 24)));
    m_btnEdit = MakeButton(this, kIdEdit, "EDIT", Scaled(QRect(290, 150, 65, 24)));

    // m_panel gathers every widget that ShowPanel shows and enables together; the edits, combos
    // and panel buttons are appended once they exist.
    m_panel = {
        MakeLabel(this, 1289, "Username :", Scaled(QRect(10, 187, 80, 20))),
        MakeLabel(this, 1290, "Password :", Scaled(QRect(10, 214, 80, 20))),
        MakeLabel(this, 1292, "Life time :", Scaled(QRect(190, 187, 88, 20))),
        MakeLabel(this, 1293, "User level :", Scaled(QRect(190, 214, 88, 20))),
        MakeLabel(this, 1528, "Login record :", Scaled(QRect(190, 241, 88, 20))),
    };
    m_editUserName = MakeTextEdit(this, kIdUserName, kMaxTextChars, Scaled(QRect(90, 185, 95, 22)));
    m_editPassword = MakeTextEdit(this, kIdPassword, kMaxTextChars, Scaled(QRect(90, 212, 95, 22)));
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_comboLifeTime = MakeCombo(
        this, kIdLifeTime, {"1    Min", "5    Min", "10  Min", "1    Hour", "1    Day", "INFINITY"},
        Scaled(QRect(280, 185, 120, 22)));
    m_comboLevel =
        MakeCombo(this, kIdLevel, {"SUPERVISOR", "HIGH         USER", "NORMAL   USER", "GUEST"},
                  Scaled(QRect(280, 212, 120, 22)));
    m_comboLoginRecord =
        MakeCombo(this, kIdLoginRecord, {"OFF", "ON"}, Scaled(QRect(280, 239, 120, 22)));
    m_btnOk = MakeButton(this, kIdOk, "OK", Scaled(QRect(90, 250, 45, 24)));
    m_btnExit = MakeButton(this, kIdExit, "EXIT", Scaled(QRect(140, 250, 45, 24)));
    m_panel.append({m_editUserName, m_editPassword, m_comboLifeTime, m_comboLevel,
                    m_comboLoginRecord, m_btnOk, m_btnExit});
    // The page opens with the panel hidden and ADD, DELETE and EDIT enabled.
    ShowPanel(false);

    connect(m_btnAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_btnEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { OnExit(); });
    // Both the name and the password edit drop spaces as they are typed.
    connect(m_editUserName, &QLineEdit::textEdited, this, [this] { OnNameEdited(m_editUserName); });
    connect(m_editPassword, &QLineEdit::textEdited, this, [this] { OnNameEdited(m_editPassword); });
    connect(m_editMaxUsers, &QLineEdit::textEdited, this, [this] { OnMaxUsersEdited(); });

    const std::span<const uint8_t> secure = Secure();
    m_byMaxUser = static_cast<uint8_t>(ReadUInt(secure, SecureRecord::byMaxUser));
    const uint32_t loginBits = ReadUInt(secure, SecureRecord::byLoginRecord);
    AccountTable& entries = Entries();
    // The table is cleared so entries from an earlier load cannot remain. Slots with an empty name
    // are skipped, so entries are packed at the front: with slots 0 and 2 used, they land in
    // entries 0 and 1, and Apply later writes them back to slots 0 and 1.
    entries = {};
    m_wRowCount = 0;
    for (std::size_t slot = 0; slot < SecureRecord::kSlots; ++slot) {
        std::string name = ReadText(secure, SecureRecord::szUserName, slot);
        if (name.empty()) continue;
        AccountEntry& entry = entries[m_wRowCount];
        entry.bUsed = 1;
        entry.strUserName = std::move(name);
        entry.strPassword = ReadText(secure, SecureRecord::szPassword, slot);
        entry.wLevel = static_cast<uint16_t>(ReadUInt(secure, SecureRecord::byUserLevel, slot));
        entry.dwLifeTime = ReadUInt(secure, SecureRecord::dwLifeTime, slot);
        // Each slot's login record flag is its own bit of one mask: slot 3 reads bit 3.
        entry.bLoginRecord = (loginBits >> slot) & 1U;
        const int row = m_list->AddRow({QString::fromStdString(entry.strUserName)});
        SetRowTexts(row, StoredLevelText(entry.wLevel), StoredLifeTimeText(entry.dwLifeTime),
                    entry.bLoginRecord);
        ++m_wRowCount;
    }
    // Shows the loaded max users value in its edit.
    UpdateData(false);
}

// Columns: 0 name, 1 level, 2 life time, 3 login record. A row that does not exist is ignored.
void AccountPropertyPage::SetRowTexts(int row, const QString& level, const QString& lifeTime,
                                      int loginRecord) {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (item == nullptr) return;
    item->setText(1, level);
    item->setText(2, lifeTime);
    item->setText(3, Text(loginRecord != 0 ? 3031 : 3032));
}

// With save false, the edit shows m_byMaxUser. With save true, the edit is read back, capped at
// 255 to fit the byte, e.g. "300" gives 255; text that does not parse keeps the last value.
void AccountPropertyPage::UpdateData(bool save) {
    if (m_editMaxUsers == nullptr) return;
    if (!save) {
        m_editMaxUsers->setText(QString::number(m_byMaxUser));
        return;
    }
    // An empty edit keeps the last value; leaving the page refuses it.
    if (const std::optional<uint32_t> value = sheet::ParseDigits(m_editMaxUsers->text()))
        m_byMaxUser = static_cast<uint8_t>(std::min<uint32_t>(*value, 255));
}

// The panel and the three list buttons are enabled opposite each other; m_bPanelOpen lets
// OnKillActive know it must close the panel.
void AccountPropertyPage::ShowPanel(bool show) {
    for (QWidget* widget : m_panel) {
        widget->setVisible(show);
        widget->setEnabled(show);
    }
    m_btnAdd->setEnabled(!show);
    m_btnDelete->setEnabled(!show);
    m_btnEdit->setEnabled(!show);
    m_bPanelOpen = show;
}

// Index -1 leaves each combo unselected, so OnOk's index checks catch a combo the user never
// chose.
void AccountPropertyPage::ClearPanel() {
    m_editUserName->clear();
    m_editPassword->clear();
    sheet::SetComboIndex(m_comboLifeTime, -1);
    sheet::SetComboIndex(m_comboLevel, -1);
    sheet::SetComboIndex(m_comboLoginRecord, -1);
}

// Once the own account is renamed in an edit, the pending name counts as the own one until Apply
// adopts it, so a later delete or edit still recognizes it.
const std::string& AccountPropertyPage::OwnUserName() const {
    return m_pendingUserName ? *m_pendingUserName : App().CSettingINI.m_strUsername;
}

void AccountPropertyPage::OnAdd() {
    UpdateData(true);
    // Refused before the panel opens: with a limit of 3 and 3 rows, nothing can be added. OnOk
    // checks again, as the limit may change meanwhile.
    if (m_wRowCount >= m_byMaxUser) {
        ShowMessage(kMsgAddFailed);
        return;
    }
    ShowPanel(true);
    ClearPanel();
    // Mode 0 is add; the list stays enabled here, since the new entry goes after the last row
    // whatever is selected.
    m_nMode = 0;
    // The sheet's buttons stay disabled until ClosePanel enables them.
    Sheet().DisableButtons();
}

void AccountPropertyPage::OnEdit() {
    if (m_wRowCount == 0) {
        ShowMessage(kMsgNothingToEdit);
        return;
    }
    const int row = m_list->SelectedRow();
    // The row must also fall below m_wRowCount, so the table index points at a used entry.
    if (row < 0 || row >= m_wRowCount) {
        ShowMessage(kMsgSelectToEdit);
        return;
    }
    const AccountEntry& entry = Entries()[static_cast<std::size_t>(row)];
    // Decided anew at each edit: an earlier edit of the own account says nothing of this one.
    m_bOwnAccount = entry.strUserName == OwnUserName();
    ShowPanel(true);
    m_editUserName->setText(QString::fromStdString(entry.strUserName));
    m_editPassword->setText(QString::fromStdString(entry.strPassword));
    sheet::SetComboIndex(m_comboLifeTime, IndexOfLifeTime(entry.dwLifeTime));
    sheet::SetComboIndex(m_comboLevel, IndexOfLevel(entry.wLevel));
    sheet::SetComboIndex(m_comboLoginRecord, entry.bLoginRecord != 0 ? 1 : 0);
    m_nMode = 1;
    // The list is disabled so the selection cannot move; OnOk reads the selected row again to find
    // the entry.
    m_list->setEnabled(false);
    Sheet().DisableButtons();
}

void AccountPropertyPage::OnDelete() {
    if (m_wRowCount == 0) {
        ShowMessage(kMsgNothingToDelete);
        return;
    }
    const int row = m_list->SelectedRow();
    if (row < 0 || row >= m_wRowCount) {
        ShowMessage(kMsgSelectToDelete);
        return;
    }
    AccountTable& entries = Entries();
    // The account that is logged in now, or its pending new name, cannot be deleted.
    if (entries[static_cast<std::size_t>(row)].strUserName == OwnUserName()) {
        ShowMessage(kMsgOwnAccount);
        return;
    }
    // Removes the row, moves every later entry up one and empties the last, so used entries stay
    // packed and aligned with rows: deleting row 1 of 3 moves entry 2 to 1 and leaves 2 rows.
    delete m_list->takeTopLevelItem(row);
    for (std::size_t i = static_cast<std::size_t>(row); i + 1 < entries.size(); ++i)
        entries[i] = entries[i + 1];
    entries.back() = {};
    --m_wRowCount;
    m_bChanged = true;
}

void AccountPropertyPage::ClosePanel() {
    ShowPanel(false);
    m_list->setEnabled(true);
    Sheet().EnableButtons();
}

// The panel closes before any check, so refused input closes it too and the user must start again.
void AccountPropertyPage::OnOk() {
    ClosePanel();
    // Reads max users back first, for the add limit check below.
    UpdateData(true);
    const std::string name = ToStd(m_editUserName->text());
    const std::string password = ToStd(m_editPassword->text());
    const int lifeIndex = sheet::ComboIndex(m_comboLifeTime);
    int levelIndex = sheet::ComboIndex(m_comboLevel);
    const int loginIndex = sheet::ComboIndex(m_comboLoginRecord);
    AccountTable& entries = Entries();

    if (m_nMode == 1) {
        const int row = m_list->SelectedRow();
        // The login record combo is not checked in an edit: an unselected one (-1) is stored as 0
        // below.
        if (row < 0 || row >= m_wRowCount || name.empty() || password.empty() || lifeIndex < 0 ||
            levelIndex < 0) {
            ShowMessage(kMsgEditFailed);
            return;
        }
        // A name is refused if any other used entry already has it; the edited row may keep its
        // own name.
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            if (i != row && entries[static_cast<std::size_t>(i)].bUsed != 0 &&
                entries[static_cast<std::size_t>(i)].strUserName == name) {
                ShowMessage(kMsgNameExists);
                return;
            }
        }
        AccountEntry& entry = entries[static_cast<std::size_t>(row)];
        // For the own account, the stored level is left as it was and the row shows the SUPERVISOR
        // text; the new name and password wait in the pending fields until Apply has sent them.
        if (m_bOwnAccount) {
            levelIndex = 0;  // the own level is not changed; the row shows "SUPERVISOR"
            m_pendingUserName = name;
            m_pendingPassword = password;
        } else {
            entry.wLevel = LevelOfIndex(levelIndex);
        }
        entry.dwLifeTime = LifeTimeOfIndex(lifeIndex);
        entry.bLoginRecord = loginIndex == 1 ? 1 : 0;
        entry.strUserName = name;
        entry.strPassword = password;
        m_list->topLevelItem(row)->setText(0, QString::fromStdString(name));
        SetRowTexts(row, LevelTextOfIndex(levelIndex), LifeTimeTextOfIndex(lifeIndex),
                    entry.bLoginRecord);
        m_bChanged = true;
        return;
    }

    // Adding requires a name, a password and a choice in all three combos.
    if (name.empty() || password.empty() || lifeIndex < 0 || levelIndex < 0 || loginIndex < 0) {
        ShowMessage(kMsgAddFailed);
        return;
    }
    for (const AccountEntry& entry : entries) {
        if (entry.bUsed != 0 && entry.strUserName == name) {
            ShowMessage(kMsgNameExists);
            return;
        }
    }
    // The table's capacity is checked before the max users limit, and each has its own message.
    if (m_wRowCount >= kAccountEntries) {
        ShowMessage(kMsgAccountMemory);
        return;
    }
    if (m_wRowCount >= m_byMaxUser) {
        ShowMessage(kMsgAddFailed);
        return;
    }
    // The new entry goes at m_wRowCount, just after the last used one, keeping the table packed.
    AccountEntry& entry = entries[m_wRowCount];
    entry.bUsed = 1;
    entry.strUserName = name;
    entry.strPassword = password;
    entry.wLevel = LevelOfIndex(levelIndex);
    entry.dwLifeTime = LifeTimeOfIndex(lifeIndex);
    // loginIndex is 0 or 1 here, since it was checked above and the combo has two items.
    entry.bLoginRecord = loginIndex;
    const int row = m_list->AddRow({QString::fromStdString(name)});
    SetRowTexts(row, LevelTextOfIndex(levelIndex), LifeTimeTextOfIndex(lifeIndex),
                entry.bLoginRecord);
    ++m_wRowCount;
    m_bChanged = true;
}

// Leaves the panel and discards what was typed, without touching the table.
void AccountPropertyPage::OnExit() {
    ClosePanel();
    ClearPanel();
}

// setText does not emit textEdited, so this handler does not call itself; the cursor is put at the
// end because setText moves it.
void AccountPropertyPage::OnNameEdited(QLineEdit* edit) {
    QString text = edit->text();
    text.remove(QChar(' '));
    if (text != edit->text()) {
        edit->setText(text);
        edit->setCursorPosition(static_cast<int>(text.size()));
    }
}

// Keeps the value within 1 to 5 as it is typed: "7" warns and becomes 5, "0" warns and becomes 3,
// and text that does not parse counts as 0, so it also becomes 3. An empty edit is left for
// OnKillActive to refuse.
void AccountPropertyPage::OnMaxUsersEdited() {
    const QString text = m_editMaxUsers->text();
    if (text.isEmpty()) return;
    uint32_t value = sheet::ParseDigits(text).value_or(0);
    if (value > 5) {
        ShowMessage(kMsgMaxUsersRange);
        value = 5;
    } else if (value == 0) {
        ShowMessage(kMsgMaxUsersRange);
        value = 3;
    }
    m_byMaxUser = static_cast<uint8_t>(value);
    m_editMaxUsers->setText(QString::number(value));
    m_editMaxUsers->setCursorPosition(static_cast<int>(m_editMaxUsers->text().size()));
}

// The page cannot be left with an empty max users edit; an open panel is closed and its input
// discarded.
bool AccountPropertyPage::OnKillActive() {
    if (m_editMaxUsers != nullptr && m_editMaxUsers->text().isEmpty()) {
        ShowMessage(kMsgMaxUsersEmpty);
        return false;
    }
    if (m_bPanelOpen) OnExit();
    return true;
}

// Returns 0 in every case. Nothing is sent unless the table changed or max users differs from the
// stored value.
int AccountPropertyPage::Apply() {
    if (!HasWindow()) return 0;
    UpdateData(true);
    const std::span<uint8_t> secure = Secure();
    bool marked = false;
    if (m_bChanged) {
        uint32_t loginBits = ReadUInt(secure, SecureRecord::byLoginRecord);
        const AccountTable& entries = Entries();
        // The table is written back slot by slot, with entry i going to slot i. An unused slot
        // only has its name and password emptied; its level, life time and login bit keep what was
        // stored.
        for (std::size_t i = 0; i < SecureRecord::kSlots; ++i) {
            const AccountEntry& entry = entries[i];
            if (entry.bUsed != 0) {
                WriteUInt(secure, SecureRecord::byUserLevel, entry.wLevel, i);
                WriteUInt(secure, SecureRecord::dwLifeTime, entry.dwLifeTime, i);
                const uint32_t bit = 1U << i;
                loginBits = entry.bLoginRecord != 0 ? (loginBits | bit) : (loginBits & ~bit);
                WriteText(secure, SecureRecord::szUserName, entry.strUserName, i);
                WriteText(secure, SecureRecord::szPassword, entry.strPassword, i);
            } else {
                WriteText(secure, SecureRecord::szUserName, "", i);
                WriteText(secure, SecureRecord::szPassword, "", i);
            }
        }
        // Only the low eight bits of the mask are written back.
        WriteUInt(secure, SecureRecord::byLoginRecord, loginBits & 0xFF);
        marked = true;
    }
    // Checked apart from m_bChanged, so changing max users alone still sends the record.
    if (m_byMaxUser != ReadUInt(secure, SecureRecord::byMaxUser)) {
        WriteUInt(secure, SecureRecord::byMaxUser, m_byMaxUser);
        marked = true;
    }
    if (!marked) return 0;
    // The whole secure record is sent. If sending fails, the pending login stays so that a later
    // Apply which succeeds still adopts it.
    if (SetSysCfg(CFG_SECURE, secure.data(), static_cast<int>(secure.size()), 0) != 1) {
        ShowMessageText(kSendFailedText);
        return 0;
    }
    // The device knows the new login now; the next login must use it.
    if (m_pendingUserName) App().CSettingINI.m_strUsername = *m_pendingUserName;
    if (m_pendingPassword) App().CSettingINI.m_strPassword = *m_pendingPassword;
    // The pending values are cleared once adopted, so the next Apply does not set them again.
    m_pendingUserName.reset();
    m_pendingPassword.reset();
    return 0;
}
