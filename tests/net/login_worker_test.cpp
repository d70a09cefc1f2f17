/*
 * Runs the login worker against the simulated recorder. Each test fills the shared login object's
 * parameters, starts its thread through Connect, and waits for the WM_CONNECTRESULT post to the
 * connect dialog, whose lParam is 1 for a login that succeeded and -1 for one that failed. A
 * success is judged by the fields the login filled in; a failure by the single message box it
 * shows and by how many login requests reached the device. SetUp creates the login object and
 * TearDown stops its thread before the base fixture ends.
 */
#include <gtest/gtest.h>

#include "../support/SimulatedLogin.h"
#include "core/AppMessages.h"
#include "net/LoginWorker.h"

namespace {

using ormidon::test::WaitUntil;
namespace sim = ormidon::sim;

// The dialog handle that every WM_CONNECTRESULT post must name.
constexpr ormidon::WindowHandle kConnectDialog = 21;

class LoginWorkerTest : public ormidon::test::SimulatedLoginTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SimulatedLoginTest::SetUp());
        CreateLoginObject();
        g_lpLogin->m_pDialog = kConnectDialog;
        // The order is address, user name, password, then the port as text.
        g_lpLogin->m_Param = {"127.0.0.1", "admin", "admin", std::to_string(device.Port())};
    }
    void TearDown() override {
        // Stopped first, so the worker thread does not outlive the fixture it uses.
        g_lpLogin->StopThread();
        SimulatedLoginTest::TearDown();
    }

    // Runs the worker; the dialog's answer (lParam of WM_CONNECTRESULT), or nothing.
    std::optional<ormidon::LParam> Connect() {
        // Only a post newer than this count is taken as the answer, so Connect can be called more
        // than once in a test.
        const size_t before = router.Count(WM_CONNECTRESULT);
        EXPECT_EQ(g_lpLogin->CreateThread(), 1);
        // A timeout returns an empty optional, which equals neither 1 nor -1, so the caller's
        // expectation fails.
        if (!WaitUntil([&] { return router.Count(WM_CONNECTRESULT) > before; })) return {};
        const auto answer = router.PostsOf(WM_CONNECTRESULT).back();
        EXPECT_EQ(answer.window, kConnectDialog);
        return answer.lParam;
    }
};

TEST_F(LoginWorkerTest, ACompleteLoginFillsTheRecordAndAnswersOne) {
    // Preset to other values so the test shows the login overwriting them with the address and
    // port it used.
    SetServerName("10.9.9.9");
    app.CSettingINI.m_wWebPort = 1;
    device.SetDeviceInfo("LIFETIME", "5");
    device.SetDeviceInfo("USERLEVEL", "20");
    // Preset so the test can show the field is left as it was.
    app.CSettingINI.m_wLastConnectionMAC1 = 255;

    EXPECT_EQ(Connect(), 1);
    EXPECT_EQ(GetServerName(), "127.0.0.1");
    EXPECT_EQ(app.CSettingINI.m_wWebPort, device.Port());
    ASSERT_EQ(device.Sessions().size(), 1u);
    EXPECT_EQ(GetSessionCookie(), device.Sessions()[0]);
    EXPECT_EQ(app.str_ProductID.Get(), device.Identity().productId);
    EXPECT_EQ(app.sz_MACAddress.Get(), device.Identity().macAddress);
    EXPECT_EQ(app.CSettingINI.m_wLastConnectionMAC1, 255);  // this login leaves them
    EXPECT_EQ(app.dw_LifeTime, 5);
    EXPECT_EQ(app.w_UserLevel, 20);
    EXPECT_EQ(app.w_LoginResult, 0);  // written only by the other logins
    EXPECT_TRUE(boxes.Ids().empty());
    EXPECT_EQ(TraceText(), "");  // this login writes no trace
}

struct FailureCase {
    const char* name;
    LoginParam_Struct param;  // "<port>" stands for the recorder's port
    std::function<void(sim::SimulatedRecorder&)> script;
    uint32_t message;
    size_t loginRequests;
};

class LoginWorkerFailureTest : public LoginWorkerTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoginWorkerFailureTest, AFailureAnswersMinusOneWithItsMessage) {
    FailureCase c = GetParam();
    // The recorder's port is known only at run time, so the placeholder is replaced here.
    if (c.param.strPort == "<port>") c.param.strPort = std::to_string(device.Port());
    g_lpLogin->m_Param = c.param;
    if (c.script) c.script(device);
    EXPECT_EQ(Connect(), -1);
    // The message box is waited for rather than read at once after the answer.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Ids().empty(); }));
    EXPECT_EQ(boxes.Ids(), std::vector<uint32_t>{c.message});
    // Input errors fail before any request reaches the device; the others fail after exactly one.
    EXPECT_EQ(LoginRequests(), c.loginRequests);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Failures, LoginWorkerFailureTest,
    ::testing::Values(
        FailureCase{"EmptyUserName", {"127.0.0.1", "", "admin", "<port>"}, nullptr, 4081, 0},
        FailureCase{"EmptyPassword", {"127.0.0.1", "admin", "", "<port>"}, nullptr, 4081, 0},
        FailureCase{"PortNotANumber", {"127.0.0.1", "admin", "admin", "web"}, nullptr, 4040, 0},
        FailureCase{"PortZero", {"127.0.0.1", "admin", "admin", "0"}, nullptr, 4040, 0},
        FailureCase{"PortTooLarge", {"127.0.0.1", "admin", "admin", "65536"}, nullptr, 4040, 0},
        FailureCase{"WrongPassword", {"127.0.0.1", "admin", "nope", "<port>"}, nullptr, 4040, 1},
        FailureCase{"TooManyUsers",
                    {"127.0.0.1", "admin", "admin", "<port>"},
                    [](sim::SimulatedRecorder& d) {
                        d.Server().AddFault(sim::Fault::Status(202, "/Login.cgi"));
                    },
                    4040,
                    1},
        FailureCase{"NoSessionId",
                    {"127.0.0.1", "admin", "admin", "<port>"},
                    [](sim::SimulatedRecorder& d) {
                        // The login answer keeps a product id but has no session id.
                        d.Server().AddFault(
                            sim::Fault::ReplaceBody("Product-ID=P51K;", "/Login.cgi"));
                    },
                    4040,
                    1},
        FailureCase{"EmptyDeviceInformation",
                    {"127.0.0.1", "admin", "admin", "<port>"},
                    [](sim::SimulatedRecorder& d) {
                        d.Server().AddFault(sim::Fault::ReplaceBody("", "/Getdeviceinfo.cgi"));
                    },
                    4040,
                    1}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return failure.param.name; });

// The one Login object serves every connect dialog with that dialog's parameters.
TEST_F(LoginWorkerTest, ASecondDialogReusesTheObject) {
    // A wrong password makes the first connect fail.
    g_lpLogin->m_Param.strPassword = "wrong";
    EXPECT_EQ(Connect(), -1);
    Login* first = g_lpLogin;
    // Creating the object again returns the same one, and the changed password makes the second
    // connect succeed.
    CreateLoginObject();
    EXPECT_EQ(g_lpLogin, first);
    g_lpLogin->m_Param.strPassword = "admin";
    EXPECT_EQ(Connect(), 1);
}

}  // namespace
