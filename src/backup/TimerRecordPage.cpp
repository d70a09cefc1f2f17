/*
 * Shows kTimerSlots timer record slots, each a day choice and a start and end time, taken from
 * g_lpApp->m_Cfg_DVRREC. For the models and firmware judged older, every control is disabled and
 * m_bEnabled stays unset, so Apply does nothing. Otherwise the stored slots are shown first and
 * the signals are connected after, so m_choices gathers only the operator's changes. Apply builds
 * the slots from m_stored and m_choices, writes them into the record and sends it with SetSysCfg.
 * It skips this when they match the sheet's baseline.
 */
#include "backup/TimerRecordPage.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>

#include "backup/DVRDatePage.h"
#include "core/AppObject.h"
#include "core/DeviceIdentity.h"
#include "net/SysConfig.h"
#include "platform/MessageBox.h"
#include "sheet/PageSheet.h"
#include "sheet/PageToolkit.h"

namespace {

// The pickers hold a date and time, and only their time is read back through timeChanged.
const QDate kAnyDate(2006, 1, 1);

}  // namespace

TimerRecordPage::TimerRecordPage(PageSheet& sheet) : CPropertyPage(sheet, PageKind::TimerRecord) {}

void TimerRecordPage::OnInitDialog() {
    using namespace sheet;
    const QStringList days = {"OFF", "SUN", "MON",     "TUE",     "WED",  "THU",
                              "FRI", "SAT", "MON-FRI", "SAT-SUN", "DAILY"};
    for (std::size_t i = 0; i < kTimerSlots; ++i) {
        // Rows are 34 units apart. For example, slot index 2 starts at 12 + 68 = 80.
        const int top = 12 + 34 * static_cast<int>(i);
        const int slot = static_cast<int>(i);
        MakeLabel(this, 0, QString("%1.").arg(slot + 1), Scaled(QRect(15, top + 3, 20, 20)));
        m_days[i] = MakeCombo(this, kIdFirstDay + slot, {}, Scaled(QRect(40, top, 100, 24)));
        m_days[i]->addItems(days);
        // No day is selected until stored values are shown, so an unloaded slot shows blank.
        m_days[i]->setCurrentIndex(-1);
        // Each slot uses two ids, start then end. For example, slot index 1 uses kIdFirstTime + 2
        // and + 3.
        m_starts[i] = MakeTimePicker(this, kIdFirstTime + 2 * slot, "HH : mm",
                                     Scaled(QRect(155, top, 85, 24)));
        MakeLabel(this, 0, "-", Scaled(QRect(247, top + 3, 10, 20)));
        m_ends[i] = MakeTimePicker(this, kIdFirstTime + 2 * slot + 1, "HH : mm",
                                   Scaled(QRect(262, top, 85, 24)));
    }
    const bool older = IsP5xKModel() == 0 || CompareVersion(DVRDatePage::kFirstFirmware,
                                                            g_lpApp->str_FWVersion.Get()) == 2;
    if (older) {
        for (std::size_t i = 0; i < kTimerSlots; ++i)
            for (QWidget* control :
                 {static_cast<QWidget*>(m_days[i]), static_cast<QWidget*>(m_starts[i]),
                  static_cast<QWidget*>(m_ends[i])})
                control->setEnabled(false);
        return;
    }
    m_stored = ReadTimerSlots(g_lpApp->m_Cfg_DVRREC);
    // The high byte of a word is the hour and the low byte is the minute. For example, 0x0A1E
    // shows 10:30. A word that is not showable leaves the picker as it was.
    const auto show = [](QDateTimeEdit* picker, uint16_t word) {
        if (IsShowableTimerWord(word))
            picker->setDateTime(QDateTime(kAnyDate, QTime(word >> 8, word & 0xFF)));
    };
    for (std::size_t i = 0; i < kTimerSlots; ++i) {
        // A day code past the list shows no choice.
        sheet::SetComboIndex(m_days[i], m_stored.byDay[i]);
        show(m_starts[i], m_stored.wStart[i]);
        show(m_ends[i], m_stored.wEnd[i]);
    }
    // From here on a change of a control is the operator's choice.
    for (std::size_t i = 0; i < kTimerSlots; ++i) {
        connect(m_days[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            // An index of -1 means no choice, and it keeps any earlier day choice.
            if (index >= 0) m_choices.day[i] = static_cast<uint8_t>(index);
        });
        connect(m_starts[i], &QDateTimeEdit::timeChanged, this, [this, i](const QTime& t) {
            m_choices.start[i] = TimerWord(t.hour(), t.minute());
        });
        connect(m_ends[i], &QDateTimeEdit::timeChanged, this,
                [this, i](const QTime& t) { m_choices.end[i] = TimerWord(t.hour(), t.minute()); });
    }
    // Set only after loading and connecting, so Apply acts only on a page that got this far.
    m_bEnabled = true;
}

int TimerRecordPage::Apply() {
    // Every path returns 1, including a failed send.
    if (!HasWindow() || !m_bEnabled) return 1;
    const TimerSlots chosen = ChosenTimerSlots(m_stored, m_choices);
    if (chosen == BaselineTimerSlots(Sheet().Baseline())) return 1;
    WriteTimerSlots(g_lpApp->m_Cfg_DVRREC, chosen);
    // The record in g_lpApp is updated before sending. A zero result shows the failure message,
    // but the local record keeps the new slots.
    if (SetSysCfg(CFG_DVRREC, g_lpApp->m_Cfg_DVRREC.data(),
                  static_cast<int>(g_lpApp->m_Cfg_DVRREC.size()), 0) == 0)
        ShowMessage(PageSheet::kMsgChangeFailed);
    return 1;
}
