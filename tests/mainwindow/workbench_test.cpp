/*
 * Pins the size limits of the picture box, then checks through the stored settings which picture
 * names background_file resolves and which give an empty path.
 */
#include "mainwindow/workbench.h"
#include "data/settings_store.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(Workbench, PictureBoxFollowsTheWindowWithItsLimits)
{
    // At 2880 the width is held at 3000, while 2881 is taken as it is, so the result drops by 119
    // at the boundary.
    EXPECT_EQ(workbench::picture_box(2880, 9000).width, 3000);
    EXPECT_EQ(workbench::picture_box(2881, 9000).width, 2881);
    // The height switches just above 6080: there it is 5100, and one unit more gives 5501, which
    // is 580 less than the window.
    EXPECT_EQ(workbench::picture_box(12000, 6080).height, 5100);
    EXPECT_EQ(workbench::picture_box(12000, 6081).height, 5501);
    EXPECT_TRUE(workbench::picture_box(100, 100).paint);
}

TEST(Workbench, BackgroundIsAPictureFileOfThePictureFolder)
{
    ProgramFolder home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("picture")));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(home.file(QStringLiteral("picture/bg.png"))));
    // This file exists, so ../outside.png is turned down for its place and not for being missing.
    ASSERT_TRUE(image.save(home.file(QStringLiteral("outside.png"))));

    auto background = [&](const QString& cell) {
        EXPECT_TRUE(settings_store::system_set_save(settings_store::cells::kBackgroundPicture, cell));
        return workbench::background_file(settings_store::grid());
    };
    EXPECT_EQ(background(QStringLiteral("bg.png")),
              QFileInfo(home.file(QStringLiteral("picture/bg.png"))).canonicalFilePath());
    EXPECT_TRUE(background(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(background(QString()).isEmpty());
    EXPECT_TRUE(background(QStringLiteral("missing.png")).isEmpty());
    EXPECT_TRUE(background(QStringLiteral("../outside.png")).isEmpty());
    EXPECT_TRUE(workbench::background_file(db::RowSet()).isEmpty());
}

}  // namespace
