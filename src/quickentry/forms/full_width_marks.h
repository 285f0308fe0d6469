// Drawing numbers take the full-width hyphen-minus "－" and full stop "．" for
// "-" and ".", however the text arrives: typed, pasted or composed by an input
// method. A box that holds a drawing number only now and then says when.
#pragma once

#include <QValidator>

#include <functional>

class FullWidthMarks : public QValidator {
public:
    explicit FullWidthMarks(QObject* parent, std::function<bool()> active = {})
        : QValidator(parent), active_(std::move(active))
    {
    }
    State validate(QString& input, int&) const override
    {
        if (active_ && !active_()) return Acceptable;
        input.replace(QLatin1Char('-'), QChar(0xFF0D));
        input.replace(QLatin1Char('.'), QChar(0xFF0E));
        return Acceptable;
    }

private:
    std::function<bool()> active_;
};
