// Paints the main window's toolbar pictures (101-110, 32 x 32), the buttons of
// the report-settings window (201-203), the pages of the table-structure
// window (301-304), of the archive window (401-402) and of the mail window
// (601-606), and the program icon into PNG files.
// Run once; the pictures are kept in src/resources/.
//
//   make_toolbar_pictures <folder>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cstdio>
#include <functional>

namespace {

// The house colours shared by the picture sets below; arrow and person darken the colour they are
// given to get its outline.
const QColor kInk(40, 52, 70);
const QColor kBlue(36, 110, 200);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 50, 40);
const QColor kPaper(250, 250, 245);

// y grows downwards, so d = 1 puts the head and shaft below the tip and d = -1 above it. The arrow
// is 16 wide and 17 long: tip (10, 5) pointing up covers x 2 to 18 and y 5 to 22.
void arrow(QPainter& p, QPointF tip, bool up, const QColor& c)
{
    const double d = up ? 1 : -1;
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() - 8, tip.y() + 8 * d);
    path.lineTo(tip.x() - 3.5, tip.y() + 8 * d);
    path.lineTo(tip.x() - 3.5, tip.y() + 17 * d);
    path.lineTo(tip.x() + 3.5, tip.y() + 17 * d);
    path.lineTo(tip.x() + 3.5, tip.y() + 8 * d);
    path.lineTo(tip.x() + 8, tip.y() + 8 * d);
    path.closeSubpath();
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(path);
}

// The lines begin at x = 18, just where the head of an arrow with its tip at x = 10 ends, so the
// two fit side by side.
void rows(QPainter& p)
{
    p.setPen(QPen(kInk, 1.5));
    for (int y : {6, 13, 20, 27}) p.drawLine(QPointF(18, y), QPointF(29, y));
}

void tray(QPainter& p)
{
    p.setPen(QPen(kInk, 2));
    // drawPath fills even an open path as if it were closed; without NoBrush the tray would take
    // the brush left by an earlier step.
    p.setBrush(Qt::NoBrush);
    QPainterPath t;
    t.moveTo(4, 20);
    t.lineTo(4, 28);
    t.lineTo(28, 28);
    t.lineTo(28, 20);
    p.drawPath(t);
}

void sheet(QPainter& p, QRectF r)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(kInk.lighter(180), 1));
    // Ruling starts 5 below the top edge, goes on in steps of 4 and stops short of the last 2
    // units: a sheet from y = 3 to 28 gets lines at 8, 12, 16, 20 and 24.
    for (double y = r.top() + 5; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// The place in the array is the file number: entry i is saved as 101 + i, so an entry moved or
// dropped renumbers those after it. A picture draws in a 32 x 32 space and sets its own pen and
// brush, directly or through a helper.
const std::function<void(QPainter&)> pictures[10] = {
    // 101 工作台: a desk with a screen
    [](QPainter& p) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(90, 150, 220));
        p.drawRoundedRect(QRectF(4, 4, 24, 16), 2, 2);
        p.setBrush(kInk);
        p.drawRect(QRectF(14, 20, 4, 5));
        p.drawRoundedRect(QRectF(8, 25, 16, 3), 1, 1);
    },
    // 102 上移一行
    [](QPainter& p) {
        rows(p);
        arrow(p, QPointF(10, 5), true, kGreen);
    },
    // 103 下移一行
    [](QPainter& p) {
        rows(p);
        arrow(p, QPointF(10, 27), false, kGreen);
    },
    // 104 审核: a stamp with a tick
    [](QPainter& p) {
        p.setPen(QPen(kRed, 2.5));
        // NoBrush leaves the ring hollow and also keeps the open tick path below from being
        // filled.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(10, 16);
        tick.lineTo(14.5, 21);
        tick.lineTo(23, 11);
        p.drawPath(tick);
    },
    // 105 数据录入: a sheet and a pencil
    [](QPainter& p) {
        sheet(p, QRectF(4, 3, 18, 25));
        p.save();
        // The pencil is drawn upright at the origin, then turned by 45 degrees and moved. Its
        // point (0, 20) lands near (9.9, 24.1), on the lower left of the sheet. The restore at the
        // end takes the transform off again.
        p.translate(24, 10);
        p.rotate(45);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(240, 180, 40));
        p.drawRect(QRectF(-2.5, 0, 5, 16));
        QPainterPath tip;
        tip.moveTo(-2.5, 16);
        tip.lineTo(2.5, 16);
        tip.lineTo(0, 20);
        tip.closeSubpath();
        p.setBrush(kInk);
        p.drawPath(tip);
        p.restore();
    },
    // 106 数据导入: into the tray
    [](QPainter& p) {
        tray(p);
        // The tip stops at y = 25, inside the tray and 3 above its floor at 28; the shaft starts
        // at y = 8, above the rim at 20.
        arrow(p, QPointF(16, 25), false, kBlue);
    },
    // 107 数据导出: out of the tray
    [](QPainter& p) {
        tray(p);
        arrow(p, QPointF(16, 3), true, kBlue);
    },
    // 108: an empty button face
    [](QPainter& p) {
        p.setPen(QPen(QColor(180, 180, 180), 1));
        p.setBrush(QColor(235, 235, 235));
        p.drawRoundedRect(QRectF(6, 6, 20, 20), 3, 3);
    },
    // 109 帮助
    [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QFont f;
        // A pixel size, not a point size, so the sign fits the 26-unit disc whatever the
        // resolution of the image.
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        // Text is drawn with the pen, which was switched off to give the disc no outline, so it
        // has to be set again here.
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
    },
    // 110 退出: a door and an arrow out
    [](QPainter& p) {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(170, 120, 70));
        p.drawRect(QRectF(5, 3, 14, 26));
        p.setBrush(kInk);
        p.drawEllipse(QRectF(15, 15, 2.5, 2.5));
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Drawn after the door so that the shaft, from x = 14, visibly starts inside it; the
        // door's right edge is at 19.
        p.drawLine(QPointF(14, 16), QPointF(28, 16));
        p.drawLine(QPointF(23, 11), QPointF(28, 16));
        p.drawLine(QPointF(23, 21), QPointF(28, 16));
    },
};

// A table whose band of rows at `band` (0 top, 1 middle, 2 bottom) is marked.
void table_with_band(QPainter& p, int band, const QColor& mark)
{
    const QRectF frame(4, 5, 24, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    // A band is a third of the frame's height: band 2 runs from y = 5 + 2 * 22 / 3, about 19.7, to
    // 27. It is filled before the frame and the grid lines, which would otherwise be partly
    // covered by it.
    p.drawRect(QRectF(frame.left(), frame.top() + band * 22.0 / 3, frame.width(), 22.0 / 3));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    p.setPen(QPen(kInk, 1));
    for (int i = 1; i < 3; ++i) p.drawLine(QPointF(4, 5 + i * 22.0 / 3), QPointF(28, 5 + i * 22.0 / 3));
    for (int x : {12, 20}) p.drawLine(QPointF(x, 5), QPointF(x, 27));
}

// 301 and 302 differ in colour alone, 303 in the band marked. The empty fourth entry keeps the set
// at the four pictures main asks for.
const std::function<void(QPainter&)> page_pictures[4] = {
    // 301 档案表头: the columns of a catalogue, a header band over them
    [](QPainter& p) { table_with_band(p, 0, QColor(240, 190, 60)); },
    // 302 检验表头: the header fields of a record
    [](QPainter& p) { table_with_band(p, 0, QColor(90, 150, 220)); },
    // 303 检验表尾: the footer fields of a record
    [](QPainter& p) { table_with_band(p, 2, QColor(90, 150, 220)); },
    // 304: an empty face that only holds the place of the mode options
    [](QPainter& p) {
        p.setPen(QPen(QColor(200, 200, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6, 6, 20, 20));
    },
};

// A document page with a folded corner.
void document(QPainter& p, const QColor& fold)
{
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(6, 29);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawPath(page);
    // The flap's long side lies on the page's slanted edge from (20, 3) to (26, 9). The brush
    // stays set to fold when this returns, and callers can draw on with it.
    p.setBrush(fold);
    QPainterPath corner;
    corner.moveTo(20, 3);
    corner.lineTo(20, 9);
    corner.lineTo(26, 9);
    corner.closeSubpath();
    p.drawPath(corner);
}

const std::function<void(QPainter&)> report_pictures[3] = {
    // 201 模板清单: a report template over a list of its drawings
    [](QPainter& p) {
        document(p, kBlue);
        p.setPen(QPen(kBlue, 2.5));
        p.drawLine(QPointF(9, 8), QPointF(17, 8));
        p.setPen(QPen(kInk, 1.5));
        for (int y : {14, 19, 24}) {
            // The dots are filled with the blue that document left as its brush; only the pen was
            // changed since.
            p.drawEllipse(QPointF(10.5, y), 1.2, 1.2);
            p.drawLine(QPointF(13, y), QPointF(23, y));
        }
    },
    // 202 模板设置: a template's table with one cell mapped
    [](QPainter& p) {
        document(p, kGreen);
        const QRectF grid(9, 12, 14, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 200, 130));
        // The middle cell of the 3 x 3 grid, each cell 14 / 3 wide, so it starts at about (13.7,
        // 16.7). It is coloured first and the grid lines go over its edges.
        p.drawRect(QRectF(grid.left() + 14.0 / 3, grid.top() + 14.0 / 3, 14.0 / 3, 14.0 / 3));
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(grid);
        for (int i = 1; i < 3; ++i) {
            p.drawLine(QPointF(grid.left() + i * 14.0 / 3, grid.top()),
                       QPointF(grid.left() + i * 14.0 / 3, grid.bottom()));
            p.drawLine(QPointF(grid.left(), grid.top() + i * 14.0 / 3),
                       QPointF(grid.right(), grid.top() + i * 14.0 / 3));
        }
    },
    // 203 空格定位: a blank table cell under a locating cross-hair
    [](QPainter& p) {
        const QRectF grid(3, 5, 20, 20);
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(grid);
        p.drawLine(QPointF(13, 5), QPointF(13, 25));
        p.drawLine(QPointF(3, 15), QPointF(23, 15));
        p.setPen(QPen(kRed, 2.2));
        p.setBrush(Qt::NoBrush);
        // The ring, from 13.5 to 26.5 across, lies over the lower right cell (x 13 to 23, y 15 to
        // 25). The four hairs cross the ring but stop 5 short of its centre, which leaves the cell
        // visible.
        p.drawEllipse(QPointF(20, 20), 6.5, 6.5);
        p.drawLine(QPointF(20, 11), QPointF(20, 15));
        p.drawLine(QPointF(20, 25), QPointF(20, 29));
        p.drawLine(QPointF(11, 20), QPointF(15, 20));
        p.drawLine(QPointF(25, 20), QPointF(29, 20));
    },
};

const std::function<void(QPainter&)> archive_pictures[2] = {
    // 401 档案目录: a folder holding drawing sheets
    [](QPainter& p) {
        // The sheet comes first: the folder's front, from y = 15 down, then hides its lower part
        // and the sheet seems to stick out.
        sheet(p, QRectF(9, 3, 16, 18));
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(240, 190, 60));
        QPainterPath folder;
        folder.moveTo(3, 12);
        folder.lineTo(11, 12);
        folder.lineTo(13, 15);
        folder.lineTo(29, 15);
        folder.lineTo(29, 28);
        folder.lineTo(3, 28);
        folder.closeSubpath();
        p.drawPath(folder);
    },
    // 402 检验项目: a checklist, ticks against its items
    [](QPainter& p) {
        sheet(p, QRectF(5, 3, 22, 26));
        p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The brush is still the paper colour set by sheet, so the notch of a tick is filled with
        // it and hides the ruling there.
        for (int y : {9, 16, 23}) {
            QPainterPath tick;
            tick.moveTo(8, y);
            tick.lineTo(10, y + 2.5);
            tick.lineTo(14, y - 2.5);
            p.drawPath(tick);
        }
        p.setPen(QPen(kInk, 2));
        for (int y : {9, 16, 23}) p.drawLine(QPointF(16, y), QPointF(24, y));
    },
};

// A closed envelope.
void envelope(QPainter& p, QRectF r, const QColor& paper)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(paper);
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    // The flap's point hangs at 60 percent of the height: for a top of 8 and a height of 16 it is
    // at y = 17.6. The path stays open, and the brush is switched off so that no triangle is
    // filled.
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.6);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// A person: head and shoulders.
void person(QPainter& p, QPointF at, const QColor& c)
{
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c);
    p.drawEllipse(at, 3.5, 3.5);
    QPainterPath body;
    body.moveTo(at.x() - 7, at.y() + 12);
    // With both control points at y + 4 the curve peaks at y + 6, which leaves a gap below the
    // head, whose lower edge is at y + 3.5.
    body.cubicTo(at.x() - 7, at.y() + 4, at.x() + 7, at.y() + 4, at.x() + 7, at.y() + 12);
    body.closeSubpath();
    p.drawPath(body);
}

const std::function<void(QPainter&)> mail_pictures[6] = {
    // 601 超差数据: an envelope marked with a warning
    [](QPainter& p) {
        // The envelope goes first, as the warning triangle overlaps its lower right corner.
        envelope(p, QRectF(3, 8, 22, 16), kPaper);
        p.setPen(QPen(kRed.darker(130), 1));
        p.setBrush(kRed);
        QPainterPath warn;
        warn.moveTo(24, 14);
        warn.lineTo(30, 27);
        warn.lineTo(18, 27);
        warn.closeSubpath();
        p.drawPath(warn);
        p.setPen(QPen(Qt::white, 1.8));
        p.drawLine(QPointF(24, 18), QPointF(24, 23));
        p.drawPoint(QPointF(24, 25.5));
    },
    // 602 群发数据: a stack of envelopes
    [](QPainter& p) {
        // Painted from back to front, each 3 further left and 5 lower, so the upper and right
        // edges of the ones behind stay visible.
        envelope(p, QRectF(9, 4, 20, 14), QColor(220, 232, 250));
        envelope(p, QRectF(6, 9, 20, 14), QColor(235, 242, 252));
        envelope(p, QRectF(3, 14, 20, 14), kPaper);
    },
    // 603 人员管理: two recipients
    [](QPainter& p) {
        // The person behind is painted first, in a paler blue, and the nearer one overlaps it.
        person(p, QPointF(20, 10), QColor(120, 160, 220));
        person(p, QPointF(11, 15), kBlue);
    },
    // 604: an empty face that only holds the place of the separator
    [](QPainter& p) {
        p.setPen(QPen(QColor(200, 200, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6, 6, 20, 20));
    },
    // 605 发送邮件: an envelope flying off
    [](QPainter& p) {
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        for (int y : {12, 17, 22}) p.drawLine(QPointF(2, y), QPointF(8, y));
        envelope(p, QRectF(10, 9, 19, 14), kPaper);
    },
    // 606 设置: a gear
    [](QPainter& p) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(150, 160, 175));
        QPainterPath gear;
        const QPointF c(16, 16);
        for (int i = 0; i < 8; ++i) {
            QPainterPath tooth;
            tooth.addRect(QRectF(-2.5, -13, 5, 6));
            // A transform built this way turns the tooth about the origin first and moves it to
            // the centre afterwards. Eight steps of 45 degrees close the circle, and a tooth's
            // inner end, 7 from the centre, reaches into the disc of radius 9.
            gear.addPath(QTransform().translate(c.x(), c.y()).rotate(45.0 * i).map(tooth));
        }
        gear.addEllipse(c, 9, 9);
        // Merges teeth and disc into one outline. Unmerged, the path's odd-even filling would
        // leave the overlaps empty and the inner edges would be stroked.
        p.drawPath(gear.simplified());
        p.setBrush(kPaper);
        p.drawEllipse(c, 3.5, 3.5);
    },
};

bool save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed;
    // offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, because Qt takes the options it knows itself
    // out of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_toolbar_pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // count must not exceed the length of the array passed as set, which is not checked. With
    // first = 201, entry 2 is written as 203.png. A new painter for each image means no pen, brush
    // or transform carries over.
    const auto paint_all = [&](const std::function<void(QPainter&)>* set, int count, int first) {
        for (int i = 0; i < count; ++i) {
            QImage image(32, 32, QImage::Format_ARGB32);
            // A new QImage has undefined pixels, so it is cleared before painting.
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            set[i](p);
            // The painter has to let go of the image before it is written.
            p.end();
            // save stands before ok so that it still runs after an earlier failure; one file that
            // cannot be written does not stop the rest, but the exit code becomes 1.
            ok = save(image, QStringLiteral("%1/%2.png").arg(folder).arg(first + i)) && ok;
        }
    };
    paint_all(pictures, 10, 101);
    paint_all(report_pictures, 3, 201);
    paint_all(page_pictures, 4, 301);
    paint_all(archive_pictures, 2, 401);
    paint_all(mail_pictures, 6, 601);
    // The program icon: a gauge over a record sheet.
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is drawn in the same 32 x 32 units and doubled to 64 pixels, pen widths included:
    // the pen of 3 below paints 6 pixels wide.
    p.scale(2, 2);
    sheet(p, QRectF(4, 3, 20, 26));
    p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14, 14, 14, 14));
    // The handle starts on the ring: (26, 26) is about 7.07 from the centre (21, 21), and the
    // radius is 7.
    p.drawLine(QPointF(26, 26), QPointF(30, 30));
    p.end();
    ok = save(icon, folder + QStringLiteral("/quenvor.png")) && ok;
    return ok ? 0 : 1;
}
