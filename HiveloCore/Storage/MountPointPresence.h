#pragma once
// Whether a mount point that the attached-image list reports is really there. Below a volumes
// root a folder may outlive its volume (a crash between unmounting and removing it), so there
// the first folder below the root must be a mount point; anywhere else the folder must exist.
#include <string>

namespace hivelo {

bool mountPointIsPresent(const std::string& mountPoint);

}  // namespace hivelo
