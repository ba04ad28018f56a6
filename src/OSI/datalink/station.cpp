#include "OSI/datalink/station.h"

#include <algorithm>

namespace Datalink {

bool Station::take(std::span<const std::uint8_t> frame) {
    const Frame_view view(frame);
    const Address source = view.source();
    if (!is_group(source)) {
        // Most recent first: the source moves to the front; a new one pushes the oldest off the end.
        const auto end = sources.begin() + std::ptrdiff_t(sources_count);
        auto at = std::find(sources.begin(), end, source);
        if (at == end) {
            if (sources_count < heard_kept) ++sources_count;
            at = sources.begin() + std::ptrdiff_t(sources_count - 1);
        }
        std::copy_backward(sources.begin(), at, at + 1);
        sources[0] = source;
    }

    const Address to = view.destination();
    if (to != own && to != broadcast) {
        ++others_count;
        return false;
    }
    if (frames.empty()) frames.resize(kept);
    Kept& k = frames[accepted_count++ % kept];
    std::copy(frame.begin(), frame.end(), k.bytes.begin());
    k.length = frame.size();
    return true;
}

} // namespace Datalink
