/*
 * Looks up the newest program version on a web page and offers its download. check_update leads
 * the way: it probes the host, fetches the page with http_get, takes the title's text after a
 * prefix of fixed length as the version and compares it with the running one. An accepted download
 * is not fetched here; its address goes to the open callback. Fetches and waits block the calling
 * thread, so run_events is called between the steps.
 */
#include "mainwindow/update_check.h"

#include "data/file_helpers.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include <curl/curl.h>

namespace update_check {

namespace {

constexpr qsizetype kMaxBody = 1 << 20;

// The write callback of libcurl: a return value other than n makes the transfer fail, so a body
// that would pass 1048576 bytes ends in an error and http_get drops what had arrived. A body of
// exactly that size is still taken.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<QByteArray*>(user);
    const size_t n = size * count;
    if (body->size() + qsizetype(n) > kMaxBody) return 0;  // ends the transfer
    body->append(data, qsizetype(n));
    return n;
}

bool web_scheme(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    return (s == QLatin1String("http") || s == QLatin1String("https")) && !url.host().isEmpty();
}

void wait_ms(int ms)
{
    QThread::msleep(ulong(ms));
}

}  // namespace

Endpoints endpoints()
{
    return {settings_store::cell(settings_store::cells::kProbeHost).trimmed(), settings_store::cell(settings_store::cells::kUpdatePage).trimmed(),
            settings_store::cell(settings_store::cells::kDownloadLocation).trimmed(), settings_store::cell(settings_store::cells::kOnlineHelp).trimmed()};
}

Fetch http_get(const QString& url, int timeout_s)
{
    Fetch out;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !web_scheme(parsed)) {
        out.error = QStringLiteral("not an http or https address");
        return out;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = QStringLiteral("no HTTP client");
        return out;
    }
    const QByteArray address = parsed.toEncoded();
    // Zeroed so that an empty buffer shows that libcurl left no message, in which case the general
    // text for rc is used. It must stay valid until the handle is cleaned up.
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeout_s));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quenvor update check");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    const CURLcode rc = curl_easy_perform(curl);
    // Must come before the cleanup frees the handle. The status is stored for a broken transfer
    // too, so a 200 alone does not mean success; ok does.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        out.error = QString::fromUtf8(message[0] ? message : curl_easy_strerror(rc));
        out.body.clear();
        return out;
    }
    // For libcurl a 404 is a completed transfer, so the status decides here; the body is kept
    // beside the error.
    out.ok = out.status >= 200 && out.status < 300;
    if (!out.ok) out.error = QStringLiteral("HTTP status %1").arg(out.status);
    return out;
}

std::optional<QString> page_title(const QString& html)
{
    const qsizetype open = html.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
    if (open < 0) return std::nullopt;
    // Skips the seven characters of the opening tag. An empty title gives an empty string, not
    // nullopt.
    const qsizetype start = open + 7;
    const qsizetype close = html.indexOf(QLatin1String("</title>"), start, Qt::CaseInsensitive);
    if (close < 0) return std::nullopt;
    return html.mid(start, close - start);
}

QString newest_version_text(const QString& title)
{
    // A title of 11 characters or fewer gives an empty text, which version_value turns into 0.
    return title.mid(11);
}

double version_value(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    const qsizetype start = i;
    // Only one point is taken: "3.10.2" stops at the second and gives 3.1, while "v3" has no
    // leading digit and gives 0.
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (!digits) return 0;
    return text.mid(start, i - start).toDouble();
}

QString download_address(const QString& location, double version)
{
    // No separator is added, so location has to end with its own slash; version 3.1 gives
    // KX_ZID_3.10.rar.
    return location + QStringLiteral("KX_ZID_") + QString::number(version, 'f', 2) + QStringLiteral(".rar");
}

std::optional<QUrl> openable_url(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QUrl url(t, QUrl::StrictMode);
    if (url.isValid() && web_scheme(url)) return url;
    // Takes a file URL as well as a plain path. The path must be absolute, and isDir turns down
    // ordinary files and missing folders alike.
    const QFileInfo folder(url.isLocalFile() ? url.toLocalFile() : t);
    if (folder.isAbsolute() && folder.isDir()) return QUrl::fromLocalFile(folder.absoluteFilePath());
    return std::nullopt;
}

Result check_update(const Endpoints& where, const Progress& progress, const std::function<void(const QUrl&)>& open,
                    start_check::Version program_version)
{
    if (!fun_ml::host_reachable(where.probe_host)) {
        dialogs::notice(QStringLiteral("网络繁忙，请稍后再试"), dialogs::Question, 2000);
        return Result::Unreachable;
    }
    progress.set_status(QStringLiteral("升级程序运行中，请稍候......"));
    progress.set_percent(20);
    auto busy = [&] {
        dialogs::notice(QStringLiteral("网络繁忙，请稍后再试"), dialogs::Information, 3000);
        progress.set_status(QString());
        return Result::Busy;
    };

    // A failing fetch is tried again until five errors have occurred.
    int errors = 0;
    Fetch page;
    for (;;) {
        page = http_get(where.update_page);
        if (page.ok) break;
        // The fifth error ends the check. With up to 20 seconds for each fetch, the failing tries
        // can take about 100 seconds in all.
        if (++errors == 5) return busy();
        progress.run_events();
    }
    progress.run_events();
    wait_ms(50);
    progress.set_percent(40);
    progress.run_events();

    QStringDecoder decoder = QStringDecoder::decoderForHtml(page.body);
    const QString html = decoder.isValid() ? decoder.decode(page.body) : QString::fromUtf8(page.body);
    // Reading the same page again cannot find a title that is not there: a page
    // without one uses up the remaining tries at once.
    const std::optional<QString> title = page_title(html);
    if (!title) return busy();
    const QString newest_text = newest_version_text(*title);
    const double newest = version_value(newest_text);
    wait_ms(50);
    progress.set_percent(60);
    progress.run_events();

    // Compared from the text, not from newest: as a plain number 3.10 is 3.1 and would fall below
    // 3.9. newest serves only the name of the download.
    if (start_check::version_value(newest_text) > program_version) {
        wait_ms(50);
        progress.set_percent(100);
        progress.run_events();
        progress.hide_bar();
        progress.set_status(QString());
        if (!dialogs::ask_ok_cancel(QStringLiteral("有更新程序，需要升级吗?\r\r"), dialogs::program_caption(),
                                    dialogs::None))
            return Result::Declined;
        if (open) {
            // Accepted reports the user's answer: it is returned even when the address is not
            // openable and open is not called.
            if (const auto url = openable_url(download_address(where.download_location, newest))) open(*url);
        }
        return Result::Accepted;
    }
    progress.set_percent(100);
    dialogs::notice(QStringLiteral("已经是最新版本了"), dialogs::Information, 1500);
    progress.hide_bar();
    progress.set_status(QString());
    return Result::UpToDate;
}

}  // namespace update_check
