// connection_plot.h: a Stevens graph of one TCP connection in "Inspect Node": each segment its
// sender sent as a vertical bar at its tick, from its first sequence number to its last (counted
// from the ISS), a retransmission in red; and the congestion window after it as a line, in the
// same bytes. Slow start shows as bars rising ever faster, a loss as red bars and cwnd halving.
//
// Under a tree node "Plot of a connection", closed at first, below the list of connections. It
// follows the connection clicked in that list, or else the one that sent the most; it keeps the
// last picture of a connection that is gone (closed and freed).
#pragma once

#include "OSI/transport/connection_line.h"
#include "OSI/transport/tcp.h"

#include <cstdint>
#include <vector>

class Connection_plot {
public:
    // Shows `c` from now on.
    void choose(const Tcp::Connection& c);
    bool shows(const Tcp::Connection& c) const;
    // Takes the chosen connection's points from `tcp` while it is there, then draws them into the
    // current window: a title line, the plot, the range it spans.
    void draw(const Tcp::Stack& tcp);

    struct Extent {
        std::uint64_t first_tick = 0, last_tick = 0;
        std::uint64_t top = 0; // bytes: the highest sequence offset or cwnd
        std::size_t retransmissions = 0;
    };
    // What the points of the picture span; all zero without points.
    Extent extent() const;
    std::size_t point_count() const { return points.size(); }
    bool drawn() const { return on_screen; } // the last draw() put the plot in view

private:
    void follow(const Tcp::Connection& c);

    struct Key {
        Tcp::Endpoint local, remote;
        Tcp::Seq iss = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    static Key key_of(const Tcp::Connection& c) { return {c.local(), c.remote(), c.iss()}; }

    bool chosen = false, live = false, on_screen = false;
    Key key;
    Tcp::Line title{};
    std::vector<Tcp::Sent_point> points; // at most Connection::points_kept
};
