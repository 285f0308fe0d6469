// Cost of the record search on a big drawing (50,000 records over 30 days,
// 40 columns of which 20 are items, two of them text items), searched with an
// item condition, a header condition and a date range, beside its bare work:
//   1. the search with its rows, into a list that only keeps the cells, against
//      the same SELECT prepared on an open connection, each cell's text touched;
//   2. the colouring: the rules of the item columns, then the colour of every
//      item cell of the found lines as the view asks the record list for it,
//      against the least work for the same colours: with the rules made
//      beforehand, each distinct text of an item column classified once
//      (the values of a column repeat) and every other cell of it taking
//      the colour kept for its text;
//   3. the record list filled with the found lines (begin_fill, add_line,
//      end_fill, set_rules), against appending the same cells to a flat buffer;
//      both are filled again and again, each into the memory of the fill
//      before (the list keeps its blocks as the buffer keeps its capacity).
//
//   search_bench [runs]
#include "bench_support.h"
#include "program_folder_support.h"
#include "series_support.h"
#include "support/record_model_target.h"

#include "data/db_files.h"
#include "data/value_lists.h"
#include "inspection/classify.h"
#include "records/record_list_model.h"
#include "search/query_builders.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace bench;

const QString kSeries = QStringLiteral("S1");
const QString kDrawing = QStringLiteral("R50000");
constexpr int kRecords = 50000, kDays = 30, kItems = 20, kTextItems = 2;
const QDate kLastDay(2026, 12, 15);

RecordLayout layout()
{
    RecordLayout l;
    l.header = {QStringLiteral("炉号"), QStringLiteral("班次"), QStringLiteral("检验员")};
    for (int i = 4; i <= 10; ++i) l.header << QStringLiteral("表头%1").arg(i);
    l.items = kItems;
    for (int i = 1; i <= 7; ++i) l.footer << QStringLiteral("表尾%1").arg(i);
    l.footer << QStringLiteral("审核");
    return l;
}

const char* const kLooks[] = {"良", "可", "划伤"};

QString item_value(int r, int k)
{
    if (k > kItems - kTextItems) return QString::fromUtf8(kLooks[(r + k) % 3]);
    if ((r + k) % 23 == 0) return QStringLiteral("/");
    return QString::number(9.88 + 0.0025 * ((r * 7 + k) % 97), 'f', 3);
}

QString field_value(int r, int i)
{
    switch (i) {
        case 0:
            return QStringLiteral("L%1").arg(r % 7);
        case 1:
            return r % 2 ? QStringLiteral("白") : QStringLiteral("夜");
        case 2:
            return r % 3 ? QStringLiteral("张三") : QStringLiteral("李四");
        default:
            return i < 10 ? QStringLiteral("H%1-%2").arg(i).arg(r % 5) : QString();
    }
}

void make_drawing()
{
    make_series(1, kSeries, 0);
    std::vector<ItemDef> items;
    for (int k = 1; k <= kItems - kTextItems; ++k)
        items.push_back({QStringLiteral("尺寸%1").arg(k), QStringLiteral("D"), QStringLiteral("10"),
                         QStringLiteral("0.1"), QStringLiteral("0.05"), QStringLiteral("-0.05"),
                         QStringLiteral("-0.1")});
    items.push_back({QStringLiteral("外观"), QStringLiteral("▲外观"), "0", "0", "0", "0", "0"});
    items.push_back({QStringLiteral("颜色"), QStringLiteral("▲颜色"), "0", "0", "0", "0", "0"});
    db::Connection sys = fun_ml::connect(fun_ml::system_db_path());
    register_drawing(sys, kSeries, kDrawing, items, false);
    exec_or_die(sys, QStringLiteral("INSERT INTO 记录基础资料 VALUES (1, '外观', '良', ''), (2, '外观', '可', ''), "
                                    "(1, '颜色', '良', ''), (2, '颜色', '划伤', '')"));
    db::Connection size = fun_ml::connect(fun_ml::size_db_path());
    make_record_table(size, kDrawing, kRecords, kRecords / kDays, kLastDay, layout(), item_value, field_value);
}

search::Caller caller()
{
    const RecordLayout l = layout();
    search::Caller c;
    c.window = QStringLiteral("数据记录");
    c.page = QStringLiteral("检验记录");
    c.drawing = kDrawing;
    c.drawing_caption = QStringLiteral("图号");
    c.counts = {int(l.header.size()), l.items, int(l.footer.size())};
    int n = 0;
    for (const QString& f : l.header) c.captions << QStringLiteral("(%1)%2").arg(++n).arg(f);
    for (int k = 1; k <= kItems - kTextItems; ++k) c.captions << QStringLiteral("(%1)D10(0.1,-0.1)").arg(++n);
    c.captions << QStringLiteral("(%1)▲外观0(0,0)").arg(++n);
    c.captions << QStringLiteral("(%1)▲颜色0(0,0)").arg(++n);
    for (const QString& f : l.footer) c.captions << QStringLiteral("(%1)%2").arg(++n).arg(f);
    return c;
}

// Item 1 holding "10.0", the shift 白, the last 20 days.
search::Request request()
{
    search::Request r;
    r.rows[0] = {QStringLiteral("班次"), 1, QStringLiteral("白")};
    r.rows[1] = {QStringLiteral("1"), int(layout().header.size()), QStringLiteral("10.0")};
    r.range = true;
    r.start = kLastDay.addDays(-19);
    r.end = kLastDay;
    return r;
}

size_input::ValueListReader lists()
{
    return [](const QString& name) { return value_lists::series_name_list(name); };
}

// A list that only counts what it is handed, touching each cell as the bare does.
class Counter : public SearchTarget {
public:
    void begin_found(const QString&) override { lines = 0; }
    void add_found(const QByteArrayView* cells, int count) override
    {
        for (int i = 0; i < count; ++i)
            touched += std::size_t(cells[i].size()) + (cells[i].empty() ? 0 : uchar(cells[i][0]));
        ++lines;
    }
    void end_found(std::vector<std::pair<int, entry::ItemRule>> r) override { rules = std::move(r); }

    std::size_t touched = 0;
    int lines = 0;
    std::vector<std::pair<int, entry::ItemRule>> rules;
};

// A list that keeps the cells of the found lines side by side.
class Keeper : public SearchTarget {
public:
    void begin_found(const QString&) override
    {
        bytes.clear();
        ends.clear();
        lines = 0;
    }
    void add_found(const QByteArrayView* cells, int count) override
    {
        for (int i = 0; i < count; ++i) {
            bytes.insert(bytes.end(), cells[i].begin(), cells[i].end());
            ends.push_back(quint32(bytes.size()));
        }
        ++lines;
    }
    void end_found(std::vector<std::pair<int, entry::ItemRule>> r) override { rules = std::move(r); }

    std::vector<char> bytes;
    std::vector<quint32> ends;
    int lines = 0;
    std::vector<std::pair<int, entry::ItemRule>> rules;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = runs_asked(argc, argv, 3, 7);
    QTemporaryDir dir;
    use_fresh_program_folder(dir);
    make_drawing();

    const search::Caller who = caller();
    const search::Request what = request();
    const std::optional<search::Query> query = search::Frm_size_input_query(who, what);
    if (!query) {
        std::fprintf(stderr, "the drawing is not searched\n");
        return 1;
    }

    // 1. The search against its SELECT.
    Counter counted;
    db::Connection open = fun_ml::connect(fun_ml::size_db_path());
    std::size_t touched = 0;
    const Pair found = paired_medians(
        runs, [&] { search::run(who, what, search::Trigger::Text, counted, lists()); },
        [&] {
            sqlite3_stmt* st = prepare(open.handle(), query->statement.sql);
            for (std::size_t i = 0; i < query->statement.params.size(); ++i)
                bind_text(st, int(i + 1), query->statement.params[i].toString());
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int n = sqlite3_column_count(st);
                for (int f = 0; f < n; ++f) {
                    const unsigned char* t = sqlite3_column_text(st, f);
                    touched += std::size_t(sqlite3_column_bytes(st, f)) + (t ? t[0] : 0);
                }
            }
            sqlite3_finalize(st);
        });
    Keeper kept;
    search::run(who, what, search::Trigger::Text, kept, lists());
    std::printf("%d records, %d lines found, %d columns\n", kRecords, kept.lines,
                kept.lines ? int(kept.ends.size()) / kept.lines : 0);

    // The found lines, as the list gets them.
    const int columns = kept.lines ? int(kept.ends.size()) / kept.lines : 0;
    std::vector<QByteArrayView> cells;
    cells.reserve(kept.ends.size());
    for (std::size_t i = 0; i < kept.ends.size(); ++i) {
        const quint32 from = i ? kept.ends[i - 1] : 0;
        cells.emplace_back(kept.bytes.data() + from, qsizetype(kept.ends[i] - from));
    }
    QStringList captions;
    for (int c = 0; c < columns; ++c) captions << QStringLiteral("c%1").arg(c);

    // 3. The record list filled with them, against a flat buffer.
    record_list::Model model;
    model.set_captions(captions);
    ModelTarget into_model(model);
    const std::vector<std::pair<int, entry::ItemRule>> rules = kept.rules;
    std::vector<char> flat;
    std::vector<quint32> flat_ends;
    const Pair filled = paired_medians(
        runs,
        [&] {
            into_model.begin_found(who.page);
            for (int r = 0; r < kept.lines; ++r) into_model.add_found(cells.data() + std::size_t(r) * columns, columns);
            into_model.end_found(rules);
        },
        [&] {
            flat.clear();
            flat_ends.clear();
            for (const QByteArrayView& v : cells) {
                flat.insert(flat.end(), v.begin(), v.end());
                flat_ends.push_back(quint32(flat.size()));
            }
        });

    // 2. The colouring pass over the filled list, against each distinct text
    //    of an item column classified once, the colours of the texts kept by
    //    column in a hash table.
    long sum = 0, bare_sum = 0;
    const Pair coloured = paired_medians(
        runs,
        [&] {
            model.set_rules(search::sizecolourchange(who, lists()));
            for (int r = 0; r < model.line_count(); ++r)
                for (const auto& rule : rules) sum += model.colour(r, rule.first);
        },
        [&] {
            std::vector<std::unordered_map<std::string_view, int>> seen(rules.size());
            for (int r = 0; r < kept.lines; ++r)
                for (std::size_t i = 0; i < rules.size(); ++i) {
                    const QByteArrayView v = cells[std::size_t(r) * columns + rules[i].first];
                    const auto [at, fresh] = seen[i].try_emplace(std::string_view(v.data(), std::size_t(v.size())), 0);
                    if (fresh) {
                        const std::optional<entry::Classified> c =
                            entry::classify_value(QString::fromUtf8(v), rules[i].second);
                        at->second = c ? c->colour : 0;
                    }
                    bare_sum += at->second;
                }
        });

    if (sum != bare_sum) {
        std::fprintf(stderr, "the colours differ from the bare's (%ld against %ld)\n", sum, bare_sum);
        return 1;
    }
    report("record search, found lines into the list", found, 1.5);
    report("colouring of the found item cells", coloured, 1.3);
    report("record list filled with the found lines", filled, 2.0);
    std::printf("(checksums %zu %zu %ld)\n", touched, counted.touched, sum);
    return 0;
}
