// The Network Backup page in the settings sheet against the simulated recorder: the disk
// rows and the slot each sends, the size and channel edits, the file names it proposes, its
// refusals, the Full List's preset, and PLAY's hand-over of the downloaded file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../support/SettingsSheetHarness.h"
#include "../support/TempFolder.h"
#include "FakeDiscBackend.h"
#include "PlayerWindow.h"
#include "backup/BackupPreset.h"
#include "backup/CCDBurner.h"
#include "backup/CDownloadProgressDlg.h"
#include "backup/DiscLayer.h"
#include "backup/DownloadFilePage.h"
#include "core/KernelMailbox.h"
#include "core/StringTable.h"
#include "platform/Thread.h"
#include "platform/window/ControlId.h"
#include "widgets/CDlgGetPath.h"

namespace ormidon::test {
namespace {

// Fixture for the Network Backup page. It points the network file folder at a fresh temporary
// folder and replaces the modal download window with a runner that finishes each download without
// a user. The fields `answer`, `downloads` and `lastStatus` let each test steer that runner and
// read back what it did.
class DownloadPageTest : public SettingsSheetTest {
  protected:
    // The base SetUp runs first under ASSERT_NO_FATAL_FAILURE, so a failed sheet harness stops
    // here instead of configuring a half-built app. The folder is stored with a trailing "/", and
    // `Named` builds the expected paths as folder / name.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SettingsSheetTest::SetUp());
        app.CSettingINI.m_strNetworkFileDirectory = folder.path().string() + "/";
        // The download window runs to its end and closes with `answer`.
        DownloadFilePage::SetDownloadRunner([this](CDownloadProgressDlg& window) {
            // A negative status means the window has reported nothing yet, which is why
            // `lastStatus` starts at -1. The runner waits for the first real status before
            // choosing Play or Cancel. Its return value is what the page takes as the window's
            // result.
            ormidon::testing::ProcessEventsUntil([&] { return window.LastStatus() >= 0; });
            lastStatus = window.LastStatus();
            if (answer == CDownloadProgressDlg::kResultPlay)
                window.OnPlay();
            else
                window.OnCancel();
            // Counts only downloads that reached a window. The tests for refusals and failed
            // starts check that it stays 0.
            ++downloads;
            return answer;
        });
    }
    // The runner installed in SetUp captures this fixture. It is cleared before the base teardown
    // so no later code can call into a destroyed test object.
    void TearDown() override {
        DownloadFilePage::SetDownloadRunner({});
        SettingsSheetTest::TearDown();
    }

    // ShowPage is checked with EXPECT, not ASSERT, so the cast page pointer is still returned and
    // the test can carry on after reporting the failure.
    DownloadFilePage* OpenPage(const SheetSetup& setup = {}) {
        OpenSheet(setup);
        EXPECT_TRUE(ShowPage("Network Backup"));
        return static_cast<DownloadFilePage*>(Page("Network Backup"));
    }
    // The edit is cleared and then filled with key clicks rather than setText, so the text passes
    // through the edit's own input handling as a user's typing would.
    void TypeSize(const char* megabytes) {
        auto* size = Control<QLineEdit>(DownloadFilePage::kIdSize);
        size->clear();
        QTest::keyClicks(size, megabytes);
    }
    // After the click, events are processed for a short while so the work Start queues (message
    // boxes, the download window) happens before the test checks anything.
    void PressStart() {
        Button(DownloadFilePage::kIdStart)->click();
        ormidon::testing::ProcessEventsFor(5);
    }
    QString PathText() { return Control<QLineEdit>(DownloadFilePage::kIdPath)->text(); }
    std::string Named(const char* name) { return (folder / name).string(); }
    // Collects the query string of every logged recorder write to /NetworkBk.cgi, in logged order.
    // Each Start that reaches the device adds exactly one entry.
    std::vector<std::string> BackupQueries() {
        std::vector<std::string> queries;
        for (const RecorderWrite& write : Writes("/NetworkBk.cgi")) queries.push_back(write.query);
        return queries;
    }

    // Each test gets its own empty folder, so file names always start at _0001 unless a test
    // creates files first.
    TempFolder folder;
    // By default the runner cancels. Tests that need Play set this before pressing Start.
    int answer = CDownloadProgressDlg::kResultClosed;
    int downloads = 0;
    int lastStatus = -1;
};

// Worked through the query: disk row 2 of slots {0, 2, 5} sends Num=5. Channel 3 as typed sends
// CH=2 but names the file CH03. Size 1 makes a file of 1024 * 1024 bytes. The date and time edits
// become the Year through Second parameters.
TEST_F(DownloadPageTest, DiskRowsSendTheirSlotNumbers) {
    device.Disks().SetSlots({0, 2, 5});
    DownloadFilePage* page = OpenPage();
    auto* combo = Control<QComboBox>(DownloadFilePage::kIdHdd);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "MASTER1");
    EXPECT_EQ(combo->itemText(1), "MASTER2");
    EXPECT_EQ(combo->itemText(2), "EXT-02");
    ormidon::testing::SaveScreenshot(sheet.get(), "network-backup-page");

    combo->setCurrentIndex(2);
    auto* channel = Control<QLineEdit>(DownloadFilePage::kIdChannel);
    channel->clear();
    QTest::keyClicks(channel, "3");
    TypeSize("1");
    Control<QDateTimeEdit>(DownloadFilePage::kIdDate)->setDate(QDate(2008, 5, 7));
    Control<QDateTimeEdit>(DownloadFilePage::kIdTime)->setTime(QTime(13, 4, 9));
    PressStart();

    // HddSlot reports the slot behind the chosen row, not the row index, which is 2 here.
    EXPECT_EQ(page->HddSlot(), 5);
    ASSERT_EQ(BackupQueries().size(), 1u);
    EXPECT_EQ(BackupQueries()[0],
              "/NetworkBk.cgi?Cookie=" + GetSessionCookie() +
                  "&Year=2008&Month=5&Day=7&Hour=13&Minute=4&Second=9&Num=5&CH=2&Size=1");
    EXPECT_EQ(lastStatus, kBackupFinished);
    EXPECT_EQ(std::filesystem::file_size(Named("CH03_0001.dvr")), 1024u * 1024);
    // The next free name is proposed at once.
    EXPECT_EQ(PathText().toStdString(), Named("CH03_0002.dvr"));
    // A successful download shows no message box at all.
    EXPECT_TRUE(boxes.Ids().empty());
}

// SlotOfRow maps row n to the n-th set bit, counted from bit 0 of byte 0 upward. Byte 0 =
// 0b00100101 gives rows 0, 1 and 2 for slots 0, 2 and 5. Bit 7 of byte 31 is slot 31 * 8 + 7 =
// 255, which is row 3. Row 4 lies past the last set bit and row -1 is negative, and both give slot
// 0.
TEST_F(DownloadPageTest, SlotOfRowCountsSetBits) {
    DvrHddBitmap bitmap;
    bitmap.bySlotMap[0] = 0b0010'0101;  // slots 0, 2, 5
    bitmap.bySlotMap[31] = 0x80;        // slot 255
    const struct {
        int row;
        uint8_t slot;
    } cases[] = {{0, 0}, {1, 2}, {2, 5}, {3, 255}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(DownloadFilePage::SlotOfRow(bitmap, c.row), c.slot);
}

// With no disk slots the disk list is disabled. Start then shows kMsgNoRecordData and sends
// nothing to the device.
TEST_F(DownloadPageTest, StartRefusesWhatCannotBeDownloaded) {
    device.Disks().SetSlots({});
    OpenPage();
    EXPECT_FALSE(Control<QComboBox>(DownloadFilePage::kIdHdd)->isEnabled());
    PressStart();
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{DownloadFilePage::kMsgNoRecordData});
    EXPECT_TRUE(BackupQueries().empty());
    EXPECT_EQ(downloads, 0);
}

// The size edit drops the non-digit in "12a3", leaving 123. It caps "900" at 500, and an empty
// edit reads as 500. UpdateData(true) copies the controls into the page's values before BackupSize
// is read.
TEST_F(DownloadPageTest, TheEditsKeepTheirRanges) {
    DownloadFilePage* page = OpenPage();
    auto* size = Control<QLineEdit>(DownloadFilePage::kIdSize);
    const struct {
        const char* typed;
        int size;
    } cases[] = {{"12a3", 123}, {"900", 500}, {"", 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Select-all plus Delete removes the old text through the keyboard, as a user would,
        // before the new text is typed.
        size->selectAll();
        QTest::keyClick(size, Qt::Key_Delete);
        QTest::keyClicks(size, c.typed);
        page->UpdateData(true);
        EXPECT_EQ(page->BackupSize(), c.size);
    }

    // Size 0 and channels 0 and 17 are refused before anything is made.
    const struct {
        const char* size;
        const char* channel;
        uint32_t message;
    } refusals[] = {{"0", "1", DownloadFilePage::kMsgSizeWrong},
                    {"1", "0", DownloadFilePage::kMsgNoRecordData},
                    {"1", "17", DownloadFilePage::kMsgNoRecordData}};
    auto* channel = Control<QLineEdit>(DownloadFilePage::kIdChannel);
    for (const auto& r : refusals) {
        SCOPED_TRACE(std::string(r.size) + " MB, channel " + r.channel);
        size->clear();
        QTest::keyClicks(size, r.size);
        channel->clear();
        QTest::keyClicks(channel, r.channel);
        // The count is taken before each press, so every case checks exactly one new message, and
        // its own.
        const std::size_t shown = boxes.Ids().size();
        PressStart();
        ASSERT_EQ(boxes.Ids().size(), shown + 1);
        EXPECT_EQ(boxes.Ids().back(), r.message);
    }
    EXPECT_EQ(downloads, 0);
    // The folder must still be empty, which proves that no refusal created even an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The existing file takes _0001, and a directory takes _0002, so the first free name proposed is
// _0003.
TEST_F(DownloadPageTest, NamesInUseAreSkippedAndNeverOverwritten) {
    WriteFile(folder / "CH01_0001.dvr", "kept");
    std::filesystem::create_directory(folder / "CH01_0002.dvr");  // a folder has the name
    DownloadFilePage* page = OpenPage();
    EXPECT_EQ(page->FilePath(), Named("CH01_0003.dvr"));

    // A name taken after it was proposed is refused, and the file is left as it is.
    WriteFile(folder / "CH01_0003.dvr", "also kept");
    // The page re-checks the proposed name at Start rather than trusting the earlier proposal.
    // Finding the name now taken, it refuses with kMsgPathInvalid instead of overwriting.
    PressStart();
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{DownloadFilePage::kMsgPathInvalid});
    EXPECT_EQ(ReadFile(folder / "CH01_0003.dvr"), "also kept");
    EXPECT_EQ(ReadFile(folder / "CH01_0001.dvr"), "kept");
    EXPECT_EQ(downloads, 0);
}

// With the folder setting empty, the path edit shows the kMsgNoFolder text in place of a file
// name, and a channel change does not replace it.
TEST_F(DownloadPageTest, WithoutAFolderThePathAsksForOne) {
    app.CSettingINI.m_strNetworkFileDirectory.clear();
    OpenPage();
    const QString noFolder = QString::fromUtf8(LoadResourceString(DownloadFilePage::kMsgNoFolder));
    EXPECT_EQ(PathText(), noFolder);
    // Another channel still has no folder to name a file in.
    auto* channel = Control<QLineEdit>(DownloadFilePage::kIdChannel);
    channel->clear();
    QTest::keyClicks(channel, "2");
    EXPECT_EQ(PathText(), noFolder);
    PressStart();
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{DownloadFilePage::kMsgPathInvalid});
    // The empty folder must not turn into a file written at the filesystem root under this
    // channel's name.
    EXPECT_FALSE(std::filesystem::exists("/CH02_0001.dvr"));

    // A folder picked with File Path names the file there.
    CDlgGetPath::SetModalAnswer([&](CDlgGetPath& picker) {
        EXPECT_TRUE(picker.SelectPath(folder.path().string()));
        return CDlgGetPath::kIdOk;
    });
    CDlgGetPath::SetVolumeSource([&] {
        return std::vector<ormidon::Volume>{{"temp", folder.path(), ormidon::Volume::Kind::Home}};
    });
    Button(DownloadFilePage::kIdFilePath)->click();
    // Both hooks are reset right after the click, so no later dialog in this test or another gets
    // the stub.
    CDlgGetPath::SetModalAnswer({});
    CDlgGetPath::SetVolumeSource({});
    // The chosen folder is stored without the trailing slash and flagged as changed in the sheet's
    // local settings. The proposal then names channel 2's first file there.
    EXPECT_EQ(PathText().toStdString(), Named("CH02_0001.dvr"));
    EXPECT_TRUE(sheet->LocalSettings().bNetworkFileDirectoryChanged);
    EXPECT_EQ(sheet->LocalSettings().strNetworkFileDirectory, folder.path().string());
}

// The sheet starts on the Network page so that OnGotoNetworkBackup performs a real switch to
// Network Backup. The preset is applied on that switch.
TEST_F(DownloadPageTest, APresetIsAppliedOnceAndAnUnsoundOneIsDropped) {
    device.Disks().SetSlots({0, 1, 2});
    DownloadFilePage* page = OpenPage();
    auto* channel = Control<QLineEdit>(DownloadFilePage::kIdChannel);
    channel->clear();
    QTest::keyClicks(channel, "4");
    ShowPage("Network");

    // Channel 0 keeps the page's channel; disk, date and time are taken.
    g_BackupPreset = {.valid = 1,
                      .kind = 3,
                      .year = 8,
                      .month = 2,
                      .day = 29,
                      .hour = 23,
                      .minute = 59,
                      .second = 58,
                      .hddIndex = 2,
                      .channel = 0};
    // Worked values: year 8 is shown as 2008, and 2008-02-29 is a valid leap day. hddIndex 2
    // selects row 2 of three, and channel 0 leaves the typed channel 4 in place.
    sheet->OnGotoNetworkBackup();
    ormidon::testing::ProcessEventsFor(5);
    EXPECT_EQ(page->Channel(), 4);
    EXPECT_EQ(Control<QComboBox>(DownloadFilePage::kIdHdd)->currentIndex(), 2);
    EXPECT_EQ(Control<QDateTimeEdit>(DownloadFilePage::kIdDate)->date(), QDate(2008, 2, 29));
    EXPECT_EQ(Control<QDateTimeEdit>(DownloadFilePage::kIdTime)->time(), QTime(23, 59, 58));
    // `valid` is cleared once the preset has been used, so a later switch does not apply it again.
    EXPECT_EQ(g_BackupPreset.valid, 0);

    // An impossible date, disk row or channel: nothing changes, and the preset is gone.
    const BackupPreset unsound[] = {
        {.valid = 1, .year = 9, .month = 2, .day = 29, .hddIndex = 0, .channel = 1},
        {.valid = 1, .year = 9, .month = 1, .day = 1, .hour = 24, .hddIndex = 0, .channel = 1},
        {.valid = 1, .year = 9, .month = 1, .day = 1, .hddIndex = 3, .channel = 1},
        {.valid = 1, .year = 9, .month = 1, .day = 1, .hddIndex = 0, .channel = 17},
    };
    // Each unsound preset fails one check: 2009-02-29 is not a date, hour 24 is out of range, row
    // 3 is past the three rows 0 to 2, and channel 17 is above the allowed range. The page keeps
    // every earlier value, yet the preset is still consumed.
    for (const BackupPreset& preset : unsound) {
        ShowPage("Network");
        g_BackupPreset = preset;
        sheet->OnGotoNetworkBackup();
        ormidon::testing::ProcessEventsFor(5);
        EXPECT_EQ(page->Channel(), 4);
        EXPECT_EQ(Control<QComboBox>(DownloadFilePage::kIdHdd)->currentIndex(), 2);
        EXPECT_EQ(Control<QDateTimeEdit>(DownloadFilePage::kIdDate)->date(), QDate(2008, 2, 29));
        EXPECT_EQ(g_BackupPreset.valid, 0);
    }

    // A channel in the preset names the file after it.
    ShowPage("Network");
    // A nonzero channel both sets the page's channel and renames the proposed file to
    // CH07_0001.dvr.
    g_BackupPreset = {.valid = 1, .year = 9, .month = 1, .day = 1, .hddIndex = 0, .channel = 7};
    sheet->OnGotoNetworkBackup();
    ormidon::testing::ProcessEventsFor(5);
    EXPECT_EQ(page->Channel(), 7);
    EXPECT_EQ(page->FilePath(), Named("CH07_0001.dvr"));
}

TEST_F(DownloadPageTest, ACancelEndsTheBarAndThePageTellsWhatTheFileKept) {
    // The device stalls after 100,000 bytes, which carry 99,608 bytes of recording.
    device.Backup().SetScript({.cutAfter = 100'000, .stall = true});
    DownloadFilePage* page = OpenPage();
    TypeSize("1");
    const std::filesystem::path file = page->FilePath();
    bool barShown = false;
    // This runner waits for the partial file to reach its final size before cancelling, so the
    // note's byte count is deterministic. The error_code overload of file_size makes a missing
    // file a failed comparison instead of an exception.
    DownloadFilePage::SetDownloadRunner([&](CDownloadProgressDlg& window) {
        ormidon::testing::ProcessEventsUntil([&] {
            std::error_code error;
            return std::filesystem::file_size(file, error) == 99'608;
        });
        barShown = ormidon::testing::ProcessEventsUntil([&] { return sheet->ProgressShown(); });
        window.OnCancel();
        return int(CDownloadProgressDlg::kResultClosed);
    });
    PressStart();
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(ormidon::testing::ProcessEventsUntil([&] { return !sheet->ProgressShown(); }));
    EXPECT_EQ(page->NoteText().toStdString(),
              "Download cancelled: incomplete file kept: CH01_0001.dvr (99608 bytes)");
    // The next Start begins without the old note.
    device.Backup().SetScript({});
    // A plain runner for the second Start. The only thing checked is that starting again empties
    // the note.
    DownloadFilePage::SetDownloadRunner([](CDownloadProgressDlg& window) {
        ormidon::testing::ProcessEventsUntil([&] { return window.LastStatus() >= 0; });
        window.OnCancel();
        return int(CDownloadProgressDlg::kResultClosed);
    });
    PressStart();
    EXPECT_TRUE(page->NoteText().isEmpty());
}

TEST_F(DownloadPageTest, ADownloadWhoseWorkerCannotStartAsksNothingAndSaysSo) {
    DownloadFilePage* page = OpenPage();
    const std::string file = page->FilePath();
    // Thread starts fail only around this one press and are restored immediately after, so later
    // tests can start threads.
    ormidon::FailThreadStartsForTesting(1);
    PressStart();
    ormidon::FailThreadStartsForTesting(0);
    // The failure is reported by text, with no download window. No query is sent and no file is
    // created, which is why the next proposal repeats the same name.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{DownloadFilePage::kDownloadNotStarted});
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(BackupQueries().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    // Nothing was made, so the same name is still proposed.
    EXPECT_EQ(page->FilePath(), file);
}

TEST_F(DownloadPageTest, CopyToCdIsDroppedWithItsMessageAndTheDownloadGoesOn) {
    // A writer that cannot start: its own message, then 4119; the download goes on.
    auto backend = std::make_shared<FakeDiscBackend>();
    // initResult = 3 makes the fake disc backend report an initialisation failure when the writer
    // starts.
    backend->initResult = 3;
    SetDiscBackendForTesting(backend);
    UnloadDiscLibrary();
    app.CSettingINI.m_dwWriteCDOption = 1;
    DownloadFilePage* page = OpenPage();
    auto* copy = Control<QCheckBox>(DownloadFilePage::kIdCopyToCD);
    EXPECT_TRUE(copy->isChecked());
    TypeSize("1");
    PressStart();
    // Id 0 is the writer's own message, which comes from no resource id. It is followed by
    // kMsgBurnerFailed.
    EXPECT_EQ(boxes.Ids(), (std::vector<uint32_t>{0, DownloadFilePage::kMsgBurnerFailed}));
    EXPECT_FALSE(copy->isChecked());
    EXPECT_FALSE(page->CopyToCD());
    // Only the page's checkbox and flag are turned off. The saved INI option stays 1, so the next
    // open of the page offers the copy again.
    EXPECT_EQ(app.CSettingINI.m_dwWriteCDOption, 1);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(lastStatus, kBackupFinished);
    SetDiscBackendForTesting(nullptr);
    UnloadDiscLibrary();
}

TEST_F(DownloadPageTest, CopyToCdWritesTheFinishedDownloadAfterItsDialog) {
    auto backend = std::make_shared<FakeDiscBackend>();
    SetDiscBackendForTesting(backend);
    UnloadDiscLibrary();
    // The shared disc writer is cleaned before and after the test, so no burn state crosses
    // between tests.
    AppDiscWriter().Cleanup();
    std::vector<int> statuses;
    // The runner waits until the download reports finished and records every status it saw. This
    // shows the disc write happens before the final status.
    DownloadFilePage::SetDownloadRunner([&](CDownloadProgressDlg& window) {
        ormidon::testing::ProcessEventsUntil(
            [&] { return window.LastStatus() == kBackupFinished; });
        statuses = window.Statuses();
        window.OnCancel();
        return int(CDownloadProgressDlg::kResultClosed);
    });
    int dialogs = 0;
    // Counts the CD settings dialogs and answers OK. Exactly one is expected per Start that copies
    // to CD.
    DownloadFilePage::SetDiscSetupRunner([&](CWriteCDSettingDlg&) {
        ++dialogs;
        return CWriteCDSettingDlg::kResultOk;
    });
    app.CSettingINI.m_dwWriteCDOption = 1;
    DownloadFilePage* page = OpenPage();
    TypeSize("1");
    const std::string file = page->FilePath();
    PressStart();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(page->CopyToCD());
    EXPECT_TRUE(boxes.Ids().empty());
    EXPECT_EQ(statuses, (std::vector<int>{kBackupWritingDisc, kBackupFinished}));
    // One burn with one item, named after the downloaded file's name without its folder.
    ASSERT_EQ(backend->burns.size(), 1u);
    ASSERT_EQ(backend->burns[0].items.size(), 1u);
    EXPECT_EQ(backend->burns[0].items[0].name, std::filesystem::path(file).filename().string());
    DownloadFilePage::SetDiscSetupRunner({});
    AppDiscWriter().Cleanup();
    SetDiscBackendForTesting(nullptr);
    UnloadDiscLibrary();
}

TEST_F(DownloadPageTest, CopyToCdWhileTheLastDiscIsStillWrittenSaysSoAndStartsNothing) {
    auto backend = std::make_shared<FakeDiscBackend>();
    const LetGoAtEnd letGoAtEnd(*backend);
    backend->hangBurns = true;
    SetDiscBackendForTesting(backend);
    UnloadDiscLibrary();
    AppDiscWriter().Cleanup();
    // A burn that a closed download window left to the keeper, still inside the writer.
    CCDBurner& writer = AppDiscWriter();
    // Init returning 1 is the success the test requires before it starts a burn by hand.
    ASSERT_EQ(writer.Init(Named("CH01_0001.dvr"), WriteCDProgressCallback), 1);
    writer.SetTarget(0, false, folder.path().string() + "/", "CH01_0001.dvr");
    // The burn runs on its own thread with a stop token and is handed to the keeper once the
    // backend reports burning. This stands in for a burn left behind by a closed download window.
    ormidon::Thread burn([&writer](std::stop_token stop) { writer.Burn(stop); });
    ASSERT_TRUE(WaitUntil([&] { return backend->burning.load(); }));
    KeepDiscWorker(std::move(burn));
    const int scans = backend->scans.load();
    int dialogs = 0;
    DownloadFilePage::SetDiscSetupRunner([&](CWriteCDSettingDlg&) {
        ++dialogs;
        return CWriteCDSettingDlg::kResultOk;
    });
    app.CSettingINI.m_dwWriteCDOption = 1;
    DownloadFilePage* page = OpenPage();
    PressStart();
    // The refusal comes before the CD dialog, before any download and before any device query. The
    // copy option stays checked.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CCDBurner::kStillFinishingText});
    EXPECT_EQ(backend->scans.load(), scans);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(BackupQueries().empty());
    EXPECT_TRUE(page->CopyToCD());
    EXPECT_TRUE(Control<QCheckBox>(DownloadFilePage::kIdCopyToCD)->isChecked());
    // The burn ends on its own; the writer is then free.
    backend->letGo = true;
    // Once released, the kept burn finishes, and the keeper's count of outstanding disc work drops
    // to 0.
    EXPECT_TRUE(WaitUntil([] { return KeptDiscWork() == 0; }));
    EXPECT_FALSE(writer.InUse());
    EXPECT_EQ(backend->burns.size(), 1u);  // the kept burn's, and no other
    DownloadFilePage::SetDiscSetupRunner({});
    AppDiscWriter().Cleanup();
    SetDiscBackendForTesting(nullptr);
    UnloadDiscLibrary();
}

// Enter, as the display delivers it, to the top-level window `window`: a press, or one of
// a held key's auto-repeats, or its release.
void SendEnter(QWidget* window, QEvent::Type type, bool autoRepeat) {
    // The key event is delivered to the window's native handle, so it passes through Qt's normal
    // key handling for that window. A KeyPress type gives a press, and anything else gives a
    // release.
    QTest::simulateEvent(window->windowHandle(), type == QEvent::KeyPress, Qt::Key_Return,
                         Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
}

// Enter on the finished download window's Exit closes it. Held down, its auto-repeats and its
// release then reach the sheet beneath, where Start has the keyboard: they start nothing.
TEST_F(DownloadPageTest, EnterThatClosesTheFinishedWindowStartsNoNewDownloadBeneath) {
    // The sheet is shown so that key events can reach it and Start can hold the keyboard focus.
    OpenPage();
    TypeSize("1");
    sheet->show();
    QPushButton* start = Button(DownloadFilePage::kIdStart);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "pressed once");
        // The server log is cleared each round, so BackupQueries counts only this round's
        // requests.
        device.Server().ClearLog();
        bool closedByEnter = false;
        // The runner moves focus to the window's Exit button (kIdCancel) and presses Enter there.
        // It checks that this alone hides the window, then returns whatever result the window set.
        DownloadFilePage::SetDownloadRunner([&](CDownloadProgressDlg& window) {
            ormidon::testing::ProcessEventsUntil([&] { return window.LastStatus() >= 0; });
            auto* exit =
                ormidon::FindControl<QPushButton>(&window, CDownloadProgressDlg::kIdCancel);
            exit->setFocus();
            SendEnter(&window, QEvent::KeyPress, false);
            closedByEnter = !window.isVisible();
            ++downloads;
            return window.result();
        });
        start->setFocus();  // as the mouse's click on Start leaves it
        PressStart();
        EXPECT_TRUE(closedByEnter);
        // When the key is held, three auto-repeat release and press pairs go to the sheet. The
        // final release follows in both rounds. The loop runs zero times when the key is not held.
        for (int repeat = 0; held && repeat < 3; ++repeat) {
            SendEnter(sheet.get(), QEvent::KeyRelease, true);
            SendEnter(sheet.get(), QEvent::KeyPress, true);
        }
        SendEnter(sheet.get(), QEvent::KeyRelease, false);
        ormidon::testing::ProcessEventsFor(20);
        // One query per round is the download started by PressStart. The Enter events that
        // followed must add none.
        EXPECT_EQ(BackupQueries().size(), 1u);
    }
    // Two rounds, with exactly one download each.
    EXPECT_EQ(downloads, 2);

    // A press of its own on the sheet is Start's, as ever.
    DownloadFilePage::SetDownloadRunner([&](CDownloadProgressDlg& window) {
        ++downloads;
        window.OnCancel();
        return int(CDownloadProgressDlg::kResultClosed);
    });
    // A fresh press and release on the sheet, with no auto-repeat and no window closed before it,
    // does start a download through Start.
    SendEnter(sheet.get(), QEvent::KeyPress, false);
    SendEnter(sheet.get(), QEvent::KeyRelease, false);
    ormidon::testing::ProcessEventsFor(20);
    EXPECT_EQ(downloads, 3);
}

TEST_F(DownloadPageTest, PlayHandsTheDownloadedFileOverASecondLater) {
    DownloadFilePage* page = OpenPage();
    TypeSize("1");
    // With answer set to Play, the fixture's runner calls OnPlay instead of OnCancel.
    answer = CDownloadProgressDlg::kResultPlay;
    const std::string file = page->FilePath();
    PressStart();
    ormidon::testing::ProcessEventsFor(20);
    // After Play the file is only queued. PlayPending stays set and DownloadedFile holds the path
    // until PlayDownloadedFile runs.
    ASSERT_TRUE(page->PlayPending());
    EXPECT_EQ(page->DownloadedFile(), file);

    // The timer's end posts kernel code 7 with the file (the mailbox stands open here
    // without its thread).
    app.h_KernelMailboxClosedEvent.Reset();
    app.h_KernelMessageSlotSem.Release();
    // PlayDownloadedFile is called directly instead of waiting for the page's timer. It clears
    // PlayPending and posts the file.
    page->PlayDownloadedFile();
    EXPECT_FALSE(page->PlayPending());
    // A zero-timeout Wait that succeeds shows the post already happened. The message code and path
    // are then read from the app's fields.
    EXPECT_TRUE(app.h_KernelMessagePostSem.Wait(0));
    EXPECT_EQ(app.dw_KernelMessage, kKernelPlayBackupFile);
    EXPECT_EQ(app.str_KernelMessageFilePath, file);

    // The player shows it: every frame the recorder wrote for the request it got.
    const std::vector<RecorderWrite> requests = Writes("/NetworkBk.cgi");
    ASSERT_EQ(requests.size(), 1u);
    // Finds the first logged request to /NetworkBk.cgi so its parameters can be read back.
    const std::optional<sim::HttpRequest> request = [&]() -> std::optional<sim::HttpRequest> {
        for (const sim::HttpRequest& r : device.Server().Log())
            if (r.path == "/NetworkBk.cgi") return r;
        return std::nullopt;
    }();
    ASSERT_TRUE(request.has_value());
    // value() throws if a parameter is missing or outside 0 to 9999, which would fail the test.
    const auto number = [&](const char* name) {
        return request->NumberParam(name, 0, 9999).value();
    };
    // Rebuilds the recording the simulated recorder wrote, from the request's own channel and time
    // values and 1024 * 1024 bytes. Its frame count is what the player must show.
    const sim::BackupRecording written(number("CH"),
                                       {number("Year"), number("Month"), number("Day"),
                                        number("Hour"), number("Minute"), number("Second")},
                                       1024 * 1024);
    PlayerWindow player;
    // The player loads the exact path that was posted to the kernel mailbox. On failure it prints
    // the player's error text.
    ASSERT_TRUE(player.Load(app.str_KernelMessageFilePath)) << player.ErrorText().toStdString();
    EXPECT_EQ(static_cast<uint64_t>(player.FrameCount()), written.FrameCount());
    EXPECT_TRUE(player.StatusText().isEmpty());
    player.Play();
    EXPECT_TRUE(player.Playing());
    player.show();
    ormidon::testing::SaveScreenshot(&player, "player-downloaded-file");
}

}  // namespace
}  // namespace ormidon::test
