#pragma once
// The main of a gallery program: pins the offscreen environment, renders the scenes that
// `scenes()` returns (each with a `name` and an `image`) and writes them as PNGs into the folder
// given as the first argument ("gallery" without one). Fails when a file cannot be written.
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace testsupport {

template <typename Scenes>
int runGallery(int argc, char** argv, Scenes scenes) {
    quil::ui::pinOffscreenEnvironment();
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    for (const auto& scene : scenes()) {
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

}  // namespace testsupport
