// connection_line.h: a connection as one line of text, as `ss -ti` shows one: its state, local
// and remote address:port, the bytes queued both ways, and its sender's cwnd, ssthresh, SRTT, RTO
// and retransmissions (times in ticks).
//
//   ESTAB 10.0.1.2:49152 10.0.3.2:80 send-q 0 recv-q 0 cwnd 14600 ssthresh 65535 srtt 48211 rto 102113
//   retrans 0
#pragma once

#include "OSI/transport/connection.h"

#include <array>
#include <cstdint>

namespace Tcp {
using Line = std::array<char, 192>;
Line line_of(const Connection& c);
// A listening port: "LISTEN 0.0.0.0:80".
Line listening_line(std::uint16_t port);
} // namespace Tcp
