#pragma once
// A ProgramDriver watch that records: once the live picture runs it presses the main window's
// RECORD button, and once the recording has taken `pictures` more pictures it calls
// `recorded` (once); from then on the watch answers what `recorded` answered, so false closes
// the window with the recording open.
#include <QTimer>
#include <functional>
#include <utility>

#include "ProgramDriver.h"
#include "core/AppObject.h"
#include "liveview/CQuorrelDlg.h"
#include "platform/window/ControlId.h"
#include "widgets/CVtxButton.h"

namespace ormidon::test {

class RecordingWatch {
  public:
    // A busy record thread takes only the newest of frames that come close together: twelve
    // pictures leave the file several frames.
    explicit RecordingWatch(std::function<bool(CQuorrelDlg&)> recorded, int pictures = 12)
        : recorded_(std::move(recorded)), pictures_(pictures) {}

    bool operator()(CQuorrelDlg& window, int picturesSeen) {
        if (!pressed_) {
            if (picturesSeen < kPicturesBeforeRecord) return true;
            pressed_ = true;
            // Pressed from the event loop, as a click comes.
            QTimer::singleShot(0, &window, [&window] {
                if (auto* button = FindControl<CVtxButton>(&window, CQuorrelDlg::kIdRecord))
                    button->click();
            });
            return true;
        }
        if (recordingSince_ < 0) {
            if (g_lpApp->m_UserRecord.IsRecording()) recordingSince_ = picturesSeen;
            return true;
        }
        if (!called_) {
            if (picturesSeen < recordingSince_ + pictures_) return true;
            called_ = true;
            keepWatching_ = recorded_(window);
        }
        return keepWatching_;
    }

  private:
    static constexpr int kPicturesBeforeRecord = 5;
    std::function<bool(CQuorrelDlg&)> recorded_;
    int pictures_;
    bool pressed_ = false;
    int recordingSince_ = -1;
    bool called_ = false;
    bool keepWatching_ = true;
};

}  // namespace ormidon::test
