/*
 * Checks that the recording message-box sink and window-message router capture what worker threads
 * raise or post. Each test installs its recorder globally, raises or posts through the free
 * functions, then clears it before reading. Those functions hand a box the recorder's set answer
 * and report a post's success. WaitForCount waits up to a timeout for records to arrive from other
 * threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/MessageBoxOwner.h"
#include "platform/RecordingMessageBoxSink.h"
#include "platform/RecordingWindowMessageRouter.h"
#include "platform/WindowMessage.h"

namespace ormidon {
namespace {

TEST(RecordingMessageBoxSink, RecordsBoxesFromWorkersAndAnswersAsSet) {
    RecordingMessageBoxSink boxes;
    boxes.SetAnswer(kIdCancel);
    SetMessageBoxSink(&boxes);
    std::thread worker([] { EXPECT_EQ(ShowMessage(4065, kMbOkCancel), kIdCancel); });
    // Waits until the worker's box is recorded or five seconds pass; the join then makes sure the
    // worker's own check has run.
    EXPECT_TRUE(boxes.WaitForCount(1, std::chrono::seconds(5)));
    worker.join();
    SetMessageBoxSink(nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].stringId, 4065u);
    EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<uint32_t>(kMbOkCancel));
    // A zero timeout checks the count without waiting; only one box was ever raised.
    EXPECT_FALSE(boxes.WaitForCount(2, std::chrono::milliseconds(0)));
}

TEST(RecordingMessageBoxSink, RecordsTheOwnerThatTheRaisingThreadNamed) {
    RecordingMessageBoxSink boxes;
    SetMessageBoxSink(&boxes);
    ShowMessage(4065);
    {
        const MessageBoxOwnerScope sheet(7);
        ShowMessageText("sheet");
        {
            const MessageBoxOwnerScope dialog(9);
            ShowMessage(4065);
        }
        // A thread has its own owner: none until it names one.
        std::thread([] {
            ShowMessage(4065);
            const MessageBoxOwnerScope worker(11);
            ShowMessage(4065);
        }).join();
        ShowMessage(4065);
    }
    ShowMessage(4065);
    SetMessageBoxSink(nullptr);
    std::vector<WindowHandle> owners;
    for (const RecordingMessageBoxSink::Box& box : boxes.Boxes()) owners.push_back(box.owner);
    // Each box takes its raising thread's innermost open scope: 9 while nested, 7 again once it
    // closes, and 0 on the fresh worker until it names 11.
    EXPECT_EQ(owners, (std::vector<WindowHandle>{0, 7, 9, 0, 11, 7, 0}));
}

TEST(RecordingWindowMessageRouter, RecordsPostsAndDropsThoseToClosedWindows) {
    RecordingWindowMessageRouter router;
    SetWindowMessageRouter(&router);
    std::thread worker([] {
        EXPECT_TRUE(PostWindowMessage(5, 0x41B, 3, 7));
        EXPECT_TRUE(PostWindowMessage(6, 0x402));
    });
    EXPECT_TRUE(router.WaitForCount(2, std::chrono::seconds(5)));
    worker.join();
    router.CloseWindow(5);
    // After CloseWindow(5), posts there fail, as does one to handle 0; neither is recorded, so
    // only the worker's two remain.
    EXPECT_FALSE(PostWindowMessage(5, 0x40C));
    EXPECT_FALSE(PostWindowMessage(0, 0x40C));
    SetWindowMessageRouter(nullptr);

    EXPECT_EQ(router.MessagesTo(5), std::vector<uint32_t>{0x41B});
    ASSERT_EQ(router.Messages().size(), 2u);
    EXPECT_EQ(router.Messages()[0].wParam, 3u);
    EXPECT_EQ(router.Messages()[0].lParam, 7);
}

}  // namespace
}  // namespace ormidon
