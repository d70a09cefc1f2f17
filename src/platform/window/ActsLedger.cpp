#include "platform/window/ActsLedger.h"

#include <algorithm>

namespace ormidon {
namespace {

// How many times of each kind are kept: far more than a user presses between two reads.
constexpr std::size_t kKept = 64;

}  // namespace

void ActsLedger::Keep(std::vector<uint64_t>& times, uint64_t time) {
    if (time == 0 || Has(times, time)) return;
    times.push_back(time);
    if (times.size() > kKept) times.erase(times.begin());
}

bool ActsLedger::Has(const std::vector<uint64_t>& times, uint64_t time) {
    return std::find(times.begin(), times.end(), time) != times.end();
}

bool ActsLedger::Ours(uint64_t press) const {
    if (Has(m_refused, press)) return false;
    return Has(m_own, press) || Has(m_stamps, press) || Has(m_viaManager, press);
}

bool ActsLedger::Settles(const Unsettled& press, Moment now) const {
    if (Ours(press.time)) return true;
    if (!press.partner) return m_marksSeen >= press.mark && (!m_partner || now >= press.until);
    // The partner told of an act of the user's there as late or later: wherever the press
    // went, it decides nothing.
    return now >= press.until || (m_partnerHere != 0 && press.time <= m_partnerHere);
}

void ActsLedger::Started(uint32_t now, uint32_t notice) {
    const uint64_t server = m_line.Server(now);
    uint64_t start = m_line.Client(notice);
    // A notice's time after the display's now is none of the start's.
    if (start == 0 || (server != 0 && start > server)) start = server;
    if (start == 0) return;
    if (start >= m_hereOther) m_hereOtherInPartner = false;
    m_hereOther = std::max(m_hereOther, start);
}

uint64_t ActsLedger::ServerTime(uint32_t now) { return m_line.Server(now); }

void ActsLedger::RawPress(uint32_t time, Where where, uint64_t mark, Moment now) {
    const uint64_t wide = m_line.Server(time);
    if (wide == 0 || Has(m_raw, wide)) return;
    Keep(m_raw, wide);
    if (where == Where::Elsewhere) return;
    m_unsettled.push_back({wide, where == Where::Partner, mark, now + kPartnerBound});
    std::erase_if(m_unsettled, [&](const Unsettled& press) { return Settles(press, now); });
    if (m_unsettled.size() > kKept) m_unsettled.erase(m_unsettled.begin());
}

bool ActsLedger::OwnPress(uint32_t time, bool key, Moment now) {
    const uint64_t wide = m_line.Server(time);
    if (wide == 0) return true;
    // A key goes where the keyboard is, which the window manager may have put here on its
    // own: it counts only where the user's last act before it was here.
    if (key && !Has(m_own, wide) && ViewBefore(wide, now).Away()) {
        Keep(m_refused, wide);
        return false;
    }
    Keep(m_own, wide);
    return true;
}

void ActsLedger::PartnerStamp(uint32_t time, uint32_t notified) {
    const uint64_t told = m_line.Server(notified);
    const uint64_t stamp = m_line.Client(time);
    // A time later than the change that told of it is none of a press's.
    if (told != 0 && stamp > told) return;
    Keep(m_stamps, stamp);
}

void ActsLedger::PartnerStampGone(uint32_t notified) {
    const uint64_t told = m_line.Server(notified);
    uint64_t latest = 0;
    for (const uint64_t raw : m_raw)
        if (raw <= told) latest = std::max(latest, raw);
    Keep(m_stamps, latest);
}

void ActsLedger::PartnerSaw(uint32_t here, uint32_t elsewhere) {
    m_partnerHere = std::max(m_partnerHere, m_line.Client(here));
    m_partnerElsewhere = std::max(m_partnerElsewhere, m_line.Client(elsewhere));
}

void ActsLedger::PartnerRefused(uint32_t time) { Keep(m_refused, m_line.Client(time)); }

void ActsLedger::PartnerChanged() {
    m_partnerHere = 0;
    m_partnerElsewhere = 0;
}

void ActsLedger::PartnerWindowWent(uint32_t time) {
    const uint64_t went = m_line.Server(time);
    for (const Unsettled& press : m_unsettled)
        if (press.partner && (went == 0 || press.time <= went)) Keep(m_stamps, press.time);
}

void ActsLedger::MarkSeen(uint64_t mark) { m_marksSeen = std::max(m_marksSeen, mark); }

void ActsLedger::PagerRequest(Whose whose, uint32_t time) {
    const uint64_t wide = m_line.Client(time);
    if (wide == 0) return;
    if (whose == Whose::Ours || whose == Whose::Partners) {
        if (wide >= m_hereOther) m_hereOtherInPartner = whose == Whose::Partners;
        m_hereOther = std::max(m_hereOther, wide);
    } else if (whose == Whose::Another) {
        m_elsewhereOther = std::max(m_elsewhereOther, wide);
    }
}

void ActsLedger::Switched(Whose whose, uint32_t time, bool asked, bool handOver) {
    const uint64_t wide = m_line.Server(time);
    const uint64_t before = m_lastSwitch;
    m_lastSwitch = std::max(m_lastSwitch, wide);
    if (wide == 0 || whose == Whose::Nobody || whose == Whose::Desktop) return;
    // The window manager answering a request or a map, or handing the keyboard on as a
    // window went, is not the user.
    if (asked || handOver) return;
    if (whose == Whose::Another) {
        m_elsewhereOther = std::max(m_elsewhereOther, wide);
        return;
    }
    // A switch to the partner's window may answer the partner's own map or request, which
    // only the partner knows of: the partner tells what it was (PartnerSaw). A press read in
    // the partner's window right before it was the user's there (a click on its frame or in
    // it), as the partner's stamp would tell.
    if (whose == Whose::Partners) {
        uint64_t press = 0;
        for (const Unsettled& unsettled : m_unsettled)
            if (unsettled.partner && unsettled.time > before && unsettled.time <= wide)
                press = std::max(press, unsettled.time);
        Keep(m_stamps, press);
        return;
    }
    // The user's switch to one of these windows through the window manager (a click on its
    // frame, its switcher's keys): the press that made it, since the last switch, is an act
    // here; and so is the switch, at the time the window manager gave it, by which it weighs
    // a request that answers the act.
    uint64_t press = 0;
    for (const uint64_t raw : m_raw)
        if (raw > before && raw <= wide && !Ours(raw)) press = std::max(press, raw);
    Keep(m_viaManager, press);
    if (wide >= m_hereOther) m_hereOtherInPartner = false;
    m_hereOther = std::max(m_hereOther, wide);
}

ActsView ActsLedger::ViewBefore(uint64_t before, Moment now) const {
    // Acts that are no press are kept as their latest only: one at or after `before` hides
    // those before it, and is left out.
    const auto counts = [before](uint64_t time) { return before == 0 || time < before; };
    ActsView view;
    const auto take = [&](uint64_t time, bool partner) {
        if (time == 0 || !counts(time) || time <= view.here || Has(m_refused, time)) return;
        view.here = time;
        view.inPartner = partner;
    };
    take(m_hereOther, m_hereOtherInPartner);
    for (const uint64_t own : m_own) take(own, false);
    // A press the window manager switched for is no later than the switch, which counts too.
    for (const uint64_t via : m_viaManager) take(via, false);
    // The partner's stamps count where the display saw a press of that time: a toolkit stamps
    // its window at other moments too.
    for (const uint64_t stamp : m_stamps)
        if (Has(m_raw, stamp)) take(stamp, true);
    take(m_partnerHere, true);
    const auto elsewhere = [&](uint64_t time) {
        if (counts(time)) view.elsewhere = std::max(view.elsewhere, time);
    };
    elsewhere(m_elsewhereOther);
    elsewhere(m_partnerElsewhere);
    // A press that may still turn out to be one of these programs' is none elsewhere yet.
    for (const uint64_t raw : m_raw) {
        if (Ours(raw)) continue;
        const bool unsettled = std::any_of(
            m_unsettled.begin(), m_unsettled.end(),
            [&](const Unsettled& press) { return press.time == raw && !Settles(press, now); });
        if (!unsettled) elsewhere(raw);
    }
    return view;
}

ActsView ActsLedger::View(Moment now) const { return ViewBefore(0, now); }

bool ActsLedger::Resolved(Moment now) const {
    return std::all_of(m_unsettled.begin(), m_unsettled.end(),
                       [&](const Unsettled& press) { return Settles(press, now); });
}

}  // namespace ormidon
