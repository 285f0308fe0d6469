// 颜色设置: the colours and the settings grid; one saver serves every mode.
#include "lists/colour_rules.h"

#include "inspection/colours.h"
#include "saving/colour_saver.h"
#include "saving/data_input.h"

namespace window_rules {

WindowRules colour_rules()
{
    WindowRules r;
    r.window_name = QStringLiteral("颜色设置");
    r.class_name = QStringLiteral("Frm_system_colour");
    r.help_page = QStringLiteral("3.3.系统设置.htm");
    r.help_anchor = QStringLiteral("_颜色设置");
    r.layout_source = [name = r.window_name](const QString&, const QString&) {
        return std::optional<LayoutSource>(LayoutSource{QStringLiteral("颜色设置"), false, name, false, 0, 800});
    };
    // colourinput in every mode
    r.direct = saving::colourinput;
    r.modify = saving::method_not_available;
    r.audit = saving::method_not_available;
    // A held key is never the row itself.
    r.key_is_free = [](const ShellState&, const KeyQuery&) { return false; };
    return r;
}

}  // namespace window_rules

namespace colour_list {

namespace {

// The colour a grid value holds, as the classification reads it.
std::optional<int> colour_of(const db::Value& value)
{
    if (value.isNull()) return std::nullopt;
    return entry::colour_number(value.toString());
}

}  // namespace

std::vector<ColourCell> colour_list_fill(const QStringList& field_names, const db::RowSet& grid, int cell_count)
{
    std::vector<ColourCell> cells;
    cells.push_back({QStringLiteral("1"), std::nullopt});
    const bool has_row = grid.recordCount() > 0;
    for (int i = 1; i < cell_count && i < field_names.size(); ++i) {
        const QString& name = field_names.at(i);
        ColourCell cell{name.isNull() ? QString() : name + QStringLiteral("颜色"), std::nullopt};
        if (has_row && i < grid.fieldCount()) cell.colour = colour_of(grid.at(i, 0));
        cells.push_back(cell);
    }
    return cells;
}

}  // namespace colour_list
