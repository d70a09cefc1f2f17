#include "platform/window/ActsLedger.h"

#include <algorithm>

namespace ormidon {
namespace {

// How many times of each kind are kept: far more than a user presses between two reads.
constexpr std::size_t kKept = 64;

// The later of two times (0: none).
uint32_t Later(uint32_t a, uint32_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return XTimeAfter(b, a) ? b : a;
}

}  // namespace

void ActsLedger::Keep(std::vector<uint32_t>& times, uint32_t time) {
    if (time == 0 || Has(times, time)) return;
    times.push_back(time);
    if (times.size() > kKept) times.erase(times.begin());
}

bool ActsLedger::Has(const std::vector<uint32_t>& times, uint32_t time) {
    return std::find(times.begin(), times.end(), time) != times.end();
}

bool ActsLedger::Ours(uint32_t press) const {
    return Has(m_own, press) || Has(m_stamps, press) || Has(m_viaManager, press);
}

bool ActsLedger::Settles(const Unsettled& press, Moment now) const {
    if (Ours(press.time)) return true;
    if (!press.partner) return m_marksSeen >= press.mark && (!m_partner || now >= press.until);
    // The partner told of an act of the user's there as late or later: wherever the press
    // went, it decides nothing.
    return now >= press.until || (m_partnerHere != 0 && !XTimeAfter(press.time, m_partnerHere));
}

void ActsLedger::Started(uint32_t time) {
    m_hereOther = Later(m_hereOther, time);
    if (m_hereOther == time) m_hereOtherInPartner = false;
}

void ActsLedger::RawPress(uint32_t time, Where where, uint64_t mark, Moment now) {
    if (time == 0 || Has(m_raw, time)) return;
    Keep(m_raw, time);
    if (where == Where::Elsewhere) return;
    m_unsettled.push_back({time, where == Where::Partner, mark, now + kPartnerBound});
    std::erase_if(m_unsettled, [&](const Unsettled& press) { return Settles(press, now); });
    if (m_unsettled.size() > kKept) m_unsettled.erase(m_unsettled.begin());
}

void ActsLedger::OwnPress(uint32_t time) { Keep(m_own, time); }

void ActsLedger::PartnerStamp(uint32_t time) { Keep(m_stamps, time); }

void ActsLedger::PartnerStampGone(uint32_t notified) {
    uint32_t latest = 0;
    for (const uint32_t raw : m_raw)
        if (!XTimeAfter(raw, notified)) latest = Later(latest, raw);
    Keep(m_stamps, latest);
}

void ActsLedger::PartnerSaw(uint32_t here, uint32_t elsewhere) {
    m_partnerHere = Later(m_partnerHere, here);
    m_partnerElsewhere = Later(m_partnerElsewhere, elsewhere);
}

void ActsLedger::PartnerWindowWent(uint32_t time) {
    for (const Unsettled& press : m_unsettled)
        if (press.partner && (time == 0 || !XTimeAfter(press.time, time)))
            Keep(m_stamps, press.time);
}

void ActsLedger::MarkSeen(uint64_t mark) { m_marksSeen = std::max(m_marksSeen, mark); }

void ActsLedger::PagerRequest(Whose whose, uint32_t time) {
    if (time == 0) return;
    if (whose == Whose::Ours || whose == Whose::Partners) {
        m_hereOther = Later(m_hereOther, time);
        if (m_hereOther == time) m_hereOtherInPartner = whose == Whose::Partners;
    } else if (whose == Whose::Another) {
        m_elsewhereOther = Later(m_elsewhereOther, time);
    }
}

void ActsLedger::Switched(Whose whose, uint32_t time, bool asked, bool handOver) {
    const uint32_t before = m_lastSwitch;
    m_lastSwitch = Later(m_lastSwitch, time);
    if (time == 0 || whose == Whose::Nobody || whose == Whose::Desktop) return;
    // The window manager answering a request or a map, or handing the keyboard on as a
    // window went, is not the user.
    if (asked || handOver) return;
    if (whose == Whose::Another) {
        m_elsewhereOther = Later(m_elsewhereOther, time);
        return;
    }
    // A switch to the partner's window may answer the partner's own map or request, which
    // only the partner knows of: the partner tells what it was (PartnerSaw). A press read in
    // the partner's window right before it was the user's there (a click on its frame or in
    // it), as the partner's stamp would tell.
    if (whose == Whose::Partners) {
        uint32_t press = 0;
        for (const Unsettled& unsettled : m_unsettled)
            if (unsettled.partner && (before == 0 || XTimeAfter(unsettled.time, before)) &&
                !XTimeAfter(unsettled.time, time))
                press = Later(press, unsettled.time);
        Keep(m_stamps, press);
        return;
    }
    // The user's switch to one of these windows through the window manager (a click on its
    // frame, its switcher's keys): the press that made it, since the last switch, is an act
    // here; and so is the switch, at the time the window manager gave it, by which it weighs
    // a request that answers the act.
    uint32_t press = 0;
    for (const uint32_t raw : m_raw)
        if ((before == 0 || XTimeAfter(raw, before)) && !XTimeAfter(raw, time) && !Ours(raw))
            press = Later(press, raw);
    Keep(m_viaManager, press);
    m_hereOther = Later(m_hereOther, time);
    if (m_hereOther == time) m_hereOtherInPartner = false;
}

ActsView ActsLedger::View(Moment now) const {
    ActsView view;
    view.here = m_hereOther;
    view.inPartner = m_hereOtherInPartner;
    const auto take = [&view](uint32_t time, bool partner) {
        const uint32_t later = Later(view.here, time);
        if (later == view.here) return;
        view.here = later;
        view.inPartner = partner;
    };
    for (const uint32_t own : m_own) take(own, false);
    // A press the window manager switched for is no later than the switch, which counts too.
    for (const uint32_t via : m_viaManager) take(via, false);
    // The partner's stamps count where the display saw a press of that time: a toolkit stamps
    // its window at other moments too.
    for (const uint32_t stamp : m_stamps)
        if (Has(m_raw, stamp)) take(stamp, true);
    take(m_partnerHere, true);
    view.elsewhere = Later(m_elsewhereOther, m_partnerElsewhere);
    // A press that may still turn out to be one of these programs' is none elsewhere yet.
    for (const uint32_t raw : m_raw) {
        if (Ours(raw)) continue;
        const bool unsettled = std::any_of(
            m_unsettled.begin(), m_unsettled.end(),
            [&](const Unsettled& press) { return press.time == raw && !Settles(press, now); });
        if (!unsettled) view.elsewhere = Later(view.elsewhere, raw);
    }
    return view;
}

bool ActsLedger::Resolved(Moment now) const {
    return std::all_of(m_unsettled.begin(), m_unsettled.end(),
                       [&](const Unsettled& press) { return Settles(press, now); });
}

}  // namespace ormidon
