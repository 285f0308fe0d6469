// The desktop's spreadsheet program as the export tests give it: installed
// for the commands while it lives; it notes what it was asked to open.
#pragma once

#include "exchange/spreadsheet_environment.h"

#include <QStringList>

class FakeSpreadsheet : public SpreadsheetEnvironment {
public:
    FakeSpreadsheet() { spreadsheet_environment::install(this); }
    ~FakeSpreadsheet() override { spreadsheet_environment::install(nullptr); }

    bool available = true;
    bool wps = false;
    bool sixty_four = false;
    bool opens = true;  // whether a file asked for is opened
    QStringList opened, shown_as_text;

    bool program_available() override { return available; }
    QString version() override { return available ? QStringLiteral("7.4") : QString(); }
    bool is_64bit() override { return sixty_four; }
    bool wps_installed() override { return wps; }
    bool open(const QString& path) override
    {
        opened << path;
        return opens;
    }
    bool open_text(const QString& path) override
    {
        shown_as_text << path;
        return opens;
    }
};
