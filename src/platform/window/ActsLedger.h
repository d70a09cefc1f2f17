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
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/UserTime.h"

namespace ormidon {

// What the ledger says.
struct ActsView {
    // The server times of the user's last act here and elsewhere; 0: none yet.
    uint32_t here = 0;
    uint32_t elsewhere = 0;
    // The last act here was in a window of the partner's.
    bool inPartner = false;
    bool Away() const { return elsewhere != 0 && (here == 0 || XTimeAfter(elsewhere, here)); }
    bool Here() const { return !Away(); }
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

    // The user's start of the program, at `time`.
    void Started(uint32_t time);
    // A press the display saw at `time`, read where `where` says; one of this program's is
    // settled once mark `mark` was seen (MarkSeen).
    void RawPress(uint32_t time, Where where, uint64_t mark, Moment now);
    // A press that reached a window of this program's.
    void OwnPress(uint32_t time);
    // The partner stamped its window with `time` as it took a press.
    void PartnerStamp(uint32_t time);
    // The partner changed its stamp at `notified`, and the window went before it could be read
    // (a key that closes it): the press is the last the display saw by then.
    void PartnerStampGone(uint32_t notified);
    // What the partner says it saw.
    void PartnerSaw(uint32_t here, uint32_t elsewhere);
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
    // No press is still to be settled.
    bool Resolved(Moment now) const;

  private:
    struct Unsettled {
        uint32_t time;
        bool partner;
        uint64_t mark;
        Moment until;
    };
    bool Ours(uint32_t press) const;
    bool Settles(const Unsettled& press, Moment now) const;
    static void Keep(std::vector<uint32_t>& times, uint32_t time);
    static bool Has(const std::vector<uint32_t>& times, uint32_t time);

    std::vector<uint32_t> m_raw;
    std::vector<uint32_t> m_own;
    std::vector<uint32_t> m_stamps;
    // Presses the window manager answered with a switch to one of these windows.
    std::vector<uint32_t> m_viaManager;
    std::vector<Unsettled> m_unsettled;
    uint64_t m_marksSeen = 0;
    // Acts that are no press.
    uint32_t m_hereOther = 0;
    bool m_partner = false;
    bool m_hereOtherInPartner = false;
    uint32_t m_elsewhereOther = 0;
    uint32_t m_partnerHere = 0;
    uint32_t m_partnerElsewhere = 0;
    uint32_t m_lastSwitch = 0;
};

}  // namespace ormidon
