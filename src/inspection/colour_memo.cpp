#include "inspection/colour_memo.h"

#include <cstring>

namespace entry {

namespace {

constexpr int kMemoBits = 9;
constexpr std::size_t kMemoSlots = std::size_t(1) << kMemoBits;
constexpr int kMemoKept = int(kMemoSlots) * 3 / 4;  // the table stays open enough to find a free slot at once

}  // namespace

ColourMemo::Slot* ColourMemo::find(QByteArrayView text)
{
    Key key;
    std::memcpy(key.bytes, text.data(), std::size_t(text.size()));
    key.size = qint8(text.size());
    if (slots_.empty()) slots_.resize(kMemoSlots);
    const quint64 mixed =
        (key.bytes[0] * 0x9E3779B97F4A7C15ull) ^ ((key.bytes[1] + quint64(key.size)) * 0xC2B2AE3D27D4EB4Full);
    for (std::size_t at = std::size_t(mixed >> (64 - kMemoBits));; at = (at + 1) & (kMemoSlots - 1)) {
        Slot& slot = slots_[at];
        if (slot.key.size < 0) {
            slot.key = key;  // free: taken only once its colour is written
            return &slot;
        }
        if (slot.key.size == key.size && slot.key.bytes[0] == key.bytes[0] && slot.key.bytes[1] == key.bytes[1])
            return &slot;
    }
}

void ColourMemo::keep(Slot& slot, const std::optional<int>& colour)
{
    if (colour && used_ < kMemoKept) {
        slot.colour = *colour;
        slot.known = true;
        ++used_;
    } else {
        slot.key.size = -1;  // not kept: the slot stays free
    }
}

}  // namespace entry
