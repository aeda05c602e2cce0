// Renders typical room messages the way a chat window does (escape with links,
// faces, a picture, header, incoming preparation, sanitizer) and prints
// messages/s against baselines measured in the same run.
#include "ChatFragments.h"
#include "ChatText.h"
#include "THtmlSanitizer.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gumbo.h>

#include <cstdio>
#include <functional>

using namespace Chat;

namespace {
constexpr int Messages = 100000;

struct TSample
{
    QString Text;
    QString ImgData;
};

QString Md5Of(int i)
{
    return QStringLiteral("%1").arg(quint64(i) * 2654435761u, 32, 16, QLatin1Char('0'));
}

QList<TSample> Samples()
{
    QList<TSample> samples;
    samples.reserve(Messages);
    for (int i = 0; i < Messages; ++i) {
        const QString md5 = Md5Of(i);
        samples.append(
            {QStringLiteral("今天大盘 %1 点, 看 http://news.kv.test/a?id=%1 & <重点> [face:05.gif] 注意仓位 "
                            "[face:12.gif]\r\n%2")
                 .arg(i)
                 .arg(ImageTag(md5)),
             QStringLiteral(R"({"imagelist":[{"filename":")") + md5 + QStringLiteral(R"(.jpg"}]})")});
    }
    return samples;
}

double Rate(const char* label, const std::function<qsizetype(int)>& render)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype bytes = 0;
    for (int i = 0; i < Messages; ++i)
        bytes += render(i);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double rate = Messages / seconds;
    std::printf("%-34s %9.0f messages/s  %7.2f us/message  (%lld chars)\n", label, rate,
                1e6 * seconds / Messages, static_cast<long long>(bytes));
    return rate;
}
} // namespace

int main()
{
    const QList<TSample> samples = Samples();
    const TChatSite site{QStringLiteral("http://web.kv.test"), QStringLiteral("http://img.kv.test/up/"),
                         QStringLiteral("/opt/kestrovan/images/face/"),
                         QStringLiteral("/opt/kestrovan/images/WaitImg.gif")};
    const QString font = QStringLiteral(R"({"name":"宋体","size":12,"color":255,"bold":true})");
    const QString name = QStringLiteral("王老师");
    const QString date = QStringLiteral("2012-05-01 10:00:00");
    const THtmlSanitizer sanitizer(site.FacePath, site.WaitImgFile);

    // What a sender's client puts on the wire: the escaped text with its tags.
    QStringList received;
    received.reserve(Messages);
    for (int i = 0; i < Messages; ++i)
        received.append(EscapeChatText(samples[i].Text, true));
    const auto compose = [&](int i) {
        const TIncomingContent content = PrepareIncomingContent(received[i], samples[i].ImgData, site);
        return MessageHtml(2, name, date, content.Display, font, site.WebHost);
    };
    // A received message as a room shows it: the other user's content passes the
    // sanitizer, then our own templates wrap it.
    const auto receive = [&](int i) {
        const TIncomingContent content =
            PrepareIncomingContent(sanitizer.Sanitize(received[i]), samples[i].ImgData, site);
        return MessageHtml(2, name, date, content.Display, font, site.WebHost);
    };
    QStringList fragments;
    fragments.reserve(Messages);
    for (int i = 0; i < Messages; ++i)
        fragments.append(compose(i));

    std::printf("%d messages, typical fragment %lld chars\n", Messages,
                static_cast<long long>(fragments[0].size()));
    const double escaped =
        Rate("baseline: toHtmlEscaped only", [&](int i) { return samples[i].Text.toHtmlEscaped().size(); });
    const double composed = Rate("composition without sanitizer", [&](int i) { return compose(i).size(); });
    const double full = Rate("received message, content sanitized", [&](int i) { return receive(i).size(); });
    Rate("whole fragment sanitized", [&](int i) { return sanitizer.Sanitize(compose(i)).size(); });
    // A plain line (no markup at all) takes the sanitizer's short way.
    const QString plain = EscapeChatText(QStringLiteral("今天大盘震荡，注意仓位 [face:05.gif]"), true);
    Rate("plain line sanitized", [&](int) { return sanitizer.Sanitize(plain).size(); });
    const double alone =
        Rate("sanitizer alone", [&](int i) { return sanitizer.Sanitize(fragments[i]).size(); });
    // The floor under the sanitizer: the HTML5 parser by itself, without rebuilding anything.
    Rate("HTML5 parse alone (gumbo)", [&](int i) {
        const QByteArray source = fragments[i].toUtf8();
        GumboOptions options = kGumboDefaultOptions;
        options.fragment_context = GUMBO_TAG_DIV;
        options.max_errors = 0;
        GumboOutput* output = gumbo_parse_with_options(&options, source.constData(), size_t(source.size()));
        gumbo_destroy_output(&options, output);
        return source.size();
    });

    std::printf("full / without sanitizer: %.2f   full / toHtmlEscaped: %.3f   sanitizer share of a message: "
                "%.0f%%\n",
                full / composed, full / escaped, 100.0 * (1.0 / alone) / (1.0 / full));
    std::printf("goal: at least 50000 messages/s fully rendered: %s\n", full >= 50000 ? "met" : "NOT met");
    return 0;
}
