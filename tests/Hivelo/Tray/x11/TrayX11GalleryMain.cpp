// Renders the popover opened from the tray item in a real tray (Xvfb and trayer) to PNG:
//   hivelo_tray_x11_gallery <output folder>      writes tray-popover-x11.png
// The popover holds the application's popover view over the view model with fakes.
// Without Xvfb or trayer it says why and writes nothing.
#include "TrayHost.h"
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "../../ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/Shell/Tray/MenuBarRAMController.h"
#include "Platform/testing/xvfb_server.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace x11test {
bool haveServer() { return true; }
std::string whyNoServer() { return {}; }
}  // namespace x11test

int main(int argc, char** argv) {
    platform::testing::XvfbServer server("1280x800x24");
    if (!server.running()) {
        std::fprintf(stderr, "tray-popover-x11: no Xvfb (%s), nothing written\n", server.why().c_str());
        return 0;
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_FONT_DPI", "96", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    traytest::TrayHost host;
    if (!host.running()) {
        std::fprintf(stderr, "tray-popover-x11: %s, nothing written\n", host.why().c_str());
        return 0;
    }
    int rc = 1;
    {
        viewmodeltest::ViewModelEnvironment env;
        auto& vm = env.start();
        vm.modifyConfig([](hivelo::HiveloConfiguration& c) {
            c.showMenuBarItem = true;
            c.trayStyle = hivelo::RAMTrayDisplayStyle::stackedDual;
            c.useSemanticTrayColors = true;
        });
        hivelo::MenuBarRAMController::Hooks hooks;
        hivelo::ViewModelScreenModel screenModel(vm);
        hooks.makePopoverContent = [&screenModel](std::function<void()> onOpenStudio, QWidget* parent) -> QWidget* {
            return new hivelo::MenuBarRAMPopoverView(screenModel, std::move(onOpenStudio), [] {}, parent);
        };
        hivelo::MenuBarRAMController controller(vm, hooks);
        controller.syncWithConfiguration();
        hivelo::VirtualMemorySnapshot s;
        s.totalPhysicalBytes = 16'000'000'000;
        s.usedBytes = 13'100'000'000;
        s.swapUsedBytes = 1'200'000'000;
        controller.renderStatusItem(s, vm.history(), vm.config());
        x11test::waitUntil([&] { return controller.statusItem()->geometry().isValid(); }, 8000);
        x11test::settle(300);
        controller.togglePopover();
        x11test::waitUntil([&] { return controller.isPopoverShown(); });
        x11test::settle(500);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect item = controller.statusItem()->geometry();
        const QRect around = controller.popoverWindow()->frameGeometry().united(item).adjusted(-300, 0, 40, 40)
                                 .intersected(screen.rect());
        QImage shot = screen.copy(QRect(around.left(), 0, around.width(), around.bottom() + 1));
        {
            // The panel around the item, four times as large, in the free space on the left.
            const QRect panel = item.adjusted(-8, -4, 8, 4).intersected(screen.rect());
            QPainter p(&shot);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const QRect zoom(12, 60, panel.width() * 4, panel.height() * 4);
            p.drawImage(zoom, screen.copy(panel));
            p.setPen(QColor(140, 150, 170));
            p.drawRect(zoom.adjusted(-1, -1, 0, 0));
            p.setFont(quil::ui::font(11));
            p.drawText(QPoint(12, 50), QStringLiteral("tray item, 4\u00D7"));
        }
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("tray-popover-x11.png"));
        if (shot.save(path, "PNG")) {
            std::printf("%s\n", qPrintable(path));
            rc = 0;
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        }
        controller.closePopover();
    }
    return rc;
}

// Qt's xcb platform talks to the session bus through libdbus, which keeps a buffer for the life of
// the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
