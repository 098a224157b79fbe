/*
 * Asks the desktop file manager over D-Bus to select a file or open a folder, and runs a caller's
 * fallback when it cannot. Each public call turns its path into a file URI, sends one asynchronous
 * method call and returns at once. The fallback runs later from the reply handler, or at once when
 * there is no session bus. revealFolder and revealLog build on showFolder and showItem, each with
 * its own fallback.
 */
#include "QuilKit/UI/Desktop/QuilFileManagerReveal.h"

#include "QuilKit/Foundation/QuilAppLogger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace quil {

namespace {

QString fileURI(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
}

void askFileManager(const QString& method, const QString& uri, std::function<void()> fallback, int timeoutMilliseconds) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the fallback runs synchronously, before this function returns.
    if (!bus.isConnected()) {
        if (fallback) fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(QuilFileManagerReveal::kService),
                                                       QString::fromLatin1(QuilFileManagerReveal::kPath),
                                                       QString::fromLatin1(QuilFileManagerReveal::kInterface), method);
    // The list of URIs and an empty startup id.
    call << QStringList{uri} << QString();
    // The watcher is its own connection context and deletes itself after the reply, error or
    // timeout, so the lambda never outlives it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* w) {
                         const bool failed = w->isError();
                         w->deleteLater();
                         if (failed && fallback) fallback();
                     });
}

}  // namespace

void QuilFileManagerReveal::showItem(const std::filesystem::path& file, std::function<void()> fallback,
                                     int timeoutMilliseconds) {
    askFileManager(QStringLiteral("ShowItems"), fileURI(file), std::move(fallback), timeoutMilliseconds);
}

bool QuilFileManagerReveal::showFolder(const std::filesystem::path& folder, std::function<void()> fallback,
                                       int timeoutMilliseconds) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into a failed check instead of an
    // exception.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;
    askFileManager(QStringLiteral("ShowFolders"), fileURI(folder), std::move(fallback), timeoutMilliseconds);
    return true;
}

bool QuilFileManagerReveal::revealFolder(const std::filesystem::path& folder) {
    return showFolder(folder, [folder] {
        // Checked again: the folder may have been replaced while the file manager was asked.
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    });
}

void QuilFileManagerReveal::revealLog(QuilAppLogger& logger) {
    std::error_code error;
    const auto file = logger.currentLogFileURL();
    if (!std::filesystem::is_regular_file(file, error)) {
        logger.revealInFinder();
        return;
    }
    // The logger is captured by reference, so it must still exist when the reply or timeout
    // arrives.
    showItem(file, [&logger] { logger.revealInFinder(); });
}

}  // namespace quil
