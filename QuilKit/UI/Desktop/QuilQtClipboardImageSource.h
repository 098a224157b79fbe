#pragma once
// The clipboard's image for feedback screenshots, read through Qt on the interface thread: its PNG
// data as it stands when present and not empty, else its TIFF image converted to PNG, else any
// image it holds converted to PNG.
#include "QuilKit/Services/QuilClipboardImageSource.h"

#include <optional>
#include <string>

class QMimeData;

namespace quil {

class QuilQtClipboardImageSource final : public QuilClipboardImageSource {
public:
    std::optional<std::string> pngData() override;

    // The same choice over any clipboard contents.
    static std::optional<std::string> pngData(const QMimeData* data);
};

}  // namespace quil
