// The colours a column's rule gave the texts of its cells. The values of a
// column repeat, and a cell whose text the column has classified before takes
// the colour it gave then: a colour is a matter of the text and the rule
// alone, so a memo serves one column under one rule, and new rules start new
// memos. Texts are told apart by their bytes, up to 16 of them (a few hundred
// texts a column); a longer text, or one past what the memo keeps, is
// classified each time. The bytes of one memo are all of one encoding.
#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <optional>
#include <vector>

namespace entry {

class ColourMemo {
public:
    // The colour of the text: the one it was given before, or classify()'s
    // (a std::optional<int>), which is kept unless it is nullopt, when
    // `otherwise` is given and the text is classified again next time.
    template <class Classify>
    int colour(QByteArrayView text, Classify&& classify, int otherwise)
    {
        Slot* slot = text.size() <= qsizetype(sizeof(Key::bytes)) ? find(text) : nullptr;
        if (slot && slot->known) return slot->colour;
        const std::optional<int> c = classify();
        if (slot) keep(*slot, c);
        return c.value_or(otherwise);
    }

    // The bytes of a text held as UTF-16, for colour().
    static QByteArrayView bytes_of(QStringView text)
    {
        return QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    }

private:
    struct Key {
        quint64 bytes[2] = {0, 0};  // the text, zero-padded
        qint8 size = -1;            // -1: a free slot
    };
    struct Slot {
        Key key;
        bool known = false;
        int colour = 0;
    };
    // The slot of the text: its own, or the free one it is to take.
    Slot* find(QByteArrayView text);
    void keep(Slot& slot, const std::optional<int>& colour);

    std::vector<Slot> slots_;  // made at the first text
    int used_ = 0;
};

}  // namespace entry
