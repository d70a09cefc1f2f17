// The message boxes that the settings sheet's pages raise belong to the sheet's window: they
// open over it, and the keyboard goes back to it when they close. The main window stands
// beside the sheet, runs modally and holds the keyboard, as it does in the program, so a box
// that went by the modal window or by the keyboard would land on it instead. A box raised
// while a dialog of a page runs over the sheet belongs to that dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "../support/SettingsSheetHarness.h"
#include "../support/TempFolder.h"
#include "backup/CEventPage.h"
#include "backup/CFullListDlg.h"
#include "backup/DownloadFilePage.h"
#include "core/StringTable.h"
#include "net/SearchList.h"
#include "platform/window/QtMessageBoxSink.h"
#include "settings/AccountPropertyPage.h"
#include "settings/FTPPropertyPage.h"
#include "settings/MailPropertyPage.h"
#include "sheet/PageToolkit.h"
#include "sim/Fault.h"

namespace {

using ormidon::testing::ProcessEventsUntil;

// A box as it was shown: its text and the window it was a child of.
struct ShownBox {
    std::string text;
    QWidget* owner;
};

class SheetMessageBoxesTest : public ormidon::test::SettingsSheetTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SettingsSheetTest::SetUp());
        app.CSettingINI.m_strNetworkFileDirectory = folder.path().string() + "/";
        // Boxes are shown by Qt and answered as they appear.
        ormidon::SetMessageBoxSink(&qtBoxes);
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            shown.push_back({box->text().toStdString(), box->parentWidget()});
            box->button(QMessageBox::Ok)->click();
        });
        answerer.start();
        // The main window runs modally and has the keyboard.
        QWidget* main = host.HostWindow();
        main->setWindowModality(Qt::ApplicationModal);
        main->show();
    }
    void TearDown() override {
        answerer.stop();
        ormidon::SetMessageBoxSink(&boxes);
        sheet::SetChildDialogResponder(nullptr);
        SettingsSheetTest::TearDown();
    }

    void OpenOn(const std::string& page) {
        OpenSheet();
        ASSERT_TRUE(ShowPage(page));
        QWidget* main = host.HostWindow();
        main->activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([main] { return QApplication::activeWindow() == main; }));
    }
    void Type(int id, const char* text) {
        auto* edit = Control<QLineEdit>(id);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Presses "Download HDD List" and lets the list's worker run to its end.
    void DownloadSearchList() {
        Button(CEventPage::kIdDownload)->click();
        auto* page = static_cast<CEventPage*>(Page("Search List"));
        int steps = 0;
        ASSERT_TRUE(ProcessEventsUntil([&] {
            if (steps < 20 && clock.WaitForWaiters(2, 1)) {
                clock.Advance(kSearchListEndPauseMs);
                ++steps;
            }
            return !page->IsDownloading() && Button(CEventPage::kIdDownload)->isEnabled();
        }));
        ormidon::testing::ProcessEventsFor(5);
    }

    ormidon::test::TempFolder folder;
    ormidon::QtMessageBoxSink qtBoxes{
        [](uint32_t id) { return std::string(LoadResourceString(id)); }};
    QTimer answerer;
    std::vector<ShownBox> shown;
};

TEST_F(SheetMessageBoxesTest, ThePagesBoxesBelongToTheSheet) {
    struct Case {
        const char* page;
        std::function<void()> raise;
        std::string text;  // of the box
    };
    const Case cases[] = {
        {"Network Backup",
         [this] {
             Type(DownloadFilePage::kIdSize, "1");
             Type(DownloadFilePage::kIdChannel, "0");
             Button(DownloadFilePage::kIdStart)->click();
         },
         "DVR doesn't contain the record data."},
        {"Account",
         [this] {
             Button(AccountPropertyPage::kIdDelete)->click();  // nothing chosen
         },
         std::string(LoadResourceString(4086))},
        // Raised while the operator types.
        {"FTP", [this] { Type(FTPPropertyPage::kIdPort, "70000"); },
         std::string(LoadResourceString(FTPPropertyPage::kMsgWrongPort))},
        // Raised while the sheet changes pages.
        {"FTP",
         [this] {
             Control<QLineEdit>(FTPPropertyPage::kIdPort)->clear();
             ShowPage("Mail");
         },
         std::string(LoadResourceString(FTPPropertyPage::kMsgTypePort))},
        // Raised by APPLY's send of a section.
        {"Mail",
         [this] {
             Control<QLineEdit>(MailPropertyPage::kIdMailFrom)
                 ->setText("someone.else@example.test");
             device.Server().AddFault(ormidon::sim::Fault::Status(500, "/SetSysCfg.cgi"));
             PressApply();
         },
         std::string(LoadResourceString(4012))},
        // Raised when the list's worker has posted its end.
        {"Search List",
         [this] {
             device.Recordings().ClearRecordings();
             DownloadSearchList();
         },
         std::string(LoadResourceString(CEventPage::kMsgNoListData))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenOn(c.page);
        shown.clear();
        c.raise();
        ASSERT_TRUE(ProcessEventsUntil([this] { return !shown.empty(); }));
        EXPECT_EQ(shown.front().text, c.text);
        EXPECT_EQ(shown.front().owner, sheet.get());
        sheet.reset();
    }
}

TEST_F(SheetMessageBoxesTest, ABoxOfADialogOverTheSheetBelongsToTheDialog) {
    OpenOn("Search List");
    QDialog* fullList = nullptr;
    sheet::SetChildDialogResponder([&fullList](QDialog& dialog) {
        fullList = &dialog;
        static_cast<CFullListDlg&>(dialog).OnDownload();  // nothing chosen
        return 0;
    });
    DownloadSearchList();
    ASSERT_NE(fullList, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, LoadResourceString(CFullListDlg::kMsgSelectItem));
    EXPECT_EQ(shown[0].owner, fullList);
}

}  // namespace
