#include "shell/save_context.h"

namespace saving {

void EntryCells::set_text(int i, const QString& text)
{
    if (i < 0) return;
    while (texts.size() <= i) texts << QString();
    texts[i] = text;
}

void EntryCells::set_colour(int i, int colour)
{
    if (i < 0) return;
    if (int(colours.size()) <= i) colours.resize(std::size_t(i) + 1, kWhite);
    colours[std::size_t(i)] = colour;
}

}  // namespace saving
