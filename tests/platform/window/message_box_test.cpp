#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/MessageBoxOwner.h"
#include "platform/window/QtMessageBoxSink.h"
#include "platform/window/WindowMessageTarget.h"
#include "platform/window/testing/WindowTesting.h"

namespace ormidon {
namespace {

std::string TextOf(uint32_t id) {
    return id == 4064 ? "Send command timeout" : id == 4117 ? "Clear server log ?" : "";
}

// Watches for message boxes on the UI thread and answers each with `press`, noting
// what it saw.
struct BoxAnswerer {
    explicit BoxAnswerer(QMessageBox::StandardButton press) : press(press) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            texts.push_back(box->text().toStdString());
            owners.push_back(box->parentWidget());
            shownOnUiThread = shownOnUiThread && QThread::currentThread() == qApp->thread();
            box->button(this->press)->click();
        });
        timer.start();
    }
    QMessageBox::StandardButton press;
    QTimer timer;
    std::vector<std::string> texts;
    std::vector<QWidget*> owners;  // the window each box was a child of
    bool shownOnUiThread = true;
};

// A shown window with a handle that boxes can name as their owner.
struct OwnerWindow {
    explicit OwnerWindow(QWidget* parent = nullptr, Qt::WindowType type = Qt::Window)
        : window(parent, type), target(new WindowMessageTarget({}, &window)) {
        window.resize(200, 120);
        window.show();
    }
    WindowHandle Handle() const { return target->Handle(); }
    QWidget window;
    WindowMessageTarget* target;
};

class MessageBoxTest : public testing::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        sink_ = std::make_unique<QtMessageBoxSink>(TextOf);
        SetMessageBoxSink(sink_.get());
    }
    void TearDown() override { SetMessageBoxSink(nullptr); }

    // Raises the box on a worker thread (its owner named there when `owner` is not 0) and
    // runs the UI thread until it is answered.
    int ShowFromWorker(uint32_t id, uint32_t flags, WindowHandle owner = 0) {
        std::atomic<int> answer{-100};
        std::thread worker([&] {
            const MessageBoxOwnerScope scope(owner);
            answer = ShowMessage(id, flags);
        });
        EXPECT_TRUE(testing::ProcessEventsUntil([&] { return answer.load() != -100; }));
        worker.join();
        return answer.load();
    }

    std::unique_ptr<QtMessageBoxSink> sink_;
};

TEST_F(MessageBoxTest, AWorkersBoxIsShownOnTheUiThreadAndItsAnswerReturned) {
    struct Case {
        uint32_t flags;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {kMbOk, QMessageBox::Ok, kIdOk},
        {kMbOkCancel, QMessageBox::Ok, kIdOk},
        {kMbOkCancel, QMessageBox::Cancel, kIdCancel},
        {kMbYesNo, QMessageBox::Yes, kIdYes},
        {kMbYesNo, QMessageBox::No, kIdNo},
    };
    for (const Case& c : cases) {
        BoxAnswerer answerer(c.press);
        EXPECT_EQ(ShowFromWorker(4064, c.flags), c.answer) << c.flags;
        ASSERT_EQ(answerer.texts.size(), 1u);
        EXPECT_EQ(answerer.texts[0], "Send command timeout");
        EXPECT_TRUE(answerer.shownOnUiThread);
    }
}

TEST_F(MessageBoxTest, ABoxOnTheUiThreadRunsItsOwnModalLoop) {
    BoxAnswerer answerer(QMessageBox::Yes);
    EXPECT_EQ(ShowMessage(4117, kMbYesNo), kIdYes);
    ASSERT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(answerer.texts[0], "Clear server log ?");
}

TEST_F(MessageBoxTest, ATextOfItsOwnIsShownAsItStands) {
    BoxAnswerer answerer(QMessageBox::Ok);
    std::atomic<int> answer{-100};
    std::thread worker([&] { answer = ShowMessageText("IPRecord.dat: record 2 is damaged"); });
    EXPECT_TRUE(testing::ProcessEventsUntil([&] { return answer.load() != -100; }));
    worker.join();
    EXPECT_EQ(answer.load(), kIdOk);
    EXPECT_EQ(answerer.texts, std::vector<std::string>{"IPRecord.dat: record 2 is damaged"});
}

TEST_F(MessageBoxTest, CloseAnswersAWaitingWorkerAndRefusesLaterBoxes) {
    std::atomic<int> answer{-100};
    std::thread worker([&] { answer = ShowMessage(4117, kMbYesNo); });
    // The box is queued for the UI thread, which does not run it before Close.
    while (answer.load() == -100) {
        sink_->Close();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(answer.load(), kIdNo);
    EXPECT_EQ(ShowMessage(4064, kMbOkCancel), kIdCancel);
    EXPECT_EQ(ShowMessage(4064, kMbOk), kIdOk);
    testing::ProcessEventsFor(10);  // the dropped box never appears
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageBoxTest, AStopRequestEndsAWorkersWaitWithTheRefusingAnswer) {
    // The UI thread does not run the queued box: it may be the very thread that stops and
    // joins the worker.
    std::stop_source stop;
    std::atomic<int> answer{-100};
    std::thread worker([&] { answer = ShowMessage(4117, kMbYesNo, stop.get_token()); });
    stop.request_stop();
    worker.join();
    EXPECT_EQ(answer.load(), kIdNo);
    testing::ProcessEventsFor(10);  // the dropped box never appears
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageBoxTest, ABoxBelongsToTheWindowItsThreadNamesOnEitherThread) {
    OwnerWindow main;
    OwnerWindow sheet(&main.window, Qt::Dialog);  // a window beside the main window
    QWidget other;
    other.show();
    other.activateWindow();  // the keyboard elsewhere does not move the box
    testing::ProcessEventsFor(5);

    BoxAnswerer answerer(QMessageBox::Ok);
    {
        const MessageBoxOwnerScope scope(sheet.Handle());
        EXPECT_EQ(ShowMessage(4064), kIdOk);
        {
            const MessageBoxOwnerScope inner(main.Handle());  // scopes nest
            ShowMessage(4064);
        }
        ShowMessage(4064);
    }
    ShowFromWorker(4064, kMbOk, sheet.Handle());
    EXPECT_EQ(answerer.owners,
              (std::vector<QWidget*>{&sheet.window, &main.window, &sheet.window, &sheet.window}));
    EXPECT_EQ(CurrentMessageBoxOwner(), 0u);
}

TEST_F(MessageBoxTest, AModalWindowOverTheNamedOwnerTakesItsBoxes) {
    // The main window runs modally; the sheet stands beside it as its child window, and a
    // dialog of the sheet runs modally over both.
    OwnerWindow main;
    main.window.hide();
    main.window.setWindowModality(Qt::ApplicationModal);
    main.window.show();
    OwnerWindow sheet(&main.window, Qt::Dialog);
    ASSERT_EQ(QApplication::activeModalWidget(), &main.window);

    BoxAnswerer answerer(QMessageBox::Ok);
    QDialog dialog(&sheet.window);
    dialog.setWindowModality(Qt::ApplicationModal);
    {
        const MessageBoxOwnerScope scope(sheet.Handle());
        ShowMessage(4064);  // the modal main window is below the sheet: the sheet's box
        dialog.show();
        ShowMessage(4064);                            // the dialog is over the sheet
        ShowFromWorker(4064, kMbOk, sheet.Handle());  // from a worker as well
    }
    ShowMessage(4064);  // no owner named: the modal window on top
    dialog.hide();
    ShowMessage(4064);
    EXPECT_EQ(answerer.owners,
              (std::vector<QWidget*>{&sheet.window, &dialog, &dialog, &dialog, &main.window}));
}

TEST_F(MessageBoxTest, AnUnnamedBoxGoesWhereTheKeyboardIsAboveTheModalWindow) {
    OwnerWindow main;
    main.window.hide();
    main.window.setWindowModality(Qt::ApplicationModal);
    main.window.show();
    OwnerWindow sheet(&main.window, Qt::Dialog);
    QWidget hidden;  // a named owner that is not shown gives way as well
    auto* hiddenTarget = new WindowMessageTarget({}, &hidden);

    // Offscreen, no window has the keyboard once a box closed: each box is raised after
    // the keyboard was given to a window.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return testing::ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; });
    };
    BoxAnswerer answerer(QMessageBox::Ok);
    ASSERT_TRUE(activate(sheet.window));
    ShowFromWorker(4064, kMbOk);
    ASSERT_TRUE(activate(sheet.window));
    ShowFromWorker(4064, kMbOk, hiddenTarget->Handle());
    ASSERT_TRUE(activate(main.window));
    ShowMessage(4064);
    EXPECT_EQ(answerer.owners, (std::vector<QWidget*>{&sheet.window, &sheet.window, &main.window}));
}

TEST_F(MessageBoxTest, ABoxWhoseOwnerGoesWhileItIsOpenEndsWithTheRefusingAnswer) {
    auto owner = std::make_unique<OwnerWindow>();
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) owner.reset();
    });
    closer.start();
    const MessageBoxOwnerScope scope(owner->Handle());
    EXPECT_EQ(ShowMessage(4117, kMbYesNo), kIdNo);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace ormidon
