// Renders the application's screens with fixture data to PNG files for review.
//   hivelo_screens_gallery <output folder>
#include "../ScreensGalleryScenes.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    quil::ui::pinOffscreenEnvironment();
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    for (const auto& scene : screensgallery::allScenes()) {
        const QString path = QDir(folder).filePath(QString::fromStdString(scene.name) + QStringLiteral(".png"));
        if (scene.image.save(path, "PNG")) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
