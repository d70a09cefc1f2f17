#pragma once
// The program logged in to a simulated recorder on 127.0.0.1 as "admin", and the job of a
// one-megabyte backup from it into a test folder: what the download window's tests start from.
#include <cstdint>
#include <filesystem>

#include "../support/EngineHarness.h"
#include "core/ServerAddress.h"
#include "core/SessionCookie.h"
#include "net/NetworkBackupDownload.h"
#include "sim/SimulatedRecorder.h"

namespace ormidon::test {

// Starts `device` and points the program at it with a session of "admin"; false when the
// device could not start or gave no session.
inline bool LogInToDevice(sim::SimulatedRecorder& device, AppRecordScope& scope) {
    if (!device.Start()) return false;
    SetServerName("127.0.0.1");
    scope.App().CSettingINI.m_wWebPort = device.Port();
    g_strLocalIPAddress.Set("127.0.0.1");
    return SetSessionCookie(device.OpenSession("admin"));
}

// A megabyte of channel 1 from the device the program is logged in to, into `folder`.
inline NetworkBackupJob BackupJobOn(const sim::SimulatedRecorder& device,
                                    const std::filesystem::path& folder) {
    NetworkBackupJob job;
    job.address = "127.0.0.1";
    job.port = device.Port();
    job.cookie = GetSessionCookie();
    job.hostAddress = "127.0.0.1";
    job.year = 2008, job.month = 5, job.day = 7, job.hour = 13, job.minute = 4;
    job.sizeMB = 1;
    job.file = folder / "CH01_0001.dvr";
    return job;
}

}  // namespace ormidon::test
