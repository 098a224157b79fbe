#include "TrayStatusNotifierHost.h"

#include "QuilKit/UI/x11/X11TestSupport.h"

#include "../../ViewModel/ViewModelEnvironment.h"
#include "../TrayFixtures.h"

#include "Hivelo/Shell/Tray/MenuBarRAMController.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace traytest {

namespace {

// A watcher that says a host is there and records the items that register with it. It answers on
// a thread and a connection of its own: Qt asks it with blocking calls from the GUI thread.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    // Always reports a host, so Qt sees one as present when it decides whether to publish.
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const {
        // The slot below runs on the watcher's thread while the GUI thread polls this list, so
        // both take the mutex.
        std::lock_guard lock(mutex_);
        return items_;
    }

public Q_SLOTS:
    // Each registration is appended, repeats included. The caller uses only the first name.
    void RegisterStatusNotifierItem(const QString& service) {
        std::lock_guard lock(mutex_);
        items_.append(service);
    }
    // Accepted and ignored: the property above already reports a host.
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable std::mutex mutex_;
    QStringList items_;
};

// One image of an "a(iiay)" icon list: width, height, ARGB32 pixels in network byte order.
QList<QImage> readImages(const QDBusArgument& argument) {
    QList<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // Entries that do not match their stated size are skipped. For example, 22 × 22 needs
        // exactly 22 * 22 * 4 = 1936 bytes.
        if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4) continue;
        QImage image(width, height, QImage::Format_ARGB32);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        for (int y = 0; y < height; ++y) {
            // Each pixel arrives as alpha, red, green, blue, so p[0] is the alpha byte.
            for (int x = 0; x < width; ++x, p += 4) image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        }
        images.append(image);
    }
    argument.endArray();
    return images;
}

}  // namespace

int publishOnStatusNotifierHost(const QString& folder) {
    // 2 means the bus setup failed, 3 that the item never registered, 4 that IconPixmap could not
    // be read.
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 2;
    }
    QThread watcherThread;
    auto* watcher = new StatusNotifierWatcher;
    watcher->moveToThread(&watcherThread);
    // The watcher lives on watcherThread, so it is deleted there once the thread's loop ends.
    QObject::connect(&watcherThread, &QThread::finished, watcher, &QObject::deleteLater);
    watcherThread.start();
    // Declared after watcherThread, so it is destroyed first: the named connections are dropped
    // and the thread is stopped and joined before the QThread object goes away.
    struct Stop {
        QThread& thread;
        ~Stop() {
            QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
            QDBusConnection::disconnectFromBus(QStringLiteral("tray-watcher"));
            thread.quit();
            thread.wait();
        }
    } stop{watcherThread};
    QDBusConnection watcherBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-watcher"));
    // Both the object path and the well-known name are needed; if either fails, nothing can
    // register with the watcher.
    if (!watcherBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !watcherBus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "could not put the watcher on the bus\n");
        return 2;
    }
    // The host reads over a connection of its own, as another program would.
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"));

    viewmodeltest::ViewModelEnvironment env;
    auto& vm = env.start();
    vm.modifyConfig([](hivelo::HiveloConfiguration& c) { c.showMenuBarItem = true; });
    hivelo::MenuBarRAMController controller(vm, {});
    const struct {
        hivelo::RAMTrayDisplayStyle style;
        const char* name;
    } styles[] = {
        {hivelo::RAMTrayDisplayStyle::stackedDual, "stackedDual"},
        {hivelo::RAMTrayDisplayStyle::compactInline, "compactInline"},
        {hivelo::RAMTrayDisplayStyle::gaugeAndPercent, "gaugeAndPercent"},
        {hivelo::RAMTrayDisplayStyle::iconOnly, "iconOnly"},
    };
    // 63% of 16 GB, i.e. 10,080,000,000 bytes used, with warning pressure; every style shows this
    // same sample.
    const auto sample = traytest::sample(63, 1'200'000'000, hivelo::MemoryPressureLevel::warning);
    int rc = 0;
    for (const auto& s : styles) {
        vm.modifyConfig([&](hivelo::HiveloConfiguration& c) {
            c.trayStyle = s.style;
            c.useSemanticTrayColors = true;
        });
        // Rendering with the new style updates the item that the host reads below.
        controller.renderStatusItem(sample, vm.history(), vm.config());
        QStringList items;
        // Waits up to 8 seconds for the first registration. Once the list is non-empty, later
        // styles pass at once.
        if (!x11test::waitUntil([&] { return !(items = watcher->registeredStatusNotifierItems()).isEmpty(); }, 8000)) {
            std::fprintf(stderr, "the item never registered with the watcher\n");
            return 3;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(items.first(), QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        // Asked without blocking: the item answers from this thread's event loop.
        QDBusPendingCall pending = host.asyncCall(get);
        if (!x11test::waitUntil([&] { return pending.isFinished(); }, 8000) || pending.isError()) {
            std::fprintf(stderr, "%s: no IconPixmap: %s\n", s.name, qPrintable(pending.error().message()));
            return 4;
        }
        // Properties.Get answers with a variant that wraps the a(iiay) array as a QDBusArgument.
        const QVariant value = pending.reply().arguments().value(0).value<QDBusVariant>().variant();
        const QList<QImage> images = readImages(value.value<QDBusArgument>());
        // rc counts failures: a style with no usable image counts once, as does each PNG that
        // fails to save. The result is 0 only if neither happens.
        if (images.isEmpty()) ++rc;
        for (const QImage& image : images) {
            const QString path =
                QDir(folder).filePath(QStringLiteral("%1-%2x%3.png").arg(s.name).arg(image.width()).arg(image.height()));
            if (!image.save(path, "PNG")) ++rc;
        }
    }
    return rc;
}

}  // namespace traytest

#include "TrayStatusNotifierHost.moc"
