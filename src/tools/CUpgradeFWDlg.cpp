/*
 * A modal dialog that sends a firmware upgrade to the logged-in device. On the first DoModal or
 * show, OnInitDialog picks the device family from its model: a package family that takes one
 * kernel file, or a parts family that takes a folder of part files. It then fills the version and
 * path. Find chooses the file or folder and remembers its folder in the settings. Upgrade stops
 * any running worker, reads the firmware and starts a worker thread, the app-wide slot for
 * packages and the dialog's own slot for parts; the worker reports back through WindowListener as
 * posted messages or queued calls. Cancel stops the workers, tells the device to drop the upload
 * and closes; the destructor also stops the workers, since they call back into this window.
 */
#include "tools/CUpgradeFWDlg.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "core/AppObject.h"
#include "core/DeviceIdentity.h"
#include "core/ServerAddress.h"
#include "core/SessionCookie.h"
#include "net/CgiCommand.h"
#include "net/DeviceInfo.h"
#include "net/HalvoSendCommand.h"
#include "platform/MessageBox.h"
#include "platform/window/ControlId.h"
#include "platform/window/DialogOwner.h"
#include "platform/window/WindowMessageTarget.h"
#include "widgets/CDlgGetPath.h"

namespace {

constexpr uint32_t kStringReadFailed = 4057;  // "Read Firmware file is failed"
constexpr uint32_t kStringNoPartFile = 4111;  // "The directory is not contain any firmware file..."
// Timeout in seconds given to both the version query and the cancel command.
constexpr uint16_t kCommandSeconds = 15;
// The remembered package folder before any file was chosen.
constexpr std::string_view kUnknownFolder = "UnKnown";

// Optional replacement for the file dialog, kept for the whole process; when it is set,
// OnFindButton calls it with the start folder and takes its answer as the chosen path, where an
// empty answer means nothing was chosen.
CUpgradeFWDlg::FileAnswer& FileAnswerHook() {
    static CUpgradeFWDlg::FileAnswer answer;
    return answer;
}

// Dialog units of the window's layout to pixels (its font's units are 2 x 2 pixels).
QRect Dlu(int x, int y, int width, int height) { return {2 * x, 2 * y, 2 * width, 2 * height}; }

// Takes the folder by value so the trailing slash can be dropped: "UnKnown" and "UnKnown/" both
// count as the unset folder, and the file dialog then opens with no start folder.
bool IsUnknownFolder(std::string folder) {
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder == kUnknownFolder;
}

// Hands the worker's reports to the window's thread.
class WindowListener final : public FirmwareTransferListener {
  public:
    WindowListener(QObject* window, ormidon::WindowHandle handle)
        : m_window(window), m_handle(handle) {}
    // The worker's enable, disable and close messages go to the window's message target and arrive
    // in OnWindowMessage.
    void OnUpgradeMessage(uint32_t message) override {
        ormidon::PostWindowMessage(m_handle, message);
    }
    // Queued by slot name, so OnTransferProgress runs in the window's event loop rather than on
    // the worker; the name must stay callable through Qt's meta-object system or the call finds
    // nothing.
    void OnProgress(uint32_t percent) override {
        QMetaObject::invokeMethod(m_window, "OnTransferProgress", Qt::QueuedConnection,
                                  Q_ARG(int, static_cast<int>(percent)));
    }
    void OnHideProgress() override {
        QMetaObject::invokeMethod(m_window, "OnTransferHideProgress", Qt::QueuedConnection);
    }

  private:
    QObject* m_window;  // outlives the worker: the window joins it before it goes
    ormidon::WindowHandle m_handle;
};

}  // namespace

// Replaces the stored hook; an empty FileAnswer makes OnFindButton open the real file dialog
// again.
void CUpgradeFWDlg::SetFileAnswer(FileAnswer answer) { FileAnswerHook() = std::move(answer); }

CUpgradeFWDlg::CUpgradeFWDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Upgrade Firware"));
    // A modal frame without a system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // 198 x 82 dialog units give a fixed 396 x 164 pixel window through Dlu.
    setFixedSize(Dlu(0, 0, 198, 82).size());

    auto* versionLabel = new QLabel(QStringLiteral("Version:"), this);
    versionLabel->setGeometry(Dlu(6, 8, 31, 9));
    m_pVersion = new QLabel(this);
    m_pVersion->setGeometry(Dlu(39, 8, 98, 11));
    ormidon::SetControlId(m_pVersion, kIdVersion);
    auto* pathLabel = new QLabel(QStringLiteral("File path:"), this);
    pathLabel->setGeometry(Dlu(6, 24, 32, 9));
    ormidon::SetControlId(pathLabel, kIdPathLabel);
    m_pPath = new QLineEdit(this);
    m_pPath->setReadOnly(true);
    m_pPath->setGeometry(Dlu(39, 23, 121, 12));
    ormidon::SetControlId(m_pPath, kIdPath);
    m_btnFind = new QPushButton(QStringLiteral("Find..."), this);
    m_btnFind->setGeometry(Dlu(166, 23, 27, 11));
    ormidon::SetControlId(m_btnFind, kIdFind);
    m_ctlProgress = new QProgressBar(this);
    m_ctlProgress->setGeometry(Dlu(8, 43, 183, 13));
    m_ctlProgress->setTextVisible(false);
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->hide();
    ormidon::SetControlId(m_ctlProgress, kIdProgress);
    m_btnUpgrade = new QPushButton(QStringLiteral("Upgrade"), this);
    m_btnUpgrade->setGeometry(Dlu(46, 64, 31, 14));
    ormidon::SetControlId(m_btnUpgrade, kIdUpgrade);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setGeometry(Dlu(122, 64, 32, 14));
    ormidon::SetControlId(m_btnCancel, kIdCancel);
    // No button is the default one.
    for (QPushButton* button : {m_btnFind, m_btnUpgrade, m_btnCancel}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    connect(m_btnFind, &QPushButton::clicked, this, &CUpgradeFWDlg::OnFindButton);
    connect(m_btnUpgrade, &QPushButton::clicked, this, &CUpgradeFWDlg::OnUpgradeButton);
    connect(m_btnCancel, &QPushButton::clicked, this, &CUpgradeFWDlg::OnCancel);

    // Workers are given this target's handle; a message posted to it reaches OnWindowMessage, and
    // both message parameters are dropped.
    m_pTarget = new ormidon::WindowMessageTarget(
        [this](uint32_t message, ormidon::WParam, ormidon::LParam) { OnWindowMessage(message); },
        this);
}

CUpgradeFWDlg::~CUpgradeFWDlg() {
    // The worker reports to this window: it goes first.
    StopTransfers(kCloseBoundMs);
}

// OnInitDialog runs before exec and again from showEvent; m_fInitialised makes the second call
// return at once.
int CUpgradeFWDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CUpgradeFWDlg::showEvent(QShowEvent* event) {
    OnInitDialog();
    QDialog::showEvent(event);
}

// P62K, N2xV and T18D models upgrade from one package file, P5xK from part files; any other model
// gets kNone, for which the Upgrade and Cancel buttons do nothing.
CUpgradeFWDlg::Family CUpgradeFWDlg::DeviceFamily() {
    if (IsP62KModel() || IsN2xVModel() || IsT18DModel()) return Family::kPackage;
    if (IsP5xKModel()) return Family::kParts;
    return Family::kNone;
}

// Only a P62K for which FirmwareAtLeast("1013") holds, or a parts-family device for which
// FirmwareAtLeast("1070") holds, uses the raw protocol. For example, an N2xV with any firmware
// uses the command protocol.
FirmwareProtocol CUpgradeFWDlg::DeviceProtocol() {
    switch (DeviceFamily()) {
        case Family::kPackage:
            return IsP62KModel() && FirmwareAtLeast("1013") ? FirmwareProtocol::kRaw
                                                            : FirmwareProtocol::kCommand;
        case Family::kParts:
            return FirmwareAtLeast("1070") ? FirmwareProtocol::kRaw : FirmwareProtocol::kCommand;
        default:
            return FirmwareProtocol::kCommand;
    }
}

void CUpgradeFWDlg::OnInitDialog() {
    if (m_fInitialised) return;
    m_fInitialised = true;
    m_ctlProgress->hide();
    m_ctlProgress->setRange(0, 100);
    m_family = DeviceFamily();
    CSettingINI& settings = g_lpApp->CSettingINI;
    if (m_family == Family::kPackage) {
        // For a package, the path is the remembered folder with KERNEL.BIN appended, and the
        // version comes from the text the application already holds; the device is not asked.
        m_strFirmwarePath = settings.m_strUpgradeFWPath + "KERNEL.BIN";
        m_strFirmwareVersion = FirmwareVersionText(g_lpApp->str_FWVersion.Get());
    } else if (m_family == Family::kParts) {
        // For parts, the device is asked for its version over CGI, and the session cookie is added
        // only when there is one.
        CCgiRequest request(CGI_GETVERSION);
        const std::string cookie = GetSessionCookie();
        if (!cookie.empty()) request.AddParam("Cookie", cookie);
        std::string reply;
        if (SendCommandForText(CGI_GETVERSION, request, reply, kCommandSeconds)) {
            // Shown as the text that arrived, up to a zero byte.
            m_strFirmwareVersion = reply.substr(0, reply.find('\0'));
        }
        // The folder and the table do not depend on the answer: a failed query still
        // leaves the window able to upgrade.
        m_strFirmwarePath = settings.m_strUpgradeDVRFWPath;
        // The table may come back null; OnUpgradePartsButton looks it up again before it reports
        // that there are no part files.
        m_pPartTable = FirmwarePartTableFor(g_lpApp->str_ProductID.Get());
    }
    ShowMembers();
}

void CUpgradeFWDlg::ShowMembers() {
    m_pVersion->setText(QString::fromStdString(m_strFirmwareVersion));
    m_pPath->setText(QString::fromStdString(m_strFirmwarePath));
}

void CUpgradeFWDlg::OnFindButton() {
    // The shown path is read back first, so if the choice is cancelled the member still matches
    // what the edit shows.
    m_strFirmwarePath = m_pPath->text().toStdString();
    CSettingINI& settings = g_lpApp->CSettingINI;
    if (m_family == Family::kPackage) {
        const std::string start = IsUnknownFolder(settings.m_strUpgradeFWPath)
                                      ? std::string()
                                      : settings.m_strUpgradeFWPath;
        std::string chosen;
        if (FileAnswerHook()) {
            chosen = FileAnswerHook()(start);
        } else {
            QFileDialog dialog(nullptr, QString(), QString::fromStdString(start),
                               QStringLiteral("Kernel Firmware files (*.BIN)"));
            ormidon::SetDialogOwner(&dialog, this);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(QStringLiteral("BIN"));
            // "*.BIN" matches the files of any letter case.
            dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
                chosen = dialog.selectedFiles().front().toStdString();
            }
        }
        // An empty answer means the dialog was cancelled or the hook chose nothing; both the path
        // and the settings stay as they were.
        if (chosen.empty()) return;
        m_strFirmwarePath = chosen;
        // The folder is stored with its trailing slash so OnInitDialog can append KERNEL.BIN
        // directly: "/fw/KERNEL.BIN" stores "/fw/", and a name without a slash is stored whole.
        const std::size_t slash = chosen.rfind('/');
        settings.m_strUpgradeFWPath =
            slash == std::string::npos ? chosen : chosen.substr(0, slash + 1);
    } else if (m_family == Family::kParts) {
        CDlgGetPath picker(this);
        picker.SetPath(m_strFirmwarePath);
        // Any result other than OK leaves the path and the settings unchanged.
        if (picker.DoModal() != CDlgGetPath::kIdOk) return;
        std::string folder = picker.GetPath();
        // "/" itself is kept as "", which the loader reads as the root again.
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        // For example, "/fw/parts/" is shown and remembered as "/fw/parts".
        m_strFirmwarePath = folder;
        settings.m_strUpgradeDVRFWPath = folder;
    }
    ShowMembers();
}

void CUpgradeFWDlg::OnUpgradeButton() {
    // These are two separate checks, but a dialog has only one family, so at most one of them
    // runs.
    if (m_family == Family::kPackage) OnFwdlgUpgrade();
    if (m_family == Family::kParts) OnUpgradePartsButton();
}

void CUpgradeFWDlg::OnFwdlgUpgrade() {
    // The running worker sends the previous job: it stops before anything is read anew.
    StopTransfers(kStopBoundMs);
    FirmwarePackageJob package;
    uint32_t refusal;
    // The reader returns 0 to accept the file or the string id of its refusal; running out of
    // memory while reading is shown as the read-failed string.
    try {
        refusal = ReadFirmwarePackage(m_strFirmwarePath, package);
    } catch (const std::bad_alloc&) {
        refusal = kStringReadFailed;
    }
    if (refusal != 0) {
        ormidon::ShowMessage(refusal);
        return;
    }
    m_ctlProgress->setValue(0);
    m_ctlProgress->show();
    StartTransfer(MakePackageTransfer(std::move(package), DeviceProtocol()),
                  g_lpApp->h_UpgradeFirmwareThread);
}

void CUpgradeFWDlg::OnUpgradePartsButton() {
    StopTransfers(kStopBoundMs);
    // The table is looked up again because the lookup in OnInitDialog may have found none for this
    // product id.
    if (!m_pPartTable) m_pPartTable = FirmwarePartTableFor(g_lpApp->str_ProductID.Get());
    if (!m_pPartTable) {
        ormidon::ShowMessage(kStringNoPartFile);
        return;
    }
    uint64_t total = 0;
    std::size_t loaded = 0;
    try {
        loaded = LoadFirmwareParts(m_strFirmwarePath, *m_pPartTable, total);
    } catch (const std::bad_alloc&) {
        // Partly loaded data is dropped so the table kept in m_pPartTable holds nothing stale for
        // the next press.
        for (FirmwarePart& part : *m_pPartTable) {
            part.loaded = false;
            part.data = {};
        }
        ormidon::ShowMessage(kStringReadFailed);
        return;
    }
    // Empty files alone would send nothing, not even the reboot.
    if (loaded == 0 || total == 0) {
        ormidon::ShowMessage(kStringNoPartFile);
        return;
    }
    for (const FirmwarePart& part : *m_pPartTable) {
        // The size fields of the protocols are 32-bit signed.
        if (part.loaded && part.data.size() > static_cast<std::size_t>(INT32_MAX)) {
            ormidon::ShowMessage(kStringReadFailed);
            return;
        }
    }
    m_ctlProgress->setValue(0);
    m_ctlProgress->show();
    // Parts jobs run in the dialog's own slot and package jobs in the application's; StopTransfers
    // has already stopped both, so only one job runs at a time.
    StartTransfer(MakePartsTransfer(*m_pPartTable, DeviceProtocol()), m_hPartsThread);
}

void CUpgradeFWDlg::StartTransfer(FirmwareTransferJob job, ThreadSlot& slot) {
    // Fills in the connection fields that every kind of job needs; the settings, including a
    // folder Find remembered, are saved only when the worker started.
    job.address = GetServerName();
    job.port = g_lpApp->CSettingINI.m_wWebPort;
    job.cookie = GetSessionCookie();
    job.hostAddress = g_strLocalIPAddress.Get();
    // The job belongs to the worker and lives as long as it.
    auto shared = std::make_shared<const FirmwareTransferJob>(std::move(job));
    const ormidon::WindowHandle handle = m_pTarget->Handle();
    bool started = false;
    try {
        // The lambda captures this; the window stays valid for the worker because the destructor
        // stops the worker before the window goes.
        started = slot.Start([this, shared, handle](std::stop_token stop) {
            const FirmwareTransferJob& sent = *shared;
            const bool raw = sent.protocol == FirmwareProtocol::kRaw;
            if (sent.folderParts) {
                if (raw)
                    UpgradeFirmware2_Parts_Thread(sent, stop, handle);
                else
                    UpgradeFirmware_Parts_Thread(sent, stop, handle);
            } else {
                if (raw)
                    UpgradeFirmware2_Package_Thread(sent, stop, handle);
                else
                    UpgradeFirmware_Package_Thread(sent, stop, handle);
            }
        });
    } catch (const std::system_error&) {
        started = false;
    }
    if (started) {
        g_lpApp->CSettingINI.SaveSetting();
        return;
    }
    // Nothing went out: the window stays ready for another press.
    m_ctlProgress->setValue(0);
    m_ctlProgress->hide();
    ormidon::ShowMessage(kStringUpgradeError);
}

// The four transfer threads: one routine sends every kind of job, by its protocol and pacing.
void CUpgradeFWDlg::UpgradeFirmware_Package_Thread(const FirmwareTransferJob& job,
                                                   std::stop_token stop,
                                                   ormidon::WindowHandle handle) {
    TransferThread(job, stop, handle);
}

void CUpgradeFWDlg::UpgradeFirmware2_Package_Thread(const FirmwareTransferJob& job,
                                                    std::stop_token stop,
                                                    ormidon::WindowHandle handle) {
    TransferThread(job, stop, handle);
}

void CUpgradeFWDlg::UpgradeFirmware_Parts_Thread(const FirmwareTransferJob& job,
                                                 std::stop_token stop,
                                                 ormidon::WindowHandle handle) {
    TransferThread(job, stop, handle);
}

void CUpgradeFWDlg::UpgradeFirmware2_Parts_Thread(const FirmwareTransferJob& job,
                                                  std::stop_token stop,
                                                  ormidon::WindowHandle handle) {
    TransferThread(job, stop, handle);
}

// Runs on the worker thread. The listener is local to this call, so its reports end when the
// transfer returns.
void CUpgradeFWDlg::TransferThread(const FirmwareTransferJob& job, std::stop_token stop,
                                   ormidon::WindowHandle handle) {
    WindowListener listener(this, handle);
    RunFirmwareTransfer(job, stop, listener);
}

// Stops the dialog's parts worker and the application's package worker, each waiting at most
// boundMs; the application's slot is skipped while g_lpApp is null.
void CUpgradeFWDlg::StopTransfers(uint32_t boundMs) {
    StopThreadSlot(m_hPartsThread, boundMs, "m_hPartsThread");
    if (g_lpApp != nullptr) {
        StopThreadSlot(g_lpApp->h_UpgradeFirmwareThread, boundMs, "h_UpgradeFirmwareThread");
    }
}

bool CUpgradeFWDlg::TransferRunning() const {
    return m_hPartsThread.IsRunning() ||
           (g_lpApp != nullptr && g_lpApp->h_UpgradeFirmwareThread.IsRunning());
}

void CUpgradeFWDlg::OnCancel() {
    // Does nothing for a device with no family, or once closing has begun, so a second Cancel, or
    // a Cancel after WM_UPGRADECLOSE, sends no second cancel command.
    if (m_family == Family::kNone || m_fClosing) return;
    const bool raw = DeviceProtocol() == FirmwareProtocol::kRaw;
    if (m_family == Family::kPackage) {
        if (raw)
            CancelPackageUpgrade2();
        else
            CancelPackageUpgrade();
    } else {
        if (raw)
            CancelPartsUpgrade2();
        else
            CancelPartsUpgrade();
    }
}

// The four cancel variants: one routine, by the protocol the device speaks.
void CUpgradeFWDlg::CancelPackageUpgrade() { CancelUpgrade(FirmwareProtocol::kCommand); }
void CUpgradeFWDlg::CancelPackageUpgrade2() { CancelUpgrade(FirmwareProtocol::kRaw); }
void CUpgradeFWDlg::CancelPartsUpgrade() { CancelUpgrade(FirmwareProtocol::kCommand); }
void CUpgradeFWDlg::CancelPartsUpgrade2() { CancelUpgrade(FirmwareProtocol::kRaw); }

// The steps run in order: hide the progress, stop the workers so no more data goes out, tell the
// device to drop the upload, then close with result 0 and m_fClosing set.
void CUpgradeFWDlg::CancelUpgrade(FirmwareProtocol protocol) {
    m_ctlProgress->setValue(0);
    m_ctlProgress->hide();
    StopTransfers(kStopBoundMs);
    // The device drops what it received so far; sent also when nothing was.
    const bool raw = protocol == FirmwareProtocol::kRaw;
    // A raw-protocol device gets its own cancel command; a command-protocol device gets the
    // upgrade command with Upgrade=Cancel.
    const uint8_t index = raw ? CGI_CANCELUPFW : CGI_UPGRADEFW;
    CCgiRequest request(index);
    if (!raw) request.AddParam("Upgrade", "Cancel");
    const std::string cookie = GetSessionCookie();
    if (!cookie.empty()) request.AddParam("Cookie", cookie);
    // The command is sent only when the request was built; its reply is not read and a failed send
    // is not reported.
    if (request.IsValid()) {
        HalvoSendCommand(index, request.GetBuffer(), request.GetLength(), nullptr, 0, nullptr, 0,
                         nullptr, 0, nullptr, kCommandSeconds, kCommandSeconds);
    }
    m_btnUpgrade->setEnabled(true);
    m_fClosing = true;
    done(0);
}

void CUpgradeFWDlg::OnOK() {
    // Enter is ignored while a worker runs, so the dialog cannot close with result 1 in the middle
    // of a transfer.
    if (TransferRunning()) return;
    done(1);
}

void CUpgradeFWDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // A push button with the focus takes Enter; otherwise it is the window's OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (button->isEnabled()) button->click();
        } else {
            OnOK();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CUpgradeFWDlg::OnWindowMessage(uint32_t message) {
    switch (message) {
        case WM_UPGRADEENABLE:
            m_btnUpgrade->setEnabled(true);
            break;
        case WM_UPGRADEDISABLE:
            m_btnUpgrade->setEnabled(false);
            break;
        case WM_UPGRADECLOSE:
            // A worker's close request ends the dialog only once; the flag it sets also makes a
            // later OnCancel do nothing.
            if (!m_fClosing) {
                m_fClosing = true;
                done(0);
            }
            break;
        default:
            break;
    }
}

void CUpgradeFWDlg::OnTransferProgress(int percent) { m_ctlProgress->setValue(percent); }

void CUpgradeFWDlg::OnTransferHideProgress() {
    // The value is reset before hiding, so the next transfer's bar starts empty even before its
    // first progress report.
    m_ctlProgress->setValue(0);
    m_ctlProgress->hide();
}
