/*
 * List page for each channel's motion-detection settings and alarm input type, read from the
 * application's DVR live and alarm configuration buffers. OnInitDialog copies those fields,
 * including each channel's raw motion-area bytes, into member arrays and fills one row per
 * channel. OnEdit switches the main window to the selected channel, runs the motion edit dialog
 * and writes accepted values straight back into the buffers, setting one dirty flag per buffer.
 * Apply sends only the flagged sections.
 */
#include "settings/DetectionPage.h"

#include <QPushButton>
#include <cstring>

#include "core/AppObject.h"
#include "core/ConfigRecords.h"
#include "core/DeviceIdentity.h"
#include "platform/MessageBox.h"
#include "settings/CMotionEditDlg.h"
#include "settings/DvrChannelPages.h"
#include "settings/MySystemDialog.h"
#include "sheet/PageToolkit.h"
#include "sheet/SheetHost.h"

namespace {

constexpr uint32_t kMsgNothingToEdit = 4046;
constexpr uint32_t kCapabilityNcNo = 0x80;

std::span<uint8_t> Live() { return g_lpApp->m_Cfg_DVRLIVE; }
std::span<uint8_t> Alarm() { return g_lpApp->m_Cfg_ALARM; }

}  // namespace

using dvrpages::Store;

DetectionPage::DetectionPage(PageSheet& sheet) : CPropertyPage(sheet, PageKind::Detection) {}

QString DetectionPage::DetectText(uint8_t value) { return value == 1 ? "ON" : "OFF"; }

// With the device capability, 0 shows "N.O." and 1 shows "N.C.". Without it, they show "LOW" and
// "HIGH". Any other value shows "OFF".
QString DetectionPage::AlarmText(uint8_t value) {
    const bool ncNo = HasDeviceCapability(kCapabilityNcNo) != 0;
    switch (value) {
        case 0:
            return ncNo ? "N.O." : "LOW";
        case 1:
            return ncNo ? "N.C." : "HIGH";
        default:
            return "OFF";
    }
}

void DetectionPage::OnInitDialog() {
    using namespace sheet;
    using dvrpages::ResourceText;
    m_list = new ReportList(this, kIdList,
                            {{"NO.", Scaled(35)},
                             {ResourceText(8550), Scaled(60)},
                             {ResourceText(8552), Scaled(30)},
                             {ResourceText(8553), Scaled(30)},
                             {ResourceText(8554), Scaled(30)},
                             {ResourceText(8555), Scaled(30)},
                             {ResourceText(8556), Scaled(60)}},
                            Scaled(QRect(10, 10, 300, 250)));
    QPushButton* edit = MakeButton(this, kIdEdit, "Edit", Scaled(QRect(320, 10, 60, 24)));
    // The button reports a missing selection, while a double-click without one edits nothing
    // silently.
    connect(edit, &QPushButton::clicked, this, [this] { OnEdit(false); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(true); });

    const std::span<const uint8_t> live = Live();
    const std::span<const uint8_t> alarm = Alarm();
    for (std::size_t i = 0; i < kChannels; ++i) {
        m_byDetect[i] = static_cast<uint8_t>(ReadUInt(live, DvrLiveRecord::byMotionDetect, i));
        m_byLs[i] = static_cast<uint8_t>(ReadUInt(live, DvrLiveRecord::byMotionLs, i));
        m_bySs[i] = static_cast<uint8_t>(ReadUInt(live, DvrLiveRecord::byMotionSs, i));
        m_byTs[i] = static_cast<uint8_t>(ReadUInt(live, DvrLiveRecord::byMotionTs, i));
        m_byRe[i] = static_cast<uint8_t>(ReadUInt(live, DvrLiveRecord::byMotionRe, i));
        const RecordField area = DvrLiveRecord::byMotionArea.Element(i);
        // The motion area is copied as motiongrid::kBytes raw bytes per channel and compared as a
        // whole after editing.
        std::memcpy(m_byArea[i].data(), live.data() + area.offset, motiongrid::kBytes);
        // A type the lists do not know is shown "OFF" but kept as stored.
        m_byAlarm[i] =
            static_cast<uint8_t>(ReadUInt(alarm, AlarmRecordLayout::byAlarmInputType, i));
    }
    // Rows are numbered from 1, so row 0 shows channel number 1.
    const int count = dvrpages::ChannelCount();
    for (int row = 0; row < count; ++row) {
        m_list->AddRow({dvrpages::RowNumberText(row + 1)});
        SetRowTexts(row);
    }
}

void DetectionPage::SetRowTexts(int row) {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (item == nullptr) return;
    const auto i = static_cast<std::size_t>(row);
    item->setText(1, DetectText(m_byDetect[i]));
    item->setText(2, QString::number(m_byLs[i]));
    item->setText(3, QString::number(m_bySs[i]));
    item->setText(4, QString::number(m_byTs[i]));
    item->setText(5, QString::number(m_byRe[i]));
    item->setText(6, AlarmText(m_byAlarm[i]));
}

void DetectionPage::ShowChannelLive(int channel) {
    SheetHost* host = Sheet().MainWindowHost();
    if (host == nullptr || g_lpApp == nullptr) return;
    // The main window changes channel only when this client is the current master and the model
    // check passes. Otherwise this returns without doing anything.
    if (g_lpApp->C_ControlD.IsCurrentMaster() == 0 || IsP5xKModel() == 0) return;
    // Single-channel devices, or a current channel of 0, get SendRemoteKey with the zero-based
    // channel. Otherwise SetChannel gets the one-based number, so row 2 selects 3.
    if (IsMultiChannel() == 0 || host->CurrentChannel() == 0) {
        host->SendRemoteKey(0, channel);
    } else {
        host->SetChannel(static_cast<uint8_t>(channel + 1));
    }
}

void DetectionPage::OnEdit(bool silent) {
    if (m_list == nullptr) return;
    const int row = m_list->SelectedRow();
    // A negative row or one beyond the arrays edits nothing. Only the Edit button path shows a
    // message.
    if (row < 0 || row >= static_cast<int>(kChannels)) {
        if (!silent) ShowMessage(kMsgNothingToEdit);
        return;
    }
    // The main window is switched before the dialog opens, while the row is already known to be
    // valid.
    ShowChannelLive(row);

    const auto n = static_cast<std::size_t>(row);
    CMotionEditDlg dialog(this);
    dialog.m_nAlarm = m_byAlarm[n];
    dialog.m_nDetect = m_byDetect[n];
    dialog.m_strNumber = dvrpages::RowNumberText(row + 1);
    dialog.m_nLs = m_byLs[n];
    dialog.m_nSs = m_bySs[n];
    dialog.m_nTs = m_byTs[n];
    dialog.m_nRe = m_byRe[n];
    dialog.m_byArea = m_byArea[n];
    const int result = sheet::RunChildDialog(dialog);
    // The preview is stopped whatever the dialog's result, before a cancelled result returns.
    dialog.StopPreview();
    if (result != QDialog::Accepted) return;

    // A list left without a choice (a stored value it does not know) keeps the value.
    if (dialog.m_nAlarm >= 0) m_bAlarmChanged |= Store(m_byAlarm[n], dialog.m_nAlarm);
    if (dialog.m_nDetect >= 0) m_bLiveChanged |= Store(m_byDetect[n], dialog.m_nDetect);
    m_bLiveChanged |= Store(m_byLs[n], dialog.m_nLs);
    m_bLiveChanged |= Store(m_bySs[n], dialog.m_nSs);
    m_bLiveChanged |= Store(m_byTs[n], dialog.m_nTs);
    m_bLiveChanged |= Store(m_byRe[n], dialog.m_nRe);
    // The motion area counts as changed if any byte of the grid differs.
    if (dialog.m_byArea != m_byArea[n]) {
        m_byArea[n] = dialog.m_byArea;
        m_bLiveChanged = true;
    }

    // Every live field of channel n is written, including fields the dialog left unchanged.
    if (m_bLiveChanged) {
        const std::span<uint8_t> live = Live();
        WriteUInt(live, DvrLiveRecord::byMotionDetect, m_byDetect[n], n);
        WriteUInt(live, DvrLiveRecord::byMotionLs, m_byLs[n], n);
        WriteUInt(live, DvrLiveRecord::byMotionSs, m_bySs[n], n);
        WriteUInt(live, DvrLiveRecord::byMotionTs, m_byTs[n], n);
        WriteUInt(live, DvrLiveRecord::byMotionRe, m_byRe[n], n);
        const RecordField area = DvrLiveRecord::byMotionArea.Element(n);
        std::memcpy(live.data() + area.offset, m_byArea[n].data(), motiongrid::kBytes);
    }
    // The alarm type goes to the separate alarm buffer, which Apply sends as its own section.
    if (m_bAlarmChanged) WriteUInt(Alarm(), AlarmRecordLayout::byAlarmInputType, m_byAlarm[n], n);
    SetRowTexts(row);
}

int DetectionPage::Apply() {
    // With no window, 1 is returned without sending. A failed live send returns 0 before the alarm
    // section is tried.
    if (!HasWindow()) return 1;
    if (m_bLiveChanged && !dvrpages::SendSection(CFG_DVRLIVE)) return 0;
    if (m_bAlarmChanged && !dvrpages::SendSection(CFG_ALARM)) return 0;
    return 1;
}
