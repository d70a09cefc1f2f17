#pragma once
// A fixture for the live pipeline against the simulated recorder: the login fixture with the
// live stream pipeline and a recording installed, the system buffers and semaphores made
// and the process threads running. Every thread stops before the fixture goes.
#include <gtest/gtest.h>

#include "SimulatedLogin.h"
#include "core/AppResources.h"
#include "core/LivePipeline.h"
#include "net/LiveRecording.h"
#include "net/LiveStreamPipeline.h"

namespace ormidon::test {

class LivePipelineTest : public SimulatedLoginTest {
  protected:
    // Installs the pipeline, which hands its frames to `recording`, and starts the process
    // threads. The last step of a SetUp.
    void StartPipeline(LiveRecording& recording) {
        SetLivePipeline(&LiveStreamPipelineInstance());
        SetLiveRecording(&recording);
        ASSERT_TRUE(AllocateSystemBuffer());
        ASSERT_TRUE(InitialSemaphore());
        ASSERT_TRUE(InitProcessResource());
    }
    void TearDown() override {
        EXPECT_TRUE(ExitLoginResource());
        EXPECT_TRUE(ExitProcessResource());
        SetLiveRecording(nullptr);
        SetLivePipeline(nullptr);
        SimulatedLoginTest::TearDown();
    }

    void StartStream() {
        ASSERT_TRUE(InitLoginResource());
        app.h_StartToGetJpegImageEvent.Set();
    }
    // Runs the clock through the re-login that a dropped stream starts, up to where the
    // re-login has started the new stream; from there the clock stands still, so nothing of
    // the new stream times out while the recorder answers in real time, however slowly.
    // It steps only while no stream runs and nothing waits for the recorder (stalls aside):
    // a step while the old stream still runs would time out a frame that is merely late.
    bool AdvanceUntilTheReLoginStartsTheStream(uint32_t limitMs = 120000) {
        const size_t starts = TraceCount("Send start event");
        return AdvanceUntil(
                   clock, [&] { return TraceCount("Send start event") > starts; }, 250, limitMs,
                   kReLoginWaiting,
                   [&] {
                       const size_t stalled = device.Server().Stalling();
                       return static_cast<size_t>(device.Video().ActiveStreams()) <= stalled &&
                              clock.PollingWaits() <= stalled;
                   })
            .has_value();
    }
};

}  // namespace ormidon::test
