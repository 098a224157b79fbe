#pragma once
// The freedesktop.org backend of Trash: the texts of its info files.
#include "platform/trash.h"

#include <string>

namespace platform {

// The text of an info file: "[Trash Info]", the percent-encoded Path= and the DeletionDate=
// (local time, "YYYY-MM-DDThh:mm:ss"), each line ending in a newline.
std::string trashInfoText(const std::string& path, const std::string& deletionDate);
// Every byte but the unreserved characters of RFC 3986 and "/" as "%XX".
std::string percentEncodePath(const std::string& path);

}  // namespace platform
