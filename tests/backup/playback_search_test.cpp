// The Playback Search window against the simulated recorder: the lists it offers, the
// request of an event and of a time search, and what keeps it from sending.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../support/SettingsSheetHarness.h"
#include "backup/CPlaybackSearchDlg.h"
#include "sim/Fault.h"

namespace {

using PS = CPlaybackSearchDlg;

class PlaybackSearchTest : public ormidon::test::SettingsSheetTest {
  protected:
    // The slots are set before logging in and the server log is cleared after, so a dialog built
    // next sees three disks and Sent() reports only its own requests; assigning a new dialog
    // destroys the previous one, so one test can call Open repeatedly.
    void Open(const std::string& product = "P51K") {
        device.Disks().SetSlots({0, 2, 5});
        LogIn({.product = product, .firmware = "1080"});
        device.Server().ClearLog();
        dialog = std::make_unique<PS>();
        dialog->show();
    }
    // Defaults to QComboBox because every control read this way is a combo box, except the date,
    // time and OK controls, which name their type.
    template <typename T = QComboBox>
    T* Get(int id) {
        return ormidon::FindControl<T>(dialog.get(), id);
    }
    QStringList Items(int id) {
        QStringList items;
        for (int i = 0; i < Get(id)->count(); ++i) items << Get(id)->itemText(i);
        return items;
    }
    // findText gives -1 for text that names no item, and setCurrentIndex(-1) then clears the
    // selection rather than failing.
    void Choose(int id, const QString& text) { Get(id)->setCurrentIndex(Get(id)->findText(text)); }
    void SetWhen(QDate date, QTime time) {
        Get<QDateTimeEdit>(PS::kIdDate)->setDate(date);
        Get<QDateTimeEdit>(PS::kIdTime)->setTime(time);
    }
    void PressOk() { Get<QPushButton>(PS::kIdOk)->click(); }
    // Returns the query of each request to the search path made since the last Open, in the order
    // sent.
    std::vector<std::string> Sent() {
        std::vector<std::string> targets;
        for (const auto& write : Writes("/SearchPlayBack.cgi")) targets.push_back(write.query);
        return targets;
    }
    std::unique_ptr<PS> dialog;
};

TEST_F(PlaybackSearchTest, AnEventSearchSendsItsChoicesAndCloses) {
    Open();
    EXPECT_EQ(Items(PS::kIdSearchType), (QStringList{"EVENT SEARCH", "TIME SEARCH"}));
    // ALL comes first, then one name per disk slot set in Open.
    EXPECT_EQ(Items(PS::kIdHddList), (QStringList{"ALL", "EXT-02", "MASTER1", "MASTER2"}));
    EXPECT_EQ(Items(PS::kIdEventType), (QStringList{"ALARM", "MOTION"}));
    EXPECT_EQ(Get(PS::kIdChannel)->count(), 16);
    EXPECT_EQ(Get(PS::kIdHddList)->currentText(), "ALL");
    EXPECT_EQ(Get(PS::kIdSearchType)->currentText(), "EVENT SEARCH");
    EXPECT_FALSE(ormidon::testing::SaveScreenshot(dialog.get(), "backup-playback-search").empty());

    Choose(PS::kIdChannel, "3");
    Choose(PS::kIdHddList, "EXT-02");
    Choose(PS::kIdEventType, "ALARM");
    SetWhen(QDate(2008, 5, 7), QTime(13, 4, 9));
    PressOk();
    // Traced from the choices: channel "3" goes as channelNum=2, ALARM as eventType=0, the year
    // 2008 as year=8, and EXT-02 as hddNum=5.
    EXPECT_EQ(
        Sent(),
        (std::vector<std::string>{"/SearchPlayBack.cgi?Cookie=" + GetSessionCookie() +
                                  "&searchType=event&channelNum=2&eventType=0&year=8&month=5&day=7"
                                  "&hour=13&min=4&sec=9&hddNum=5"}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PlaybackSearchTest, ATimeSearchOnAllDisksStaysOpen) {
    // This product offers four channels, where the default one offers sixteen.
    Open("P55K");
    EXPECT_EQ(Items(PS::kIdChannel), (QStringList{"1", "2", "3", "4"}));
    Choose(PS::kIdSearchType, "TIME SEARCH");
    EXPECT_FALSE(Get(PS::kIdChannel)->isEnabled());
    EXPECT_FALSE(Get(PS::kIdEventType)->isEnabled());
    SetWhen(QDate(2010, 12, 31), QTime(0, 0, 0));
    PressOk();
    // A time search leaves out channel and event type, and the ALL disk goes as hddNum=ALL rather
    // than as a number.
    EXPECT_EQ(Sent(),
              (std::vector<std::string>{
                  "/SearchPlayBack.cgi?Cookie=" + GetSessionCookie() +
                  "&searchType=time&year=10&month=12&day=31&hour=0&min=0&sec=0&hddNum=ALL"}));
    EXPECT_TRUE(dialog->isVisible());
    // Switching back to an event search enables the channel box again.
    Choose(PS::kIdSearchType, "EVENT SEARCH");
    EXPECT_TRUE(Get(PS::kIdChannel)->isEnabled());

    // A failed request: the window stays, and says so.
    device.Server().AddFault(ormidon::sim::Fault::Status(500, "/SearchPlayBack.cgi"));
    PressOk();
    EXPECT_TRUE(dialog->isVisible());
    // Exactly one message box is shown, and it reports the failed send.
    EXPECT_EQ(boxes.Ids(), (std::vector<uint32_t>{PS::kMsgSendFailed}));
}

TEST_F(PlaybackSearchTest, EnterInABoxAnswersOk) {
    // Each box with the keyboard, Return or the keypad's Enter.
    const struct {
        int id;
        Qt::Key key;
    } cases[] = {{PS::kIdSearchType, Qt::Key_Return}, {PS::kIdHddList, Qt::Key_Enter},
                 {PS::kIdChannel, Qt::Key_Return},    {PS::kIdEventType, Qt::Key_Return},
                 {PS::kIdDate, Qt::Key_Return},       {PS::kIdTime, Qt::Key_Enter}};
    // Each case opens a fresh dialog, because the previous Enter closed it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Open();
        QWidget* box = Get<QWidget>(c.id);
        box->setFocus();
        QTest::keyClick(box, c.key);
        EXPECT_EQ(Sent().size(), 1u);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
    }
    // Reached by Tab, as the user reaches a box: Tab selects the box's text, and one press
    // answers all the same.
    const struct {
        int from;
        int to;
    } tabs[] = {{PS::kIdSearchType, PS::kIdHddList},
                {PS::kIdHddList, PS::kIdChannel},
                {PS::kIdChannel, PS::kIdEventType}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.to);
        Open();
        // Tab moves focus only within the active window, so the test waits for activation first.
        dialog->activateWindow();
        ASSERT_TRUE(ormidon::testing::ProcessEventsUntil([&] { return dialog->isActiveWindow(); }));
        Get(tab.from)->setFocus();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QWidget* box = dialog->focusWidget();
        // In an editable combo box, focus may land on its inner line edit, so either the box or a
        // child of it counts.
        ASSERT_TRUE(box == Get(tab.to) || Get(tab.to)->isAncestorOf(box));
        ASSERT_TRUE(Get(tab.to)->lineEdit()->hasSelectedText());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Sent().size(), 1u);
        EXPECT_FALSE(dialog->isVisible());
    }
    // With OK disabled, Enter sends nothing either.
    Open("P62K");
    QTest::keyClick(Get(PS::kIdHddList), Qt::Key_Return);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(boxes.Ids().empty());
}

TEST_F(PlaybackSearchTest, NothingIsSentWithoutAChoice) {
    // Typed text that names no item.
    Open();
    QComboBox* hdd = Get(PS::kIdHddList);
    // Selecting all first makes the typed text replace the shown item instead of adding to it.
    hdd->lineEdit()->selectAll();
    QTest::keyClicks(hdd->lineEdit(), "EXT-99");
    PressOk();
    QComboBox* channel = Get(PS::kIdChannel);
    Choose(PS::kIdHddList, "MASTER2");
    // Seventeen is beyond the sixteen channels this product offers.
    channel->setEditText("17");
    PressOk();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(dialog->isVisible());

    // No disk list, and a product without channels: OK is disabled.
    device.Server().AddFault(ormidon::sim::Fault::Status(404, "/GetDvrHDD.cgi"));
    Open();
    EXPECT_FALSE(Get<QPushButton>(PS::kIdOk)->isEnabled());
    EXPECT_EQ(Get(PS::kIdHddList)->count(), 0);
    Open("P62K");
    EXPECT_FALSE(Get<QPushButton>(PS::kIdOk)->isEnabled());
    // Pressing a disabled button does nothing, so this checks that no request or box slips
    // through.
    PressOk();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(boxes.Ids().empty());
}

}  // namespace
