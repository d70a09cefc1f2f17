// The ledger of the user's acts: which presses, switches and requests count here and which
// elsewhere, when a press read in one of these programs' windows is settled, and how X times
// that wrapped around compare.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/window/ActsLedger.h"

namespace ormidon {
namespace {

using Where = ActsLedger::Where;
using Whose = ActsLedger::Whose;
using Moment = ActsLedger::Moment;
using std::chrono::milliseconds;

// A fixed moment: the ledger is given the time, nothing here waits for it.
const Moment kT0 = Moment{} + std::chrono::hours(1);

// The X time of a widened one, as the ledger's cases give their times.
uint32_t X(uint64_t wide) { return static_cast<uint32_t>(wide); }

// A case run on a fresh ledger, and what the ledger says after it.
struct Case {
    const char* name;
    std::function<void(ActsLedger&)> acts;
    uint32_t here;
    uint32_t elsewhere;
    bool inPartner;
};

void Check(const Case& c, Moment now = kT0) {
    SCOPED_TRACE(c.name);
    ActsLedger ledger;
    c.acts(ledger);
    const ActsView view = ledger.View(now);
    EXPECT_EQ(X(view.here), c.here);
    EXPECT_EQ(X(view.elsewhere), c.elsewhere);
    EXPECT_EQ(view.inPartner, c.inPartner);
}

void Raw(ActsLedger& ledger, uint32_t time) { ledger.RawPress(time, Where::Elsewhere, 0, kT0); }

TEST(ActsLedgerTest, ARawPressCountsHereOnlyWhereSomethingOfTheseProgramsMatchesIt) {
    const Case cases[] = {
        {"nothing", [](ActsLedger&) {}, 0, 0, false},
        {"unmatched press", [](ActsLedger& l) { Raw(l, 100); }, 0, 100, false},
        {"raw, then own press",
         [](ActsLedger& l) {
             Raw(l, 100);
             l.OwnPress(100);
         },
         100, 0, false},
        {"own press, then raw",
         [](ActsLedger& l) {
             l.OwnPress(100);
             Raw(l, 100);
         },
         100, 0, false},
        {"raw, then partner's stamp",
         [](ActsLedger& l) {
             Raw(l, 100);
             l.PartnerStamp(100);
         },
         100, 0, true},
        {"partner's stamp, then raw",
         [](ActsLedger& l) {
             l.PartnerStamp(100);
             Raw(l, 100);
         },
         100, 0, true},
        // A toolkit stamps its window at other moments too: a stamp no press has is no act.
        {"stamp of no press", [](ActsLedger& l) { l.PartnerStamp(100); }, 0, 0, false},
        {"stamp of another time",
         [](ActsLedger& l) {
             Raw(l, 100);
             l.PartnerStamp(90);
         },
         0, 100, false},
        // A click on the frame of one of these windows, answered by the window manager.
        {"raw, then the window manager's switch to ours",
         [](ActsLedger& l) {
             Raw(l, 100);
             l.Switched(Whose::Ours, 104, false, false);
         },
         104, 0, false},
        {"own press, then an unmatched press",
         [](ActsLedger& l) {
             l.OwnPress(100);
             Raw(l, 100);
             Raw(l, 200);
         },
         100, 200, false},
        {"unmatched press, then own press",
         [](ActsLedger& l) {
             Raw(l, 100);
             Raw(l, 200);
             l.OwnPress(200);
         },
         200, 100, false},
        // Time 0 is no time: it tells nothing, whatever it comes with.
        {"time 0",
         [](ActsLedger& l) {
             Raw(l, 0);
             l.OwnPress(0);
             l.Started(0);
             l.PagerRequest(Whose::Another, 0);
             l.Switched(Whose::Another, 0, false, false);
         },
         0, 0, false},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ActsLedgerTest, APressReadInOurWindowIsNoActElsewhereUntilItsMarkIsSeen) {
    ActsLedger ledger;
    ledger.Started(50);
    ledger.RawPress(100, Where::Here, 3, kT0);
    EXPECT_FALSE(ledger.Resolved(kT0));
    EXPECT_EQ(X(ledger.View(kT0).elsewhere), 0u);
    // A bound settles no press of this program's: only the window thread does.
    EXPECT_FALSE(ledger.Resolved(kT0 + std::chrono::hours(1)));
    ledger.MarkSeen(2);
    EXPECT_FALSE(ledger.Resolved(kT0));
    EXPECT_TRUE(ledger.View(kT0).Here());
    // The window thread took it and it reached no window: elsewhere.
    ledger.MarkSeen(3);
    EXPECT_TRUE(ledger.Resolved(kT0));
    EXPECT_EQ(X(ledger.View(kT0).elsewhere), 100u);
    EXPECT_TRUE(ledger.View(kT0).Away());

    // Its own press before the mark: here, and settled at once.
    ActsLedger own;
    own.RawPress(100, Where::Here, 1, kT0);
    own.OwnPress(100);
    EXPECT_TRUE(own.Resolved(kT0));
    own.MarkSeen(1);
    const ActsView view = own.View(kT0);
    EXPECT_EQ(X(view.here), 100u);
    EXPECT_EQ(X(view.elsewhere), 0u);

    // A mark seen before the press was read settles it at once; a waiting press holds back
    // only itself, not a press elsewhere before it.
    ActsLedger seen;
    seen.MarkSeen(5);
    seen.RawPress(100, Where::Elsewhere, 0, kT0);
    seen.RawPress(200, Where::Here, 5, kT0);
    seen.RawPress(300, Where::Here, 6, kT0);
    EXPECT_EQ(X(seen.View(kT0).elsewhere), 200u);
    EXPECT_FALSE(seen.Resolved(kT0));
}

TEST(ActsLedgerTest, APressReadInThePartnersWindowWaitsForItsStampOrTheBound) {
    ActsLedger ledger;
    ledger.RawPress(100, Where::Partner, 1, kT0);
    ledger.RawPress(200, Where::Partner, 2, kT0 + milliseconds(500));
    // Marks are this program's: they settle no press of the partner's.
    ledger.MarkSeen(10);
    EXPECT_FALSE(ledger.Resolved(kT0 + ActsLedger::kPartnerBound - milliseconds(1)));

    // The partner stamps the first: here, in the partner; the second waits on.
    ledger.PartnerStamp(100);
    const Moment bound = kT0 + milliseconds(500) + ActsLedger::kPartnerBound;
    ActsView view = ledger.View(bound - milliseconds(1));
    EXPECT_EQ(X(view.here), 100u);
    EXPECT_TRUE(view.inPartner);
    EXPECT_EQ(X(view.elsewhere), 0u);
    EXPECT_FALSE(ledger.Resolved(bound - milliseconds(1)));

    // No stamp by the bound: elsewhere.
    EXPECT_TRUE(ledger.Resolved(bound));
    view = ledger.View(bound);
    EXPECT_EQ(X(view.elsewhere), 200u);
    EXPECT_TRUE(view.Away());

    // A stamp that comes late still makes it the partner's.
    ledger.PartnerStamp(200);
    view = ledger.View(bound);
    EXPECT_EQ(X(view.here), 200u);
    EXPECT_EQ(X(view.elsewhere), 0u);
}

TEST(ActsLedgerTest, ThePartnersViewSettlesThePressesReadThereUpToItsLastActHere) {
    ActsLedger ledger;
    ledger.RawPress(100, Where::Partner, 1, kT0);
    ledger.RawPress(200, Where::Partner, 2, kT0);
    ledger.RawPress(300, Where::Partner, 3, kT0);
    // The partner tells of its last act here at 200: the presses up to it decide nothing
    // more, the later one waits on.
    ledger.PartnerSaw(200, 0);
    EXPECT_FALSE(ledger.Resolved(kT0));
    ledger.PartnerSaw(300, 0);
    EXPECT_TRUE(ledger.Resolved(kT0));
    const ActsView view = ledger.View(kT0);
    EXPECT_EQ(X(view.here), 300u);
    EXPECT_TRUE(view.inPartner);
    EXPECT_FALSE(view.Away());
}

TEST(ActsLedgerTest, APressReadInThePartnersWindowThatWentWasThePartners) {
    ActsLedger ledger;
    ledger.OwnPress(50);
    Raw(ledger, 50);
    ledger.RawPress(100, Where::Partner, 1, kT0);
    ledger.RawPress(300, Where::Partner, 2, kT0);
    // The window went, and the switch came at 200: the press before it closed it; the one
    // after waits for its stamp or the bound.
    ledger.PartnerWindowWent(200);
    EXPECT_FALSE(ledger.Resolved(kT0));
    ActsView view = ledger.View(kT0 + ActsLedger::kPartnerBound);
    EXPECT_EQ(X(view.here), 100u);
    EXPECT_TRUE(view.inPartner);
    EXPECT_EQ(X(view.elsewhere), 300u);
    // Nothing read there: nothing changes.
    ActsLedger none;
    none.OwnPress(50);
    Raw(none, 50);
    Raw(none, 100);
    none.PartnerWindowWent(200);
    view = none.View(kT0);
    EXPECT_EQ(X(view.here), 50u);
    EXPECT_EQ(X(view.elsewhere), 100u);
}

TEST(ActsLedgerTest, WithAPartnerAPressReadHereThatNoneOfOursGotWaitsForThePartnersStamp) {
    // The key that closed the partner's window, read once the keyboard was back here.
    ActsLedger ledger;
    ledger.SetPartner(true);
    ledger.RawPress(100, Where::Here, 1, kT0);
    ledger.MarkSeen(1);
    EXPECT_FALSE(ledger.Resolved(kT0));
    EXPECT_EQ(X(ledger.View(kT0).elsewhere), 0u);
    ledger.PartnerStamp(100);
    EXPECT_TRUE(ledger.Resolved(kT0));
    EXPECT_EQ(X(ledger.View(kT0).here), 100u);
    EXPECT_TRUE(ledger.View(kT0).inPartner);
    // No stamp by the bound: elsewhere; without a partner, at once.
    ActsLedger late;
    late.SetPartner(true);
    late.RawPress(100, Where::Here, 1, kT0);
    late.MarkSeen(1);
    EXPECT_EQ(X(late.View(kT0 + ActsLedger::kPartnerBound).elsewhere), 100u);
    ActsLedger alone;
    alone.RawPress(100, Where::Here, 1, kT0);
    alone.MarkSeen(1);
    EXPECT_TRUE(alone.Resolved(kT0));
    EXPECT_EQ(X(alone.View(kT0).elsewhere), 100u);
}

TEST(ActsLedgerTest, AStampThatWentIsTheLastPressBeforeTheNotice) {
    const struct {
        const char* name;
        std::vector<uint32_t> raws;
        uint32_t notified;
        uint32_t here;
    } cases[] = {
        {"between two presses", {100, 200, 300}, 250, 200},
        {"at a press's time", {100, 200, 300}, 200, 200},
        {"before every press", {100, 200}, 50, 0},
        {"no press", {}, 50, 0},
        {"across the wrap", {0xFFFFFFF0u, 5, 40}, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActsLedger ledger;
        for (const uint32_t raw : c.raws) Raw(ledger, raw);
        ledger.PartnerStampGone(c.notified);
        const ActsView view = ledger.View(kT0);
        EXPECT_EQ(X(view.here), c.here);
        EXPECT_EQ(view.inPartner, c.here != 0);
    }
}

TEST(ActsLedgerTest, ThePartnersOwnViewCounts) {
    const Case cases[] = {
        {"partner here later",
         [](ActsLedger& l) {
             l.OwnPress(300);
             l.PartnerSaw(500, 400);
         },
         500, 400, true},
        {"partner elsewhere later",
         [](ActsLedger& l) {
             l.OwnPress(300);
             l.PartnerSaw(0, 600);
         },
         300, 600, false},
        // What the partner says of an act of this program's is no act in the partner.
        {"partner here is our press",
         [](ActsLedger& l) {
             l.OwnPress(300);
             l.PartnerSaw(300, 0);
         },
         300, 0, false},
        {"an older view takes nothing back",
         [](ActsLedger& l) {
             l.PartnerSaw(500, 400);
             l.PartnerSaw(450, 300);
         },
         500, 400, true},
        {"across the wrap",
         [](ActsLedger& l) {
             l.PartnerSaw(0xFFFFFF00u, 0xFFFFFFF0u);
             l.PartnerSaw(0x10, 0);
         },
         0x10, 0xFFFFFFF0u, true},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ActsLedgerTest, OnlyTheUsersOwnSwitchesAreActs) {
    // The user pressed at 100 (a frame's click, or the window manager's keys), and the window
    // manager switched at 105.
    const struct {
        const char* name;
        Whose whose;
        bool asked;
        bool handOver;
        uint32_t here;
        uint32_t elsewhere;
        bool inPartner;
    } cases[] = {
        {"to ours", Whose::Ours, false, false, 105, 0, false},
        {"to the partner's: the partner tells", Whose::Partners, false, false, 0, 100, false},
        {"to ours, asked", Whose::Ours, true, false, 0, 100, false},
        {"to ours, handed over", Whose::Ours, false, true, 0, 100, false},
        {"to the partner's, asked", Whose::Partners, true, false, 0, 100, false},
        {"to another's", Whose::Another, false, false, 0, 105, false},
        {"to another's, asked", Whose::Another, true, false, 0, 100, false},
        {"to another's, handed over", Whose::Another, false, true, 0, 100, false},
        {"to the desktop", Whose::Desktop, false, false, 0, 100, false},
        {"to nobody", Whose::Nobody, false, false, 0, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActsLedger ledger;
        Raw(ledger, 100);
        ledger.Switched(c.whose, 105, c.asked, c.handOver);
        const ActsView view = ledger.View(kT0);
        EXPECT_EQ(X(view.here), c.here);
        EXPECT_EQ(X(view.elsewhere), c.elsewhere);
        EXPECT_EQ(view.inPartner, c.inPartner);
    }
}

TEST(ActsLedgerTest, AUsersSwitchClaimsTheLatestUnmatchedPressSinceTheLastSwitch) {
    // What the switch claims shows in what it settles: a press read where the partner was.
    const struct {
        const char* name;
        std::function<void(ActsLedger&)> acts;
        bool resolved;
    } cases[] = {
        {"the press before it",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             l.Switched(Whose::Ours, 105, false, false);
         },
         true},
        {"the press read in the partner's window before a switch to it",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             l.Switched(Whose::Partners, 105, false, false);
         },
         true},
        {"a press of our window before it",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Here, 7, kT0);
             l.Switched(Whose::Ours, 105, false, false);
         },
         true},
        {"not one before an earlier switch, asked or not",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             l.Switched(Whose::Ours, 102, true, false);
             l.Switched(Whose::Ours, 110, false, false);
         },
         false},
        {"not one before a switch to the desktop",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             l.Switched(Whose::Desktop, 102, false, false);
             l.Switched(Whose::Ours, 110, false, false);
         },
         false},
        {"the latest only",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             Raw(l, 101);
             l.Switched(Whose::Ours, 105, false, false);
         },
         false},
        {"not a matched one: the unmatched before it",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             Raw(l, 101);
             l.OwnPress(101);
             l.Switched(Whose::Ours, 105, false, false);
         },
         true},
        {"not one after it",
         [](ActsLedger& l) {
             l.Switched(Whose::Ours, 105, false, false);
             l.RawPress(106, Where::Partner, 0, kT0);
         },
         false},
        {"not by a switch to another's",
         [](ActsLedger& l) {
             l.RawPress(100, Where::Partner, 0, kT0);
             l.Switched(Whose::Another, 105, false, false);
         },
         false},
        {"across the wrap",
         [](ActsLedger& l) {
             l.Switched(Whose::Desktop, 0xFFFFFF00u, false, false);
             l.RawPress(0xFFFFFFF0u, Where::Partner, 0, kT0);
             l.RawPress(5, Where::Partner, 0, kT0);
             l.Switched(Whose::Ours, 8, false, false);
             l.PartnerStamp(0xFFFFFFF0u);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActsLedger ledger;
        c.acts(ledger);
        EXPECT_EQ(ledger.Resolved(kT0), c.resolved);
    }

    // The switch is the act, at its own time: a press after it, unmatched, is elsewhere.
    ActsLedger ledger;
    Raw(ledger, 100);
    ledger.Switched(Whose::Ours, 105, false, false);
    Raw(ledger, 120);
    EXPECT_TRUE(ledger.View(kT0).Away());
}

TEST(ActsLedgerTest, PagerRequestsAndTheStartAreActsOfWhoseWindowTheyAreFor) {
    const Case cases[] = {
        {"request for ours",
         [](ActsLedger& l) {
             Raw(l, 100);
             l.PagerRequest(Whose::Ours, 150);
         },
         150, 100, false},
        {"request for the partner's",
         [](ActsLedger& l) {
             Raw(l, 100);
             l.PagerRequest(Whose::Partners, 150);
         },
         150, 100, true},
        {"request for another's",
         [](ActsLedger& l) {
             l.OwnPress(100);
             l.PagerRequest(Whose::Another, 150);
         },
         100, 150, false},
        {"request for the desktop",
         [](ActsLedger& l) {
             l.OwnPress(100);
             l.PagerRequest(Whose::Desktop, 150);
             l.PagerRequest(Whose::Nobody, 160);
         },
         100, 0, false},
        // The press that started it (a launcher's) came before.
        {"started",
         [](ActsLedger& l) {
             Raw(l, 900);
             l.Started(1000);
         },
         1000, 900, false},
        {"started after an act in the partner",
         [](ActsLedger& l) {
             l.PagerRequest(Whose::Partners, 500);
             l.Started(1000);
         },
         1000, 0, false},
        {"an earlier start takes nothing back",
         [](ActsLedger& l) {
             l.PagerRequest(Whose::Partners, 1000);
             l.Started(500);
         },
         1000, 0, true},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ActsLedgerTest, TimesCompareAcrossTheWrapAsTheServerComparesThem) {
    const struct {
        const char* name;
        std::function<void(ActsLedger&)> acts;
        uint32_t here;
        uint32_t elsewhere;
        bool away;
    } cases[] = {
        {"own press before the wrap, press elsewhere after it",
         [](ActsLedger& l) {
             l.OwnPress(0xFFFFFFF0u);
             Raw(l, 0x10);
         },
         0xFFFFFFF0u, 0x10, true},
        {"press elsewhere before the wrap, own press after it",
         [](ActsLedger& l) {
             Raw(l, 0xFFFFFFF0u);
             Raw(l, 0x10);
             l.OwnPress(0x10);
         },
         0x10, 0xFFFFFFF0u, false},
        {"the later of two presses elsewhere",
         [](ActsLedger& l) {
             Raw(l, 0xFFFFFFF0u);
             Raw(l, 0x10);
         },
         0, 0x10, true},
        {"the later of two own presses",
         [](ActsLedger& l) {
             l.OwnPress(0x10);
             l.OwnPress(0xFFFFFFF0u);
         },
         0x10, 0, false},
        {"started before the wrap, switched to another's after it",
         [](ActsLedger& l) {
             l.Started(0xFFFFFFFFu);
             l.Switched(Whose::Another, 1, false, false);
         },
         0xFFFFFFFFu, 1, true},
        {"switched to another's before the wrap, to ours after it",
         [](ActsLedger& l) {
             l.Switched(Whose::Another, 0xFFFFFFFFu, false, false);
             l.Switched(Whose::Ours, 1, false, false);
         },
         1, 0xFFFFFFFFu, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActsLedger ledger;
        c.acts(ledger);
        const ActsView view = ledger.View(kT0);
        EXPECT_EQ(X(view.here), c.here);
        EXPECT_EQ(X(view.elsewhere), c.elsewhere);
        EXPECT_EQ(view.Away(), c.away);
    }
}

TEST(ActsLedgerTest, InPartnerFollowsTheLastActHere) {
    ActsLedger ledger;
    const struct {
        const char* name;
        std::function<void()> act;
        uint32_t here;
        bool inPartner;
    } steps[] = {
        {"own press",
         [&] {
             Raw(ledger, 100);
             ledger.OwnPress(100);
         },
         100, false},
        {"partner's stamp",
         [&] {
             Raw(ledger, 200);
             ledger.PartnerStamp(200);
         },
         200, true},
        {"own press again",
         [&] {
             Raw(ledger, 300);
             ledger.OwnPress(300);
         },
         300, false},
        {"switch to the partner's, which the partner tells",
         [&] { ledger.Switched(Whose::Partners, 400, false, false); }, 300, false},
        {"pager request for ours", [&] { ledger.PagerRequest(Whose::Ours, 500); }, 500, false},
        {"partner's view", [&] { ledger.PartnerSaw(600, 0); }, 600, true},
        {"switch to ours", [&] { ledger.Switched(Whose::Ours, 700, false, false); }, 700, false},
        {"an older stamp", [&] { ledger.PartnerStamp(200); }, 700, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const ActsView view = ledger.View(kT0);
        EXPECT_EQ(X(view.here), step.here);
        EXPECT_EQ(view.inPartner, step.inPartner);
    }
}

// A program on a monitoring desk runs for months: acts weeks apart compare right, and so do
// those that straddle a wrap of the display's 32-bit clock.
TEST(ActsLedgerTest, ActsDaysApartCompareRightForMonths) {
    constexpr uint32_t kSecond = 1000;
    constexpr uint32_t kDay = 24 * 60 * 60 * kSecond;
    // The display's time every hour at least (the acts read it that often when nothing else
    // happens), from `from` to `to`.
    const auto hours = [](ActsLedger& l, uint32_t from, uint32_t days) {
        for (uint32_t hour = 1; hour <= days * 24; ++hour)
            l.ServerTime(from + hour * 3600 * kSecond);
    };
    for (const uint32_t start : {1000u, 0xF0000000u}) {
        for (const uint32_t days : {25u, 30u, 49u, 50u, 100u}) {
            SCOPED_TRACE(testing::Message() << days << " days from " << start);
            // Away to another program and back by a click, then presses in these windows
            // only: here, however long after.
            ActsLedger back;
            back.Started(start);
            back.Switched(Whose::Another, start + kSecond, false, false);
            Raw(back, start + 2 * kSecond);
            back.OwnPress(start + 2 * kSecond);
            hours(back, start + 2 * kSecond, days);
            const uint32_t later = start + 2 * kSecond + days * kDay;
            Raw(back, later);
            back.OwnPress(later);
            EXPECT_TRUE(back.View(kT0).Here());
            EXPECT_EQ(X(back.View(kT0).here), later);
            // A press elsewhere after it: away; a click back: here.
            Raw(back, later + kSecond);
            EXPECT_TRUE(back.View(kT0).Away());
            Raw(back, later + 2 * kSecond);
            back.OwnPress(later + 2 * kSecond);
            EXPECT_TRUE(back.View(kT0).Here());

            // Started that long ago, nothing since: a press elsewhere now is away, and the
            // user's start is still the last act here.
            ActsLedger started;
            started.Started(start);
            hours(started, start, days);
            const uint32_t now = start + days * kDay;
            Raw(started, now);
            EXPECT_TRUE(started.View(kT0).Away());
            EXPECT_EQ(X(started.View(kT0).here), start);
            // A switch to one of these windows, and then a key typed in it.
            started.Switched(Whose::Ours, now + kSecond, false, false);
            EXPECT_TRUE(started.OwnPress(now + 2 * kSecond, true, kT0));
            EXPECT_EQ(X(started.View(kT0).here), now + 2 * kSecond);
        }
    }
}

TEST(ActsLedgerTest, AKeyCountsOnlyWhereTheUsersLastActBeforeItWasHere) {
    ActsLedger ledger;
    ledger.Started(100);
    // Typed here: acts.
    EXPECT_TRUE(ledger.OwnPress(200, true, kT0));
    // A click elsewhere, then the window manager gave one of these windows the keyboard on its
    // own (asked by its map): a key there was meant for the other program.
    Raw(ledger, 300);
    ledger.Switched(Whose::Ours, 310, true, false);
    EXPECT_FALSE(ledger.OwnPress(400, true, kT0));
    ActsView view = ledger.View(kT0);
    EXPECT_TRUE(view.Away());
    EXPECT_EQ(X(view.here), 200u);
    // Its repeat too; a click here brings the user back, and keys act again.
    EXPECT_FALSE(ledger.OwnPress(450, true, kT0));
    Raw(ledger, 500);
    EXPECT_TRUE(ledger.OwnPress(500, false, kT0));
    EXPECT_TRUE(ledger.OwnPress(600, true, kT0));
    EXPECT_TRUE(ledger.View(kT0).Here());
    // A partner that read the refused key in a window of ours and claims it for an act there
    // (its stamp, or its view) claims nothing.
    ActsLedger claimed;
    claimed.Started(100);
    Raw(claimed, 300);
    claimed.RawPress(400, Where::Here, 1, kT0);
    EXPECT_FALSE(claimed.OwnPress(400, true, kT0));
    claimed.MarkSeen(1);
    claimed.PartnerStamp(400);
    claimed.PartnerSaw(400, 0);
    view = claimed.View(kT0);
    EXPECT_TRUE(view.Away());
    EXPECT_EQ(X(view.here), 100u);
    EXPECT_EQ(X(view.elsewhere), 400u);
    // The partner's side: the window that had the keyboard went, and the press read there is
    // taken for the one that closed it, until the partner says its window refused it.
    ActsLedger partner;
    partner.Started(100);
    Raw(partner, 300);
    partner.RawPress(400, Where::Partner, 1, kT0);
    partner.PartnerWindowWent(410);
    EXPECT_TRUE(partner.View(kT0).Here());
    partner.PartnerRefused(400);
    EXPECT_TRUE(partner.View(kT0 + ActsLedger::kPartnerBound).Away());
    // A key is weighed by what came before it, not by a press read after it.
    ActsLedger order;
    order.Started(100);
    Raw(order, 300);
    EXPECT_TRUE(order.OwnPress(200, true, kT0));
}

}  // namespace
}  // namespace ormidon
