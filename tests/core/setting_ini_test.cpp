/*
 * Exercises CSettingINI's load and save of Setting.ini in a temporary program folder, with HOME
 * pointed at a temporary home that has a Desktop. The tests cover the defaults used when there is
 * no file, the truncations and path fix-ups applied to read values, and the folders that loading
 * creates. They also check that a save keeps unknown keys and other sections and leaves the
 * password out. Finally, a file that is present but cannot be read, or that changed since it was
 * read at start, is never written over. The fixture installs g_lpApp before any load, so
 * LoadSetting can set fields on the application record, and it puts the environment back
 * afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/TempFolder.h"
#include "core/AppObject.h"
#include "core/SettingINI.h"
#include "core/TraceFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;
using ormidon::test::ReadFile;
using ormidon::test::TempFolder;
using ormidon::test::WriteFile;

// A program folder and a home folder with a Desktop, and an application record.
class SettingINITest : public testing::Test {
  protected:
    SettingINITest() {
        // Desktop exists before any load, because the default record, snapshot and firmware paths
        // are expected to resolve to it.
        fs::create_directory(m_home / "Desktop");
        if (const char* old = ::getenv("HOME")) m_oldHome = old;
        if (const char* old = ::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
        ::setenv("HOME", m_home.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ormidon::SetProgramFolderForTesting(m_program.path());
        // LoadSetting and SaveSetting read and write by_TurboRepeatStep on this record, not on the
        // CSettingINI.
        g_lpApp = m_app.get();
    }
    ~SettingINITest() override {
        g_lpApp = nullptr;
        ormidon::SetProgramFolderForTesting({});
        // HOME is restored, or removed if it was unset before. XDG_CONFIG_HOME is restored only if
        // it existed; otherwise it stays unset, as it was at the start.
        m_oldHome ? ::setenv("HOME", m_oldHome->c_str(), 1) : ::unsetenv("HOME");
        if (m_oldConfig) ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
    }

    std::string Desktop() const { return (m_home / "Desktop").string(); }
    // The trailing slash matches how m_strProgramPath is loaded.
    std::string Program() const { return m_program.path().string() + "/"; }
    void WriteSettings(const std::string& lines) {
        // The section header and every line end in CRLF, so callers end their own lines with
        // "\r\n".
        WriteFile(m_program / "Setting.ini", "[Ormidon]\r\n" + lines);
    }
    CSettingINI& Settings() { return m_app->CSettingINI; }

    TempFolder m_program;
    TempFolder m_home;
    std::unique_ptr<CAppObject> m_app = std::make_unique<CAppObject>();
    std::optional<std::string> m_oldHome, m_oldConfig;
};

TEST_F(SettingINITest, LoadsDefaultsWithoutAFile) {
    CSettingINI& s = Settings();
    EXPECT_EQ(s.m_dwImageResolution, 0);  // constructor value; the file default is 1
    ASSERT_TRUE(s.LoadSetting());

    EXPECT_EQ(s.m_strProgramPath, Program());
    EXPECT_EQ(s.m_strUsername, "admin");
    EXPECT_EQ(s.m_strPassword, "tusqe");
    EXPECT_EQ(s.m_strServerName, "192.168.1.10");
    EXPECT_EQ(s.m_wWebPort, 80);
    EXPECT_EQ(s.m_dwSubPortNumber, 8888);
    EXPECT_EQ(s.m_dwContrast, 96);
    EXPECT_EQ(s.m_dwImageResolution, 1);
    EXPECT_EQ(s.m_wSearchListMaxNumber, 128);
    EXPECT_EQ(s.m_wLastConnectionMAC1, 255);
    EXPECT_EQ(s.m_byRetrAlarmRecord, 1);
    EXPECT_EQ(m_app->by_TurboRepeatStep, 5);
    EXPECT_EQ(s.m_strDesktopPath, Desktop());
    EXPECT_EQ(s.m_strRecordPath, Desktop());
    EXPECT_EQ(s.m_strSnapshotPath, Desktop());
    // Only the firmware folder gets a trailing slash; the DVR firmware folder has none.
    EXPECT_EQ(s.m_strUpgradeFWPath, Desktop() + "/");
    EXPECT_EQ(s.m_strUpgradeDVRFWPath, Desktop());
    EXPECT_EQ(s.m_strTriggerWavPath, Program() + "alarm.wav");
    EXPECT_EQ(s.m_strNetworkFileDirectory, m_home.path().string() + "/");
    // Loading the defaults does not create a file.
    EXPECT_FALSE(fs::exists(m_program / "Setting.ini"));
}

TEST_F(SettingINITest, AppliesTruncationsAndPathFixUps) {
    const struct {
        const char* line;
        std::string (*loaded)(const CSettingINI&, const CAppObject&);
        std::string expected;
    } cases[] = {
        {"Resolution Type=300", [](auto& s, auto&) { return std::to_string(s.m_byResolutionType); },
         "44"},
        {"ServerPort=70000", [](auto& s, auto&) { return std::to_string(s.m_wWebPort); }, "4464"},
        {"contrast=-5", [](auto& s, auto&) { return std::to_string(s.m_dwContrast); }, "-5"},
        {"Zoom Ratio=abc", [](auto& s, auto&) { return std::to_string(s.m_wZoomRatio); }, "0"},
        {"Trigger Wav Path LOWORD=-1",
         [](auto& s, auto&) { return std::to_string(s.m_dwTriggerWavPathLoword); }, "4294967295"},
        {"RETR Alarm Record=0",
         [](auto& s, auto&) { return std::to_string(s.m_byRetrAlarmRecord); }, "1"},
        {"Turbo repeat step=263",
         [](auto&, auto& app) { return std::to_string(app.by_TurboRepeatStep.load()); }, "7"},
        {"Upgrade FW Path=", [](auto& s, auto&) { return s.m_strUpgradeFWPath; }, "/"},
        {"Upgrade FW Path=/fw", [](auto& s, auto&) { return s.m_strUpgradeFWPath; }, "/fw/"},
        {"Upgrade FW Path=/fw/", [](auto& s, auto&) { return s.m_strUpgradeFWPath; }, "/fw/"},
        {"Upgrade DVR FW Path=/dvr/", [](auto& s, auto&) { return s.m_strUpgradeDVRFWPath; },
         "/dvr"},
        {"Upgrade DVR FW Path=/dvr", [](auto& s, auto&) { return s.m_strUpgradeDVRFWPath; },
         "/dvr"},
        {"Record Path=", [](auto& s, auto&) { return s.m_strRecordPath; }, Desktop()},
        {"Snapshot Path=", [](auto& s, auto&) { return s.m_strSnapshotPath; }, Desktop()},
        {"Trigger Wav Path=/sounds/bell.wav", [](auto& s, auto&) { return s.m_strTriggerWavPath; },
         "/sounds/bell.wav"},
        {"Username=", [](auto& s, auto&) { return s.m_strUsername; }, ""},
        {"username = \"op\"", [](auto& s, auto&) { return s.m_strUsername; }, "op"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteSettings(std::string(c.line) + "\r\n");
        CSettingINI settings;
        settings.LoadSetting();
        // The turbo step case is read from *m_app, because LoadSetting writes it there through
        // g_lpApp.
        EXPECT_EQ(c.loaded(settings, *m_app), c.expected);
    }

    // Texts keep at most 255 bytes, never half a character; the firmware folder keeps its
    // slash within them.
    WriteSettings("Server Name=" + std::string(300, 'x') + "\r\nUsername=" + std::string(254, 'u') +
                  "\xC3\xA4\r\nUpgrade FW Path=/" + std::string(299, 'f') + "\r\n");
    CSettingINI settings;
    settings.LoadSetting();
    EXPECT_EQ(settings.m_strServerName, std::string(255, 'x'));
    EXPECT_EQ(settings.m_strUsername, std::string(254, 'u'));
    EXPECT_EQ(settings.m_strUpgradeFWPath, "/" + std::string(253, 'f') + "/");
}

TEST_F(SettingINITest, CreatesTheRecordAndSnapshotFolders) {
    fs::path record = m_home / "rec";
    fs::path snapshot = m_home / "snap";
    WriteSettings("Record Path=" + record.string() + "\r\nSnapshot Path=" + snapshot.string() +
                  "\r\n");
    // LoadSetting creates the record and snapshot folders that the file names.
    Settings().LoadSetting();
    EXPECT_TRUE(fs::is_directory(record));
    EXPECT_TRUE(fs::is_directory(snapshot));
}

TEST_F(SettingINITest, SavesEveryKeyKeepsUnknownOnesAndNeverThePassword) {
    // The file is spelled SETTING.INI, with a lowercase section name, and the save must write into
    // that same file rather than create Setting.ini.
    WriteFile(m_program / "SETTING.INI",
              "; written by hand\r\n[ormidon]\r\nServerPort=81\r\nMy Own Key=kept\r\n"
              "\r\n[Elsewhere]\r\nX=1\r\n");
    CSettingINI& s = Settings();
    s.LoadSetting();
    EXPECT_EQ(s.m_wWebPort, 81);

    s.m_wWebPort = 8080;
    s.m_strUsername = "operator";
    s.m_strPassword = "secret";
    s.m_dwContrast = -3;
    s.m_byResolutionType = 200;
    s.m_dwTriggerWavPathLoword = 4000000000u;
    s.m_strRecordPath = (m_home / "rec").string();
    m_app->by_TurboRepeatStep = 9;
    // m_szServerName is the value that the save stores as Server Name, not m_strServerName, so the
    // reload reads back recorder.local.
    std::snprintf(s.m_szServerName, sizeof s.m_szServerName, "recorder.local");
    s.m_strServerName = "10.0.0.7";
    ASSERT_TRUE(s.SaveSetting());

    std::string text = ReadFile(m_program / "SETTING.INI");
    EXPECT_FALSE(fs::exists(m_program / "Setting.ini"));
    EXPECT_EQ(text.find("secret"), std::string::npos);
    // Known keys are rewritten where they stand, the unknown key stays, and keys the file lacked
    // (such as brightness) follow it inside the section.
    EXPECT_NE(text.find("; written by hand\r\n[ormidon]\r\nServerPort=8080\r\nMy Own Key=kept\r\n"
                        "brightness=0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n[Elsewhere]\r\nX=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Trigger Wav Path LOWORD=4000000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("contrast=-3\r\n"), std::string::npos);

    ormidon::IniFile ini(m_program / "SETTING.INI");
    EXPECT_EQ(ini.GetString("Ormidon", "Server Name", ""), "recorder.local");
    // Every key once, plus the unknown one, all in the one section.
    std::string section = text.substr(0, text.find("[Elsewhere]"));
    // The comment line holds no '=', so this counts 41 keys plus My Own Key.
    EXPECT_EQ(std::count(section.begin(), section.end(), '='), 41 + 1);

    CSettingINI again;
    again.LoadSetting();
    EXPECT_EQ(again.m_wWebPort, 8080);
    EXPECT_EQ(again.m_strUsername, "operator");
    // The password was not saved, so a reload gets the default back.
    EXPECT_EQ(again.m_strPassword, "tusqe");
    EXPECT_EQ(again.m_dwContrast, -3);
    EXPECT_EQ(again.m_byResolutionType, 200);
    EXPECT_EQ(again.m_dwTriggerWavPathLoword, 4000000000u);
    EXPECT_EQ(again.m_strRecordPath, (m_home / "rec").string());
    EXPECT_EQ(again.m_strServerName, "recorder.local");
    EXPECT_EQ(m_app->by_TurboRepeatStep, 9);
}

// Reads as a user who is not the files' owner: as root, through a filesystem user id of
// "nobody" for the thread (root reads every file otherwise).
class ReadingAsAnotherUser {
  public:
    ReadingAsAnotherUser() {
        // setfsuid returns the previous filesystem user id, so 0 means the test really ran as
        // root, and only then is the id put back. When the test is not root, the helper changes
        // nothing.
        if (::geteuid() == 0) m_root = ::setfsuid(kNobody) == 0;
    }
    ~ReadingAsAnotherUser() {
        if (m_root) ::setfsuid(0);
    }

  private:
    static constexpr uid_t kNobody = 65534;
    bool m_root = false;
};

// A Setting.ini that is there but cannot be read: the program runs on its defaults and never
// writes over it (it might hold folders and a device the operator wants back).
TEST_F(SettingINITest, AFileThatCannotBeReadIsNeverWrittenOver) {
    const fs::path file = m_program / "Setting.ini";
    const std::string kept = "[Ormidon]\r\nServerPort=8080\r\nRecord Path=/records\r\n";
    struct Kind {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    };
    // Each kind makes Setting.ini present but unreadable; check then shows that the save left it
    // exactly as it was.
    const std::vector<Kind> kinds = {
        {"a folder", [&] { fs::create_directory(file); },
         [&] { EXPECT_TRUE(fs::is_directory(fs::symlink_status(file))); }},
        {"a dangling link", [&] { fs::create_symlink(m_program / "gone.ini", file); },
         [&] {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
             EXPECT_EQ(fs::read_symlink(file), m_program / "gone.ini");
             EXPECT_FALSE(fs::exists(m_program / "gone.ini"));
         }},
        {"a file without read permission",
         [&] {
             WriteFile(file, kept);
             fs::permissions(file, fs::perms::none);
         },
         [&] {
             EXPECT_EQ(fs::symlink_status(file).permissions(), fs::perms::none);
             // Read permission is given back only so that the test can compare the contents.
             fs::permissions(file, fs::perms::owner_read);
             EXPECT_EQ(ReadFile(file), kept);
         }},
    };
    // The other user passes through the program and home folders (with root's groups).
    for (const TempFolder* folder : {&m_program, &m_home}) {
        fs::permissions(folder->path(), fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    // The trace file goes into the program folder, where the not-saved line is looked for below.
    InitTraceFile(300, Program());
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        kind.make();
        CSettingINI s;
        {
            ReadingAsAnotherUser user;
            // Loading still succeeds, on defaults, when the file cannot be read.
            ASSERT_TRUE(s.LoadSetting());
        }
        EXPECT_TRUE(s.m_fSettingFileUnreadable);
        EXPECT_EQ(s.m_wWebPort, 80);
        EXPECT_EQ(s.m_strRecordPath, Desktop());

        s.m_wWebPort = 9000;
        // The save is refused even though a setting changed.
        EXPECT_FALSE(s.SaveSetting());
        kind.check();
        EXPECT_NE(ReadFile(m_program / "trace.log")
                      .find(std::string(CSettingINI::kTraceNotSaved) + "\r\n"),
                  std::string::npos);
        // Nothing was left beside it either.
        for (const auto& entry : fs::directory_iterator(m_program.path())) {
            EXPECT_TRUE(entry.path().filename() == "Setting.ini" ||
                        entry.path().filename() == "trace.log")
                << entry.path();
        }
        // Each kind is removed, together with the trace, before the next kind is made.
        fs::remove_all(file);
        fs::remove(m_program / "trace.log");
    }
    FreeTraceFile();
}

// Whether the file can be read is asked again at the save: a file that came back during the
// session keeps what it holds, and one that went away is not replaced.
TEST_F(SettingINITest, ASaveWritesOnlyOverAFileThatWasReadAtStartAndStillCanBe) {
    const fs::path file = m_program / "Setting.ini";
    // A dangling link at load makes the file unreadable at start, so the later save is refused
    // even after the target appears.
    fs::create_symlink(m_program / "elsewhere.ini", file);
    CSettingINI& s = Settings();
    s.LoadSetting();
    WriteFile(m_program / "elsewhere.ini", "[Ormidon]\r\nServerPort=8080\r\n");
    EXPECT_FALSE(s.SaveSetting());
    EXPECT_EQ(ReadFile(m_program / "elsewhere.ini"), "[Ormidon]\r\nServerPort=8080\r\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));

    // Read at start, then gone to a dangling link: not replaced.
    fs::remove(m_program / "elsewhere.ini");
    fs::remove(file);
    WriteSettings("ServerPort=81\r\n");
    // A file read at start clears the unreadable flag, yet a save still writes nothing once the
    // file has become a dangling link.
    s.LoadSetting();
    EXPECT_FALSE(s.m_fSettingFileUnreadable);
    EXPECT_EQ(s.m_wWebPort, 81);
    fs::remove(file);
    fs::create_symlink(m_program / "elsewhere.ini", file);
    EXPECT_FALSE(s.SaveSetting());
    // The refused save does not create the link's target.
    EXPECT_FALSE(fs::exists(m_program / "elsewhere.ini"));

    // A file missing at start is written.
    fs::remove(file);
    s.LoadSetting();
    EXPECT_FALSE(s.m_fSettingFileUnreadable);
    // A file that was absent at start is written by the save.
    EXPECT_TRUE(s.SaveSetting());
    EXPECT_NE(ReadFile(file).find("ServerPort=81\r\n"), std::string::npos);
}

}  // namespace
