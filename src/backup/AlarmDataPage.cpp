/*
 * Lists the alarm records held in g_SystemConfig in a four-column report and lets the operator
 * play, delete or clear them. Every row is looked up through EntryOfRow, which gives null past the
 * last record, so filling, selecting and acting on rows all stop at the same end. m_strPath holds
 * the chosen row's path: ShowPath copies it into the read-only box, and Play uses it. Delete and
 * Clear All rewrite the database and then reload the list from it.
 */
#include "backup/AlarmDataPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "backup/AlarmDatabaseList.h"
#include "core/PlaybackProgram.h"
#include "platform/MessageBox.h"
#include "platform/window/ControlId.h"
#include "record/RecordFileAccess.h"
#include "record/SystemConfig.h"
#include "sheet/PageToolkit.h"

namespace {

constexpr uint32_t kMsgNothingToDelete = 4045;
constexpr uint32_t kMsgSelectToDelete = 4086;
constexpr uint32_t kMsgPlayerFailed = 4108;

SystemConfig& Database() { return g_SystemConfig; }

// A negative entry means the row has no record; callers read the null as the end of the list or as
// no selection.
const AlarmDBItem_Struct* EntryOfRow(int row) {
    const int entry = AlarmEntryOfRow(Database(), row);
    return entry < 0 ? nullptr
                     : &Database().m_lpAlarmDBItem_Struct[static_cast<std::size_t>(entry)];
}

}  // namespace

AlarmDataPage::AlarmDataPage(PageSheet& sheet) : CPropertyPage(sheet, PageKind::AlarmList) {}

void AlarmDataPage::OnInitDialog() {
    using namespace sheet;
    m_ListCtrl = new ReportList(this, kIdList,
                                {{"NO.", Scaled(40)},
                                 {"IP Address", Scaled(90)},
                                 {"Time", Scaled(130)},
                                 {"Frame", Scaled(100)}},
                                Scaled(QRect(10, 10, 360, 160)));
    MakeLabel(this, 0, "Path : ", Scaled(QRect(10, 180, 40, 20)));
    m_editPath = new QPlainTextEdit(this);
    ormidon::SetControlId(m_editPath, kIdPath);
    m_editPath->setGeometry(Scaled(QRect(55, 178, 315, 44)));
    m_editPath->setReadOnly(true);
    QPushButton* play = MakeButton(this, kIdPlay, "Play", Scaled(QRect(10, 232, 80, 24)));
    QPushButton* refresh = MakeButton(this, kIdRefresh, "Refresh", Scaled(QRect(100, 232, 80, 24)));
    QPushButton* remove = MakeButton(this, kIdDelete, "Delete", Scaled(QRect(190, 232, 80, 24)));
    QPushButton* clear =
        MakeButton(this, kIdClearAll, "Clear All", Scaled(QRect(280, 232, 80, 24)));
    connect(play, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(refresh, &QPushButton::clicked, this, [this] { LoadAlarmDatabase(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(m_ListCtrl, &QTreeWidget::itemClicked, this, [this] { OnClickList(); });
    connect(m_ListCtrl, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblClkList(); });
    LoadAlarmDatabase();
}

// Returns false only when the list could not be loaded, with a message if the header was
// unreadable. An empty database is a success that leaves the list empty and does not touch
// m_strPath, so OnClearAll refreshes the box itself.
bool AlarmDataPage::LoadAlarmDatabase() {
    m_ListCtrl->clear();
    const AlarmListLoad load = LoadAlarmList(Database());
    if (load == AlarmListLoad::HeaderUnreadable) ShowMessageText(kReadFailedText);
    if (load != AlarmListLoad::Loaded) return false;
    if (Database().m_wAlarmDBCount == 0) return true;
    FillRows();
    SelectRow(0);
    return true;
}

void AlarmDataPage::FillRows() {
    m_ListCtrl->clear();
    // Stops at the first row with no record; the first column counts from 1, so row 0 shows NO. 1.
    for (int row = 0;; ++row) {
        const AlarmDBItem_Struct* item = EntryOfRow(row);
        if (item == nullptr) break;
        m_ListCtrl->AddRow({QString::asprintf("%d", row + 1), QString::fromStdString(item->source),
                            QString::fromStdString(AlarmTimeText(item->date)),
                            QString::asprintf("%lu", static_cast<unsigned long>(item->frames))});
    }
}

// A row with no record clears the path rather than keeping the previous one; the box is refreshed
// either way.
void AlarmDataPage::SelectRow(int row) {
    const AlarmDBItem_Struct* item = EntryOfRow(row);
    if (item == nullptr) {
        m_strPath.clear();
    } else {
        m_strPath = QString::fromStdString(AlarmPathText(*item));
        m_ListCtrl->SelectRow(row);
    }
    ShowPath();
}

void AlarmDataPage::ShowPath() { m_editPath->setPlainText(m_strPath); }

void AlarmDataPage::OnClickList() {
    if (Database().m_wAlarmDBCount == 0) return;
    const AlarmDBItem_Struct* item = EntryOfRow(m_ListCtrl->SelectedRow());
    if (item == nullptr) return;
    // The box shows AlarmPathText's form of the record here, not its raw path.
    m_strPath = QString::fromStdString(AlarmPathText(*item));
    ShowPath();
}

void AlarmDataPage::OnDblClkList() {
    if (Database().m_wAlarmDBCount == 0) return;
    const AlarmDBItem_Struct* item = EntryOfRow(m_ListCtrl->SelectedRow());
    // Only a record whose file can be opened is played, and its raw path replaces the shown text
    // before it goes to the player.
    if (item == nullptr || !CanOpenRecordFile(item->path)) return;
    m_strPath = QString::fromStdString(item->path);
    PlayAlarmRecord();
    ShowPath();
}

void AlarmDataPage::OnPlay() {
    if (Database().m_wAlarmDBCount == 0) return;
    // Play works from whatever path the last click or selection left, and checks again that its
    // file opens.
    if (m_strPath.isEmpty() || !CanOpenRecordFile(m_strPath.toStdString())) return;
    PlayAlarmRecord();
}

void AlarmDataPage::PlayAlarmRecord() {
    // The path goes as one argument, blanks and all.
    if (!StartPlaybackProgram({m_strPath.toStdString()})) ShowMessage(kMsgPlayerFailed);
}

void AlarmDataPage::OnDelete() {
    if (Database().m_wAlarmDBCount == 0) {
        ShowMessage(kMsgNothingToDelete);
        return;
    }
    const int row = m_ListCtrl->SelectedRow();
    if (row < 0 || EntryOfRow(row) == nullptr) {
        ShowMessage(kMsgSelectToDelete);
        return;
    }
    // A failed rewrite leaves the file as it was, and the reload shows it so.
    RemoveAlarmRow(Database(), row);
    m_ListCtrl->clear();
    m_strPath.clear();
    if (LoadAlarmList(Database()) == AlarmListLoad::HeaderUnreadable)
        ShowMessageText(kReadFailedText);
    FillRows();
    const int left = m_ListCtrl->topLevelItemCount();
    // Keeps the deleted row's index, which now holds the next record, only while it is before the
    // new last row; otherwise the first row is chosen. With five rows, deleting row 2 leaves four
    // and selects row 2; deleting row 4 selects row 0.
    SelectRow(row < left - 1 ? row : 0);
}

void AlarmDataPage::OnClearAll() {
    if (Database().m_wAlarmDBCount == 0) return;
    RemoveAllAlarmRows(Database());
    m_strPath.clear();
    // The reload finds no rows and so selects nothing, which is why ShowPath follows to empty the
    // box.
    LoadAlarmDatabase();
    ShowPath();
}
