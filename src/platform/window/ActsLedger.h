#pragma once
// The ledger of the user's acts (platform/window/UserActs.h reads them off the display and
// writes them here): what each says of where the user is. Plain C++: it knows nothing of the
// display, so that every rule of it can be tried without one.
//
// A press the display saw counts here once a window of this program's got a press of that
// time, or the partner stamped its window with it, or the window manager switched to one of
// this program's windows for it; elsewhere otherwise. A switch to the partner's window is the
// partner's to tell (only the partner knows whether it answered its own map or request), but
// for a press read in the partner's window right before it. A press that was read where the
// keyboard or the pointer was in one of these windows is no act elsewhere until it is settled: by
// the window thread taking what came before a mark (this program's), or by the partner's stamp, or
// a bound passing (the partner's).
//
// A key that reached a window of this program's while the user's last act before it was
// elsewhere is no act here: the window manager gave that window the keyboard on its own, and
// the key was meant for the program the user is in.
//
// The display's times come in as it gives them, 32 bits that wrap; the ledger keeps them
// widened (platform/ServerTimeline.h), so that what it says holds however long the program runs.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/ServerTimeline.h"

namespace ormidon {

// What the ledger says.
struct ActsView {
    // The user's last act here and elsewhere, widened server times; 0: none yet.
    uint64_t here = 0;
    uint64_t elsewhere = 0;
    // The last act here was in a window of the partner's.
    bool inPartner = false;
    bool Away() const { return elsewhere > here; }
    bool Here() const { return !Away(); }
    // The X time of the last act here, for a request that answers it; 0: none.
    uint32_t HereX() const { return ServerTimeline::ToX(here); }
};

class ActsLedger {
  public:
    using Moment = std::chrono::steady_clock::time_point;
    // Where the keyboard (for a key) or the pointer (for a button) was as a press was read.
    enum class Where { Here, Partner, Elsewhere };
    // Whose window the window manager switched the keyboard to.
    enum class Whose { Nobody, Ours, Partners, Another, Desktop };

    // A press where the partner was waits this long for the partner's stamp: the partner takes
    // it on its own window thread, maybe a busy one.
    static constexpr std::chrono::milliseconds kPartnerBound{3000};

    // The display's time `now` as the program starts: the user's start, unless the startup
    // notice gave the time of the act that started it (`notice`; 0: none).
    void Started(uint32_t now, uint32_t notice = 0);
    // The display's time, as a change it told of gave it: moves the ledger's line on. Its place
    // on the line.
    uint64_t ServerTime(uint32_t now);
    // A press the display saw at `time`, read where `where` says; one of this program's is
    // settled once mark `mark` was seen (MarkSeen).
    void RawPress(uint32_t time, Where where, uint64_t mark, Moment now);
    // A press that reached a window of this program's: a button, or a key. False for a key
    // that is no act here (the user's last act before it was elsewhere): it does nothing there.
    bool OwnPress(uint32_t time, bool key, Moment now);
    void OwnPress(uint32_t time) { OwnPress(time, false, {}); }
    // The partner stamped its window with `time` as it took a press; the display told of the
    // stamp at `notified` (0: not known), and a stamp later than that is no press's.
    void PartnerStamp(uint32_t time, uint32_t notified = 0);
    // The partner changed its stamp at `notified`, and the window went before it could be read
    // (a key that closes it): the press is the last the display saw by then.
    void PartnerStampGone(uint32_t notified);
    // What the partner says it saw.
    void PartnerSaw(uint32_t here, uint32_t elsewhere);
    // The partner says its window got a key at `time` that was no act there (OwnPress).
    void PartnerRefused(uint32_t time);
    // The last key that reached a window of this program's and was no act here; 0: none.
    uint64_t LastRefused() const { return m_refused.empty() ? 0 : m_refused.back(); }
    // Another process became the partner, or none is: what the one before said it saw goes.
    void PartnerChanged();
    // The partner's window that had the keyboard went, and the window manager switched at
    // `time`: a press read there before, still to be settled, was the one that closed it (a
    // key there goes to it), as the partner's stamp, gone with the window, would tell.
    void PartnerWindowWent(uint32_t time);
    // Whether a partner works with this program: a press read in one of this program's windows
    // that none of them got may then have gone to a window of the partner's that closed on it
    // (the keyboard back here as it was read), and waits for the partner's stamp too.
    void SetPartner(bool partner) { m_partner = partner; }
    // The window thread took everything before mark `mark`.
    void MarkSeen(uint64_t mark);
    // A pager's or task bar's request, for the user, to give a window of `whose` the keyboard.
    void PagerRequest(Whose whose, uint32_t time);
    // The window manager switched the keyboard to a window of `whose` at `time`. `asked`: a
    // request or a map of these programs' asked for it; `handOver`: the window that had the
    // keyboard went (closed, hid or was minimised), and the window manager handed it on. One to
    // the partner's window settles a press read there; the partner tells the rest.
    void Switched(Whose whose, uint32_t time, bool asked, bool handOver);

    ActsView View(Moment now) const;
    // What the acts before `before`, a widened time, said (0: all of them).
    ActsView ViewBefore(uint64_t before, Moment now) const;
    // No press is still to be settled.
    bool Resolved(Moment now) const;
    // The newest time the display gave, widened; 0: none yet.
    uint64_t Newest() const { return m_line.Newest(); }

  private:
    struct Unsettled {
        uint64_t time;
        bool partner;
        uint64_t mark;
        Moment until;
    };
    bool Ours(uint64_t press) const;
    bool Settles(const Unsettled& press, Moment now) const;
    static void Keep(std::vector<uint64_t>& times, uint64_t time);
    static bool Has(const std::vector<uint64_t>& times, uint64_t time);

    ServerTimeline m_line;
    std::vector<uint64_t> m_raw;
    std::vector<uint64_t> m_own;
    std::vector<uint64_t> m_stamps;
    // Presses the window manager answered with a switch to one of these windows.
    std::vector<uint64_t> m_viaManager;
    std::vector<Unsettled> m_unsettled;
    // Keys that were no act where they reached (this program's or the partner's window): the
    // user's elsewhere, whatever claims them (a stamp, the partner's view, a window's going).
    std::vector<uint64_t> m_refused;
    uint64_t m_marksSeen = 0;
    // Acts that are no press.
    uint64_t m_hereOther = 0;
    bool m_partner = false;
    bool m_hereOtherInPartner = false;
    uint64_t m_elsewhereOther = 0;
    uint64_t m_partnerHere = 0;
    uint64_t m_partnerElsewhere = 0;
    uint64_t m_lastSwitch = 0;
};

}  // namespace ormidon
