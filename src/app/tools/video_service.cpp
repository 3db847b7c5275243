#include "app/tools/video_service.h"

#include <QRegularExpression>

const char *const VideoServiceEmbedAddress = "https://www.youtube.com/embed/";

namespace {

// An address of a clip: the player forms (/embed/ID, /v/ID), the watch form (watch?v=ID) and the
// short form (youtu.be/ID). Captures the ID and what follows it.
const QRegularExpression &clipAddress()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^(?:https?:)?//(?:[\w-]+\.)*(?:youtube(?:-nocookie)?\.com/(?:embed|v)/|youtube\.com/watch\?(?:.*&)?v=|youtu\.be/)([\w-]+)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The parameters with a leading "?" (none when empty).
QString asQuery(QString params)
{
    params = params.trimmed();
    while (params.startsWith(QLatin1Char('?')) || params.startsWith(QLatin1Char('&')))
        params.remove(0, 1);
    return params.isEmpty() ? QString() : QLatin1Char('?') + params;
}

} // namespace

QString VideoServiceAddress(const QString &id, const QString &params)
{
    QString clip = id.trimmed();
    const QRegularExpressionMatch match = clipAddress().match(clip);
    if (match.hasMatch())
        clip = match.captured(1);
    return QString::fromLatin1(VideoServiceEmbedAddress) + clip + asQuery(params);
}

void SplitVideoServiceAddress(const QString &address, QString &id, QString &params)
{
    const QRegularExpressionMatch match = clipAddress().match(address.trimmed());
    if (!match.hasMatch()) {
        id = address;
        params.clear();
        return;
    }
    id = match.captured(1);
    QString rest = match.captured(2);
    // The older player form ends in a version switch that only that player read.
    for (const QLatin1StringView suffix : {QLatin1StringView("?version=3"), QLatin1StringView("&version=3")})
        if (rest.endsWith(suffix))
            rest.chop(suffix.size());
    params = asQuery(rest);
}
