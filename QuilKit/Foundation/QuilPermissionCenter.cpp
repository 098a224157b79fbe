/*
 * Reports both permissions from the session's display server alone: only X11 counts as granted.
 * Opening settings does nothing.
 */
#include "QuilKit/Foundation/QuilPermissionCenter.h"

#include "platform/login_items.h"

namespace quil {

bool QuilPermissionCenter::isAccessibilityGranted(bool /*prompt*/) {
    return platform::displayServer() == platform::DisplayServer::x11;
}

bool QuilPermissionCenter::isScreenRecordingGranted() {
    return platform::displayServer() == platform::DisplayServer::x11;
}

void QuilPermissionCenter::openSystemSettings(QuilSystemPermissionKind /*kind*/) {}

}  // namespace quil
