#pragma once
// The display's times on one line that does not wrap. The X server counts its time in
// milliseconds in 32 bits: it wraps every 49.7 days, and two of its times compare right (as
// the server compares them) only while they are less than 24.8 days apart. A client that stays
// open for months keeps times longer than that: each is widened to 64 bits as it is read,
// against the newest time of the server's read so far, and compares right for ever after.
//
// The server's own times (of its events) move the line on; a time that a client gave (a
// pager's request, a partner's stamp, a startup notice) is only placed on it, and one that
// would land far after the newest is older than the line can tell and is dropped.
#include <cstdint>

namespace ormidon {

class ServerTimeline {
  public:
    // A client's time that lands later than the newest server time by more than this is no
    // time of now: an old one, a wrap or more ago. The newest is read at least this often
    // (UserActs asks the server for its time well within it).
    static constexpr uint32_t kClientLeadMs = 60 * 60 * 1000;

    // A time of the server's own (an event's): its place on the line, which it moves on.
    // 0, the X "current time", stays 0: no time.
    uint64_t Server(uint32_t time);
    // A time a client gave: its place on the line, or 0 where it tells nothing. Before any
    // time of the server's, a client's stands for the server's now.
    uint64_t Client(uint32_t time);
    // The newest server time read; 0: none yet.
    uint64_t Newest() const { return m_newest; }

    // The X time of a place on the line (what a request to the server carries). Never 0 for a
    // place: 0 would ask for the server's current time.
    static uint32_t ToX(uint64_t wide);

  private:
    uint64_t Place(uint32_t time) const;
    uint64_t m_newest = 0;
};

}  // namespace ormidon
