/*
 * Hosts the tree of settings pages and runs the sheet's lifetime and its Exit, Reboot and Apply
 * buttons. The constructor copies the program's local settings into m_local for the pages to edit
 * and creates the pages for the device family; OnInitDialog takes a baseline copy of the device
 * configuration that each page's Apply compares against. APPLY asks the shown page to be left,
 * checks the PPPoE and DDNS choice, and runs the page appliers in a fixed order with the network
 * page last. It then copies m_local back to the local settings and rebuilds the
 * controllable-device list when m_bPeripheralChanged or m_bDeviceListChanged is set. Closing hides
 * the window rather than destroying it.
 */
#include "settings/MySystemDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "backup/BackupPreset.h"
#include "core/AppObject.h"
#include "core/ConfigRecords.h"
#include "core/DeviceIdentity.h"
#include "core/SessionCookie.h"
#include "core/StringTable.h"
#include "net/CgiCommand.h"
#include "net/HalvoSendCommand.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxOwner.h"
#include "platform/window/ControlId.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowMessageTarget.h"
#include "sheet/PropertyPage.h"
#include "sheet/SheetHost.h"

namespace {

constexpr uint16_t kRebootSeconds = 15;
constexpr uint8_t kKindCamera = 0;
constexpr uint8_t kKindPtzSlave = 11;
constexpr uint8_t kKindPtzPelco = 18;

QString StringText(uint32_t id) {
    const std::string_view text = LoadResourceString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool CameraFamily() { return IsP62KModel() || IsT18DModel(); }

}  // namespace

MySystemDialog::MySystemDialog(const QString& caption, SheetHost* host, int startPage)
    : CTreePropSheet(caption, host, startPage) {
    if (g_lpApp != nullptr) {
        const CSettingINI& settings = g_lpApp->CSettingINI;
        m_local.strRecordDir = settings.m_strRecordPath;
        m_local.strSnapshotDir = settings.m_strSnapshotPath;
        m_local.strAlarmWavFile = settings.m_strTriggerWavPath;
        m_local.byAlarmRecord = settings.m_byAlarmTriggerRecord;
        m_local.byAlarmAutoSwitchVideo = settings.m_byAlarmAutoSwitchVideo;
        // The stored step counts from 1 and the index from 0: step 3 becomes index 2, and
        // CopyLocalSettings adds the 1 back.
        m_local.nTurboStepIndex = g_lpApp->by_TurboRepeatStep.load() - 1;
        m_local.dwDynamicDownloadOption = settings.m_dwDynamicDownloadOption;
        m_local.strNetworkFileDirectory = settings.m_strNetworkFileDirectory;
        m_local.bySearchListType = settings.m_bySearchListType;
        m_local.wSearchListHDD = settings.m_wSearchListHDD;
        m_local.wSearchListMaxNumber = settings.m_wSearchListMaxNumber;
    }
    AddPages();
    // Gives the sheet a native handle that other code can post messages to; the only message acted
    // on switches to the network backup page.
    m_messageTarget = new ormidon::WindowMessageTarget(
        [this](uint32_t message, ormidon::WParam, ormidon::LParam) {
            if (message == WM_GOTONETWORKBACKUP) OnGotoNetworkBackup();
        },
        this);
}

ormidon::WindowHandle MySystemDialog::Handle() const { return m_messageTarget->Handle(); }

MySystemDialog::~MySystemDialog() {
    // Clears the open flag even when the sheet goes away without CloseWindow.
    if (g_lpApp != nullptr) g_lpApp->f_SystemDialogOpen.exchange(0);
    // Workers waiting for the progress slot give up before the pages go.
    StopProgress();
    m_pages.clear();
}

void MySystemDialog::AddPages() {
    // Resets the shared backup preset before any page that reads it is made.
    g_BackupPreset = BackupPreset{};
    for (PageKind kind : FamilyPages()) {
        // m_pages owns each page; AddPage receives only a raw pointer.
        m_pages.push_back(CreateSheetPage(kind, *this));
        AddPage(m_pages.back().get());
    }
    // Fresh pages start with no device-list or peripheral change to act on.
    m_bDeviceListChanged = false;
    m_bPeripheralChanged = false;
}

CPropertyPage* MySystemDialog::Page(PageKind kind) const {
    // Returns the first page of that kind, or nullptr when the family has none.
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->Kind() == kind) return GetPage(i);
    return nullptr;
}

CPropertyPage* MySystemDialog::PageByCaption(const QString& caption) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->Caption() == caption) return GetPage(i);
    return nullptr;
}

// Places the buttons along the bottom edge, measured from the right: Exit 340, Reboot 220 and
// Apply 100 units in. At width 600, height 400 and scale 1.5, Apply's rect starts at x 450 and y
// 359 (400 − 40.5, truncated), sized 120 × 33.
QRect MySystemDialog::ButtonRect(int id, int width, int height, double scale) {
    double offset = 340;
    if (id == kIdReboot) offset = 220;
    if (id == kIdApply) offset = 100;
    const int left = static_cast<int>(width - offset * scale);
    const int top = static_cast<int>(height - 27 * scale);
    return QRect(left, top, static_cast<int>(80 * scale), static_cast<int>(22 * scale));
}

int MySystemDialog::OnInitDialog() {
    const int result = CTreePropSheet::OnInitDialog();
    SetProgressSlot(ProgressMailbox());
    // The baseline is taken once, when the window is built, and every page's Apply compares
    // against it.
    if (g_lpApp != nullptr) m_baseline = CopyOriginalConfig(*g_lpApp);

    const float dpi = g_lpApp != nullptr ? g_lpApp->fl_DPIScale.load() : 0.0f;
    // A zero or unset DPI scale falls back to 1.
    const double scale = dpi > 0.0f ? dpi : 1.0;
    const auto makeButton = [this, scale](int id) {
        // Each caption is the resource string whose id equals the button's control id.
        auto* button = new QPushButton(StringText(static_cast<uint32_t>(id)), this);
        ormidon::SetControlId(button, id);
        button->setGeometry(ButtonRect(id, width(), height(), scale));
        // Not auto-default, so Enter does not press a button; keyPressEvent also swallows Enter.
        button->setAutoDefault(false);
        return button;
    };
    m_btnExit = makeButton(kIdExit);
    connect(m_btnExit, &QPushButton::clicked, this, [this] { OnClickOK(); });
    // Reboot exists only for the camera family; Apply exists for that family and the P5xK and N2xV
    // models.
    if (CameraFamily()) {
        m_btnReboot = makeButton(kIdReboot);
        connect(m_btnReboot, &QPushButton::clicked, this, [this] { OnClickReboot(); });
    }
    if (IsP5xKModel() || IsN2xVModel() || CameraFamily()) {
        m_btnApply = makeButton(kIdApply);
        connect(m_btnApply, &QPushButton::clicked, this, [this] { OnClickApply(); });
    }
    // No close box: the sheet ends by its buttons.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    return result;
}

void MySystemDialog::Create() {
    // Later calls do nothing, so OnInitDialog and its buttons run once.
    if (m_bCreated) return;
    m_bCreated = true;
    OnInitDialog();
    m_bWindowOpen = true;
    show();
}

void MySystemDialog::CloseWindow() {
    // Makes a second call harmless, e.g. APPLY closing the window before a close event arrives.
    if (!m_bWindowOpen) return;
    m_bWindowOpen = false;
    if (g_lpApp != nullptr) g_lpApp->f_SystemDialogOpen.exchange(0);
    // Each page is told the sheet is closing; the pages themselves stay alive.
    for (const std::unique_ptr<CPropertyPage>& page : m_pages) page->OnSheetClose();
    hide();
}

void MySystemDialog::closeEvent(QCloseEvent* event) {
    CloseWindow();
    event->accept();
}

void MySystemDialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape do not end the sheet: only its buttons do.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CTreePropSheet::keyPressEvent(event);
}

void MySystemDialog::OnClickOK() {
    // Read before hiding, since a hidden sheet is no longer the active window.
    const bool hadKeyboard = isActiveWindow();
    CloseWindow();
    // The keyboard goes back to the main window, not to whatever window the window manager
    // finds beneath the sheet (another program's that stood over the main window).
    QWidget* main = Host() != nullptr ? Host()->HostWindow() : nullptr;
    if (hadKeyboard && main != nullptr && main->isVisible()) ormidon::GiveKeyboardTo(main->winId());
}

void MySystemDialog::SetButtonsEnabled(bool enabled) {
    for (QPushButton* button : {m_btnExit, m_btnApply, m_btnReboot})
        if (button != nullptr) button->setEnabled(enabled);
}

int MySystemDialog::DisableButtons() {
    SetButtonsEnabled(false);
    // Both return 1 whatever state the buttons were in.
    return 1;
}

int MySystemDialog::EnableButtons() {
    SetButtonsEnabled(true);
    return 1;
}

int MySystemDialog::OnGotoNetworkBackup() {
    if (CPropertyPage* page = Page(PageKind::NetworkBackup); page != nullptr) SetActivePage(page);
    return 0;
}

void MySystemDialog::OnClickReboot() {
    const ormidon::MessageBoxOwnerScope boxOwner(Handle());
    CCgiRequest request(CGI_REBOOT);
    const std::string cookie = GetSessionCookie();
    // The request carries a Cookie parameter only when a session cookie exists.
    if (!cookie.empty()) request.AddParam("Cookie", cookie);
    // An invalid request or a zero result from the send counts as not sent; both timeouts are
    // kRebootSeconds, and success shows nothing.
    const bool sent =
        request.IsValid() &&
        HalvoSendCommand(CGI_REBOOT, request.GetBuffer(), request.GetLength(), nullptr, 0, nullptr,
                         0, nullptr, 0, nullptr, kRebootSeconds, kRebootSeconds) != 0;
    if (!sent) ormidon::ShowMessage(kMsgSendTimeout);
}

int MySystemDialog::ApplyPage(PageKind kind) {
    CPropertyPage* page = Page(kind);
    // A page that is missing or was never opened is not applied and counts as 0.
    return page != nullptr && page->HasWindow() ? page->Apply() : 0;
}

// The appliers, in the order APPLY runs them; each is its page's Apply.
int MySystemDialog::ApplyAccountPage() { return ApplyPage(PageKind::Account); }
int MySystemDialog::ApplyAlarmPages() { return ApplyPage(PageKind::Alarm); }
int MySystemDialog::ApplyMailPage() { return ApplyPage(PageKind::Mail); }
int MySystemDialog::ApplyFTPPage() { return ApplyPage(PageKind::FTP); }
int MySystemDialog::ApplyDevicePage() { return ApplyPage(PageKind::Device); }
int MySystemDialog::ApplyDetectionPage() { return ApplyPage(PageKind::Detection); }
int MySystemDialog::ApplyCameraPage() { return ApplyPage(PageKind::Camera); }
int MySystemDialog::ApplyDNSPage() { return ApplyPage(PageKind::DDNS); }
int MySystemDialog::ApplyPeripheralPage() { return ApplyPage(PageKind::Peripheral); }
int MySystemDialog::ApplySNTPPage() { return ApplyPage(PageKind::ServerTime); }
int MySystemDialog::ApplyToolBoxPage() { return ApplyPage(PageKind::General); }
int MySystemDialog::ApplyTimerRecordPage() { return ApplyPage(PageKind::TimerRecord); }
int MySystemDialog::ApplyDVRDatePage() { return ApplyPage(PageKind::DVRDate); }
int MySystemDialog::ApplyDVRRecordPage() { return ApplyPage(PageKind::DVRRecord); }
int MySystemDialog::ApplyNetworkPage() { return ApplyPage(PageKind::Network); }

bool MySystemDialog::PppoeWithoutDdns() const {
    if (g_lpApp == nullptr) return false;
    // Starts from the device's stored address type and DDNS flag; a shown page with a choice of 0
    // or more overrides each, so unsaved edits count.
    int addressType = ReadUInt(g_lpApp->m_Cfg_IP, IpRecord::byIPType);
    if (const CPropertyPage* network = Page(PageKind::Network);
        network != nullptr && network->HasWindow() && network->ChosenAddressType() >= 0)
        addressType = network->ChosenAddressType();
    int ddns = static_cast<int>(ReadUInt(g_lpApp->m_Cfg_SMTP, SmtpRecord::byDDNSEnable));
    if (const CPropertyPage* page = Page(PageKind::DDNS);
        page != nullptr && page->HasWindow() && page->ChosenDDNSEnable() >= 0)
        ddns = page->ChosenDDNSEnable();
    // True only for PPPoE with DDNS off, e.g. Network set to PPPoE while the device stores DDNS 0
    // and the DDNS page was never opened.
    return addressType == IpRecord::kPppoe && ddns == 0;
}

void MySystemDialog::OnClickApply() {
    if (g_lpApp == nullptr) return;
    // What APPLY and the appliers report belongs to the sheet.
    const ormidon::MessageBoxOwnerScope boxOwner(Handle());
    // The shown page must agree to be left first, as for a change of page: a page with a
    // value missing (an empty port) keeps the sheet open instead of dropping its changes.
    if (CPropertyPage* active = GetActivePage(); active != nullptr && !active->OnKillActive())
        return;
    // The N2xV's Network page is never applied, and it has no DDNS page to switch dynamic
    // DNS on: the check would refuse its every APPLY.
    if (!IsN2xVModel() && PppoeWithoutDdns()) {
        ormidon::ShowMessage(kMsgApplyPppoeWithoutDdns);
        return;
    }

    // Each applier writes and sends its own sections; their results are not checked, so one that
    // fails does not stop the rest.
    ApplyAccountPage();
    ApplyAlarmPages();
    ApplyMailPage();
    ApplyFTPPage();
    ApplyDevicePage();
    ApplyDetectionPage();
    ApplyCameraPage();
    ApplyDNSPage();
    if (CameraFamily()) {
        ApplyPeripheralPage();
        ApplySNTPPage();
    }
    if (CPropertyPage* general = Page(PageKind::General);
        general != nullptr && general->HasWindow()) {
        // The General page's fields are read back on every model with that page open, though only
        // the P5xK and P62K run its Apply.
        general->UpdateData(true);
        if (IsP5xKModel() || IsP62KModel()) ApplyToolBoxPage();
    }
    if (IsP5xKModel()) {
        ApplyTimerRecordPage();
        ApplyDVRDatePage();
        ApplyDVRRecordPage();
    }
    // The following requests already go to the new address and port.
    if (!IsN2xVModel() && ApplyNetworkPage() != 0) ormidon::Sleep(kApplyNetworkPause);

    // Local settings are copied only after every applier has run, and the device list is rebuilt
    // from the configuration records after that.
    CopyLocalSettings();
    if (m_bPeripheralChanged) RebuildFromPeripherals();
    if (m_bDeviceListChanged) RebuildFromRs485();
    CloseWindow();
}

void MySystemDialog::CopyLocalSettings() {
    CSettingINI& settings = g_lpApp->CSettingINI;
    settings.m_strRecordPath = m_local.strRecordDir;
    settings.m_strSnapshotPath = m_local.strSnapshotDir;
    settings.m_strTriggerWavPath = m_local.strAlarmWavFile;
    settings.m_byAlarmTriggerRecord = m_local.byAlarmRecord;
    settings.m_byAlarmAutoSwitchVideo = m_local.byAlarmAutoSwitchVideo;
    // The download option is copied back only when the backup page was opened; otherwise the
    // stored option stays.
    if (const CPropertyPage* backup = Page(PageKind::NetworkBackup);
        backup != nullptr && backup->HasWindow())
        settings.m_dwDynamicDownloadOption = m_local.dwDynamicDownloadOption;
    g_lpApp->by_TurboRepeatStep = static_cast<uint8_t>(m_local.nTurboStepIndex + 1);

    // An existing folder, or one that cannot be made, is no failure here.
    std::error_code ignored;
    // Empty paths are skipped; create_directory makes one level only, so a missing parent just
    // leaves the folder uncreated, with the error ignored.
    if (!settings.m_strRecordPath.empty())
        std::filesystem::create_directory(settings.m_strRecordPath, ignored);
    if (!settings.m_strSnapshotPath.empty())
        std::filesystem::create_directory(settings.m_strSnapshotPath, ignored);

    // These four are copied only when their flags are set, so an unchanged value does not
    // overwrite the stored one with the copy read at construction.
    if (m_local.bNetworkFileDirectoryChanged)
        settings.m_strNetworkFileDirectory = m_local.strNetworkFileDirectory;
    if (m_local.bSearchListTypeChanged) settings.m_bySearchListType = m_local.bySearchListType;
    if (m_local.bSearchListHDDChanged) settings.m_wSearchListHDD = m_local.wSearchListHDD;
    if (m_local.bSearchListMaxNumberChanged)
        settings.m_wSearchListMaxNumber = m_local.wSearchListMaxNumber;
}

void MySystemDialog::RebuildFromPeripherals() {
    C_ControlD& devices = g_lpApp->C_ControlD;
    const std::span<const uint8_t> peri = g_lpApp->m_Cfg_PERI;
    devices.Clear();
    // Two peripheral devices, each added as a master from its PERI entry.
    for (std::size_t device = 0; device < 2; ++device) {
        devices.AddDevice(ReadUInt(peri, PeriRecord::dwPeriBaudRate, device),
                          static_cast<uint8_t>(ReadUInt(peri, PeriRecord::byPeriId, device)),
                          static_cast<uint8_t>(ReadUInt(peri, PeriRecord::byPeriModel, device)),
                          kRoleMaster);
    }
    // A selected channel of 1 makes device 0 current; any other value makes device 1 current.
    devices.MakeCurrent(kRoleMaster, g_lpApp->CSettingINI.m_bySelectedChannel == 1 ? 0 : 1);
    if (Host() != nullptr) Host()->RefreshRemotePanel();
}

void MySystemDialog::RebuildFromRs485() {
    C_ControlD& devices = g_lpApp->C_ControlD;
    const std::span<const uint8_t> rs485 = g_lpApp->m_Cfg_RS485;
    const auto addChannels = [&](uint16_t role) {
        for (std::size_t channel = 0; channel < Rs485Record::kChannels; ++channel) {
            const bool ptz = ReadUInt(rs485, Rs485Record::byPtzDevice, channel) == 1;
            const bool pelco = ReadUInt(rs485, Rs485Record::byPtzProtocol, channel) == 1;
            // byPtzDevice 1 with byPtzProtocol 1 gives the Pelco PTZ kind, byPtzDevice 1 alone the
            // PTZ slave kind, and anything else the camera kind.
            const uint8_t kind = ptz ? (pelco ? kKindPtzPelco : kKindPtzSlave) : kKindCamera;
            devices.AddDevice(ReadUInt(rs485, Rs485Record::dwPtzBaudRate, channel),
                              static_cast<uint8_t>(ReadUInt(rs485, Rs485Record::byPtzId, channel)),
                              kind, role);
        }
    };
    // Read before the list changes, so the current device can be restored afterwards.
    const uint8_t wasMaster = devices.IsCurrentMaster();
    const uint8_t indexInKind = devices.GetCurrentIndexInKind();
    // Multi-channel P5xK: the list is rebuilt with a first master (baud 0, id 0) of the old first
    // master's kind, then every channel as a master, and the current device keeps its index within
    // its kind.
    if (IsP5xKModel() && IsMultiChannel() != 0) {
        const uint8_t masterKind = devices.GetMasterKind(0);
        devices.Clear();
        devices.AddDevice(0, 0, masterKind, kRoleMaster);
        addChannels(kRoleMaster);
        devices.MakeCurrent(kRoleMaster, indexInKind);
    } else {
        // Otherwise the masters stay and the slaves are replaced by the RS-485 channels.
        devices.RemoveSlaves();
        addChannels(kRoleSlave);
        // A current slave stays current only if its slot is still a PTZ kind; otherwise the PTZ
        // control key is reset and master 0 becomes current. A current master is left as it was.
        if (wasMaster == 0) {
            const uint8_t kind = devices.GetSlaveKind(indexInKind);
            if (kind == kKindPtzSlave || kind == kKindPtzPelco) {
                devices.MakeCurrent(kRoleSlave, indexInKind);
            } else {
                if (Host() != nullptr) Host()->ResetPtzControlKey();
                devices.MakeCurrent(kRoleMaster, 0);
            }
        }
    }
    if (Host() != nullptr) Host()->RefreshRemotePanel();
}
