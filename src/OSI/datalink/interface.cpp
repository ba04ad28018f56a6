#include "OSI/datalink/interface.h"

namespace Datalink {

Interface::Interface(int port_id, Frame_sink* t_sink)
    : id(port_id), own(port_address(port_id)), sink(t_sink) {
    transceiver.user = this;
}

//-----------------------------------------------------------------------------
// [SECTION] Sending
//-----------------------------------------------------------------------------

bool Interface::send(std::span<const std::uint8_t> frame, std::uint64_t tick) {
    return queue(frame, tick);
}

bool Interface::forward(std::span<const std::uint8_t> frame, std::uint64_t tick) {
    if (queue(frame, tick)) return true;
    ++dropped;
    return false;
}

bool Interface::send_frame(const Address& to, std::uint16_t type, std::span<const std::uint8_t> payload,
                           std::uint64_t tick) {
    Frame_buffer frame;
    const std::size_t length = build_frame(to, own, type, payload, frame);
    return send(std::span(frame.data(), length), tick);
}

// Everything goes through `held`, so that frames reach the line in the order they were handed over.
bool Interface::queue(std::span<const std::uint8_t> frame, std::uint64_t tick) {
    Wire_buffer buffer;
    const std::span<const std::uint8_t> wire(buffer.data(), stuff(frame, buffer));
    if (wire.size() > Unipolar::Transmitter::capacity - waiting()) return false;
    release(tick); // held from an earlier tick: due already, this tick's bit is not taken yet
    if (held.capacity() == 0) held.reserve(Unipolar::Transmitter::capacity);
    held.insert(held.end(), wire.begin(), wire.end());
    held_tick = tick;
    ++sent;
    if (tap) tap->frame_queued(frame, tick);
    return true;
}

void Interface::release(std::uint64_t tick) {
    if (held.empty() || held_tick >= tick) return;
    transceiver.transmitter.queue(held); // fits: waiting() counted it
    held.clear();
}

void Interface::before_bit(Unipolar::Transmitter&, std::uint64_t tick) {
    release(tick);
}

//-----------------------------------------------------------------------------
// [SECTION] Receiving
//-----------------------------------------------------------------------------

void Interface::byte_received(std::uint8_t byte, std::uint64_t tick) {
    const Deframer::Result result = deframer.feed(byte);
    if (result == Deframer::Result::nothing) return;
    if (tap) tap->frame_closed(deframer.closed(), tick); // before the sink: a forward comes after it
    if (result != Deframer::Result::frame) return;
    ++good_in;
    if (sink) sink->frame_received(*this, deframer.frame(), tick);
}

void Interface::framing_error(std::uint64_t) {
    deframer.line_error();
}

} // namespace Datalink
