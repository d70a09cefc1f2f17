/*
 * Builds the Playback Search dialog and sends its choices to the recorder as one SearchPlayBack
 * CGI request. OnInitDialog fills the boxes from the device's disk list and the product's channel
 * count, and disables OK when either is missing. Every box is editable, so OnOK reads a box only
 * when its text matches one of its items, through Selected and SelectedText. The event filter
 * passes Enter in a box to the box first and then to OK at most once. m_nOkAnswers and
 * m_bEnterInBox are the state it shares with the OK button.
 */
#include "backup/CPlaybackSearchDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

#include "core/AppObject.h"
#include "core/SessionCookie.h"
#include "net/CgiCommand.h"
#include "net/DvrDiskList.h"
#include "net/HalvoSendCommand.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "sheet/PageToolkit.h"

namespace {

// Room for the device's reply, which is read and then not looked at.
constexpr uint32_t kReplyRoom = 1024;
// Used for both wait limits of HalvoSendCommand.
constexpr uint16_t kWaitSeconds = 15;
const QString kTimeSearch = QStringLiteral("TIME SEARCH");
const QString kEventSearch = QStringLiteral("EVENT SEARCH");
const QString kAll = QStringLiteral("ALL");

// An editable box whose items keep the order given; typed text never becomes an item.
QComboBox* MakeEditableCombo(QWidget* parent, int id, const QStringList& items, const QRect& rect) {
    // Items are added after the box is made editable and set to NoInsert, so Enter on typed text
    // adds no item.
    QComboBox* combo = sheet::MakeCombo(parent, id, {}, rect);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    return combo;
}

// The order of a sorted list box: letters without regard to case.
QStringList Sorted(QStringList items) {
    // Stable, so texts that are equal apart from case keep their given order. TIME SEARCH and
    // EVENT SEARCH come out with EVENT SEARCH first, which makes it the preselected item.
    std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return items;
}

std::string Decimal(int value) { return std::to_string(value); }

}  // namespace

CPlaybackSearchDlg::CPlaybackSearchDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    OnInitDialog();
}

int CPlaybackSearchDlg::ChannelCount() {
    // With no application object, or for any other product, there are no channels, and OK stays
    // disabled.
    if (g_lpApp == nullptr) return 0;
    const std::string product = g_lpApp->str_ProductID.Get();
    if (product == "P55K") return 4;
    if (product == "P53K") return 8;
    if (product == "P51K") return 16;
    return 0;
}

void CPlaybackSearchDlg::OnInitDialog() {
    using namespace sheet;
    setWindowTitle("Playback Search");
    setFixedSize(Scaled(330), Scaled(250));
    MakeLabel(this, 0, "Search Type :", Scaled(QRect(15, 17, 110, 20)));
    m_pSearchType = MakeEditableCombo(this, kIdSearchType, Sorted({kTimeSearch, kEventSearch}),
                                      Scaled(QRect(130, 15, 180, 22)));
    MakeLabel(this, 0, "HDD :", Scaled(QRect(15, 47, 110, 20)));
    m_pHddList = MakeEditableCombo(this, kIdHddList, {}, Scaled(QRect(130, 45, 180, 22)));
    MakeLabel(this, 0, "Channel :", Scaled(QRect(15, 77, 110, 20)));
    m_pChannelList = MakeEditableCombo(this, kIdChannel, {}, Scaled(QRect(130, 75, 180, 22)));
    MakeLabel(this, 0, "Event Type :", Scaled(QRect(15, 107, 110, 20)));
    m_pEventType = MakeEditableCombo(this, kIdEventType, Sorted({"MOTION", "ALARM"}),
                                     Scaled(QRect(130, 105, 180, 22)));
    MakeLabel(this, 0, "Date :", Scaled(QRect(15, 137, 110, 20)));
    m_pDatePicker =
        MakeDatePicker(this, kIdDate, "yyyy / MM / dd", Scaled(QRect(130, 135, 180, 22)));
    MakeLabel(this, 0, "Time :", Scaled(QRect(15, 167, 110, 20)));
    m_pTimePicker = MakeTimePicker(this, kIdTime, "HH : mm : ss", Scaled(QRect(130, 165, 180, 22)));
    // The device counts years from 2000.
    m_pDatePicker->setMinimumDate(QDate(2000, 1, 1));
    m_pDatePicker->setMaximumDate(QDate(2099, 12, 31));
    // Both pickers start at the local clock time.
    const ormidon::LocalTime now = ormidon::LocalNow();
    m_pDatePicker->setDate(QDate(now.year, now.month, now.day));
    m_pTimePicker->setTime(QTime(now.hour, now.minute, now.second));
    m_btnOk = MakeButton(this, kIdOk, "OK", Scaled(QRect(130, 210, 85, 26)));
    auto* cancel = MakeButton(this, kIdCancel, "Cancel", Scaled(QRect(225, 210, 85, 26)));
    // Neither button becomes the default by taking focus; OK is set as the one default.
    m_btnOk->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // Enter in any box answers OK, as the dialog's default button.
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        // Counted before OnOK runs, so the event filter can tell whether Enter in a box has
        // already reached OK.
        ++m_nOkAnswers;
        OnOK();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_pSearchType, &QComboBox::currentIndexChanged, this, [this] { OnSearchTypeChange(); });

    bool usable = false;
    if (const std::optional<DvrHddBitmap> bitmap = FetchDvrDiskList()) {
        // ALL is sorted in with the disk names, so its place depends on them; a repeated disk name
        // keeps the slot of its last disk.
        QStringList names{kAll};
        for (const DvrDisk& disk : DvrDisksOf(*bitmap)) {
            const QString name = QString::fromStdString(disk.name);
            m_slotOfName[name] = disk.slot;
            names << name;
        }
        m_pHddList->addItems(Sorted(names));
        usable = true;
    }
    const int channels = ChannelCount();
    // Items read 1..channels, but OnOK sends the item's position, so item 1 goes out as channel 0.
    for (int i = 0; i < channels; ++i) m_pChannelList->insertItem(i, QString::number(i + 1));
    // Without a disk list or a channel list there is nothing OK could send.
    usable = usable && channels > 0;
    m_btnOk->setEnabled(usable);
    for (QComboBox* combo : {m_pSearchType, m_pHddList, m_pChannelList, m_pEventType}) {
        // Each box selects its first item, or none when empty, and gets the filter for the Enter
        // handling.
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        combo->installEventFilter(this);
    }
    // Both start enabled to match the preselected first search type, EVENT SEARCH.
    m_pChannelList->setEnabled(true);
    m_pEventType->setEnabled(true);
}

bool CPlaybackSearchDlg::eventFilter(QObject* watched, QEvent* event) {
    // A box reached by Tab has its text selected, and its completion takes the first Enter for
    // itself: the box sees the key as always, and Enter then answers OK when nothing else did.
    auto* box = qobject_cast<QComboBox*>(watched);
    // The flag lets the copy re-sent below pass straight to the box instead of being caught here
    // again.
    if (event->type() != QEvent::KeyPress || box == nullptr || m_bEnterInBox)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // A copy is sent so that its accepted state after the box has handled it can be read here.
    QKeyEvent again(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                    static_cast<ushort>(key->count()));
    const int answered = m_nOkAnswers;
    m_bEnterInBox = true;
    QCoreApplication::sendEvent(box, &again);
    m_bEnterInBox = false;
    // OK is clicked only if no click happened during the send, the box accepted the key, OK is
    // enabled and the dialog is still shown.
    if (m_nOkAnswers == answered && again.isAccepted() && m_btnOk->isEnabled() && isVisible())
        m_btnOk->click();
    // The original event is consumed either way, so the dialog does not act on it a second time.
    return true;
}

std::optional<int> CPlaybackSearchDlg::Selected(const QComboBox* combo) {
    const int index = combo->currentIndex();
    // Typed text that names no item gives nothing: with an item HDD1 and the text HDD, the result
    // is empty.
    if (index < 0 || combo->itemText(index) != combo->currentText()) return std::nullopt;
    return index;
}

std::optional<QString> CPlaybackSearchDlg::SelectedText(const QComboBox* combo) {
    const std::optional<int> index = Selected(combo);
    if (!index) return std::nullopt;
    return combo->itemText(*index);
}

void CPlaybackSearchDlg::OnSearchTypeChange() {
    const std::optional<QString> type = SelectedText(m_pSearchType);
    if (!type) return;
    // Any selected type except TIME SEARCH enables the channel and event boxes.
    const bool event = *type != kTimeSearch;
    m_pChannelList->setEnabled(event);
    m_pEventType->setEnabled(event);
}

void CPlaybackSearchDlg::OnOK() {
    // Nothing is sent while OK is disabled, whoever calls this.
    if (!m_btnOk->isEnabled()) return;
    const std::optional<QString> type = SelectedText(m_pSearchType);
    const std::optional<QString> disk = SelectedText(m_pHddList);
    if (!type || !disk) return;
    // Any type other than EVENT SEARCH is sent as a time search.
    const bool timeSearch = *type != kEventSearch;
    std::string channel;
    std::string eventType;
    if (!timeSearch) {
        const std::optional<int> channelIndex = Selected(m_pChannelList);
        const std::optional<QString> event = SelectedText(m_pEventType);
        // An event search needs a channel and an event type that name items; otherwise nothing is
        // sent.
        if (!channelIndex || !event) return;
        channel = Decimal(*channelIndex);
        // ALARM is sent as 0 and MOTION as 1.
        eventType = Decimal(*event == "ALARM" ? 0 : 1);
    }
    std::string hdd = "ALL";
    // ALL goes out as the text ALL, and a disk name goes out as its slot number; a name missing
    // from the map sends nothing.
    if (*disk != kAll) {
        const auto slot = m_slotOfName.find(*disk);
        if (slot == m_slotOfName.end()) return;
        hdd = Decimal(slot->second);
    }
    const QDate date = m_pDatePicker->date();
    const QTime time = m_pTimePicker->time();
    const int sent =
        SendSearchPlayBack(Decimal(date.year() - 2000), Decimal(date.month()), Decimal(date.day()),
                           Decimal(time.hour()), Decimal(time.minute()), Decimal(time.second()),
                           hdd, channel, eventType, timeSearch ? 1 : 0);
    // A failed send shows kMsgSendFailed and leaves the dialog open.
    if (sent == 0) {
        ormidon::ShowMessage(kMsgSendFailed);
        return;
    }
    // A successful event search closes the dialog; a time search leaves it open.
    if (!timeSearch) accept();
}

int CPlaybackSearchDlg::SendSearchPlayBack(const std::string& year, const std::string& month,
                                           const std::string& day, const std::string& hour,
                                           const std::string& minute, const std::string& second,
                                           const std::string& disk, const std::string& channel,
                                           const std::string& eventType, int timeSearch) {
    CCgiRequest request(CGI_SEARCHPLAYBACK);
    const std::string cookie = GetSessionCookie();
    // The session cookie is added only when there is one.
    if (!cookie.empty()) request.AddParam("Cookie", cookie);
    // timeSearch 0 sends an event search with channel and event type; any other value sends a time
    // search with neither.
    if (timeSearch == 0) {
        request.AddParam("searchType", "event");
        request.AddParam("channelNum", channel);
        request.AddParam("eventType", eventType);
    } else {
        request.AddParam("searchType", "time");
    }
    request.AddParam("year", year);
    request.AddParam("month", month);
    request.AddParam("day", day);
    request.AddParam("hour", hour);
    request.AddParam("min", minute);
    request.AddParam("sec", second);
    request.AddParam("hddNum", disk);
    // A request that fails its own check is not sent and counts as a failure.
    if (!request.IsValid()) return 0;
    uint8_t reply[kReplyRoom] = {};
    uint32_t length = 0;
    // Only whether HalvoSendCommand returns non-zero matters; the reply bytes and length are not
    // used.
    return HalvoSendCommand(CGI_SEARCHPLAYBACK, request.GetBuffer(), request.GetLength(), nullptr,
                            0, nullptr, 0, reply, sizeof reply, &length, kWaitSeconds,
                            kWaitSeconds) != 0
               ? 1
               : 0;
}
