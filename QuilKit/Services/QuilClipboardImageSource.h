#pragma once
// Where the feedback form takes a screenshot from the clipboard. The application supplies the
// implementation (QuilKit/UI, over QClipboard): the clipboard's PNG data as it is when present
// and not empty, else its TIFF image converted to PNG, else any image it holds converted to PNG.
#include <optional>
#include <string>

namespace quil {

class QuilClipboardImageSource {
public:
    virtual ~QuilClipboardImageSource() = default;
    // PNG bytes of the clipboard's image; none when it holds no usable image.
    virtual std::optional<std::string> pngData() = 0;
};

}  // namespace quil
