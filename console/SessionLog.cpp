// SPDX-License-Identifier: MIT
#include "console/SessionLog.h"

#include <QFileInfo>

namespace {

#ifdef Q_OS_WIN
// Writes tagged, time-stamped lines to a file. Shown holds text back until its line feed comes,
// while Sent writes out all it was given; both end in WriteLine. A failed write closes the file
// there, so later calls find Active() false and give true without writing.
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

} // namespace

TSessionLog::TSessionLog(TClock clock) : clock_(std::move(clock)) {}

TSessionLog::~TSessionLog()
{
    Stop();
}

bool TSessionLog::Start(const QString &path)
{
    // An earlier session ends first: a QFile's name must not change while it is open.
    Stop();
    error_.clear();
    shownOpen_.clear();
    sent_.clear();
    sentDecoder_ = TLogDecoder();
    file_.setFileName(path);
    // Unbuffered: each line is one write straight to the system, nothing is held back here.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error_ = QStringLiteral("The session log %1 cannot be opened: %2.")
                     .arg(QFileInfo(path).absoluteFilePath(), file_.errorString());
        return false;
    }
    return WriteLine(u"----", u"session log started");
}

bool TSessionLog::Stop()
{
    if (!Active())
        return true;
    // When the held line cannot be written, the closing note is not tried, as WriteLine has
    // already closed the file.
    const bool ok = Cleared() && WriteLine(u"----", u"session log stopped");
    file_.close();
    return ok;
}

bool TSessionLog::Shown(QStringView text)
{
    if (!Active())
        return true;
    // With "2>he" held, "llo\nok" writes "2>hello" and leaves "ok" held.
    for (qsizetype end; (end = text.indexOf(u'\n')) >= 0; text = text.sliced(end + 1)) {
        shownOpen_ += text.first(end);
        const bool ok = WriteLine(u"log ", shownOpen_);
        shownOpen_.clear();
        if (!ok)
            return false;
    }
    shownOpen_ += text;
    return true;
}

bool TSessionLog::Cleared()
{
    if (!Active() || shownOpen_.isEmpty())
        return true;
    const bool ok = WriteLine(u"log ", shownOpen_);
    shownOpen_.clear();
    return ok;
}

bool TSessionLog::Sent(std::string_view bytes)
{
    if (!Active())
        return true;
    // The decoder outlives the call, so a CR ending one call and an LF beginning the next still
    // end one line.
    sentDecoder_.Append(bytes, sent_);
    QStringView text(sent_);
    bool ok = true;
    for (qsizetype end; ok && (end = text.indexOf(u'\n')) >= 0; text = text.sliced(end + 1))
        ok = WriteLine(u"sent", text.first(end));
    // Nothing sent waits for a line end that may never come (Ctrl-Z goes out alone).
    if (ok && !text.isEmpty())
        ok = WriteLine(u"sent", text);
    sent_.clear();
    return ok;
}

bool TSessionLog::Timed(QStringView text)
{
    return !Active() || WriteLine(u"time", text);
}

bool TSessionLog::WriteLine(QStringView tag, QStringView text)
{
    QString line = clock_().toString(u"yyyy-MM-dd HH:mm:ss.zzz");
    line.reserve(line.size() + tag.size() + text.size() + 2);
    line.append(u' ').append(tag).append(u' ').append(text);
    const QByteArray bytes = line.toUtf8() + kLineEnd;
    // A short write counts as a failure too.
    if (file_.write(bytes) == bytes.size())
        return true;
    // The message is built before the close, because closing a QFile resets its error string.
    error_ = QStringLiteral("The session log %1 cannot be written: %2. Logging has stopped.")
                 .arg(QFileInfo(file_).absoluteFilePath(), file_.errorString());
    file_.close();
    shownOpen_.clear();
    return false;
}
