/*
 * Asks the desktop file manager, over the D-Bus session bus, to show a file or a folder, and runs
 * a caller-supplied fallback when that cannot happen. showItem and showFolder share one helper
 * that builds the method call, sends it without blocking and watches for the reply. revealLog
 * picks the logger's current log file and falls back to the logger's own reveal. The fallback runs
 * either at once, when there is no session bus, or later from the reply handler, when the reply is
 * an error; it never runs on both paths.
 */
#include "QuilKit/UI/QuilFileManagerReveal.h"

#include "QuilKit/Foundation/QuilAppLogger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace quil {

namespace {

// The call goes to the service, object path and interface named by QuilFileManagerReveal's
// constants, with two arguments: a one-element list holding the item's URI, and an empty string.
// The call is asynchronous, so this returns before the file manager answers.
void callFileManager(const char* method, const std::filesystem::path& path, std::function<void()> fallback,
                     int timeoutMilliseconds) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus there is nothing to call, so the fallback runs synchronously, before
    // this function returns.
    if (!bus.isConnected()) {
        if (fallback) fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(QuilFileManagerReveal::kService),
                                                       QString::fromLatin1(QuilFileManagerReveal::kPath),
                                                       QString::fromLatin1(QuilFileManagerReveal::kInterface),
                                                       QString::fromLatin1(method));
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    // The watcher has no parent; the finished handler below is what deletes it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* w) {
                         // isError is read before deleteLater, which only schedules deletion, so w
                         // stays usable for the rest of the handler.
                         const bool failed = w->isError();
                         w->deleteLater();
                         if (failed && fallback) fallback();
                     });
}

}  // namespace

void QuilFileManagerReveal::showItem(const std::filesystem::path& file, std::function<void()> fallback,
                                     int timeoutMilliseconds) {
    callFileManager("ShowItems", file, std::move(fallback), timeoutMilliseconds);
}

void QuilFileManagerReveal::showFolder(const std::filesystem::path& folder, std::function<void()> fallback,
                                       int timeoutMilliseconds) {
    callFileManager("ShowFolders", folder, std::move(fallback), timeoutMilliseconds);
}

void QuilFileManagerReveal::revealLog(QuilAppLogger& logger) {
    std::error_code error;
    const auto file = logger.currentLogFileURL();
    // The error_code overload reports a failed check through error instead of throwing. A log file
    // that is missing or not a regular file skips D-Bus and uses the logger's own reveal directly.
    if (!std::filesystem::is_regular_file(file, error)) {
        logger.revealInFinder();
        return;
    }
    showItem(file, [&logger] { logger.revealInFinder(); });
}

}  // namespace quil
