#pragma once
// The tray item as a StatusNotifierItem host receives it. Qt publishes the item over D-Bus only
// when a watcher with a registered host is on the session bus as the first item is made, and it
// decides that once per process; so the publishing runs in a child of the test program on a
// session bus of its own (dbus-run-session), with a watcher of the test's, and the test reads
// what the child wrote.
#include <QString>

namespace traytest {

// Set in the child's environment to the folder the icons go to.
inline constexpr const char* kStatusNotifierProbeVariable = "HIVELO_TRAY_STATUS_NOTIFIER_PROBE";

// In the child, inside its QApplication on its own Xvfb: puts a watcher on the session bus, shows
// the item in each tray style and, for each, writes every image of the item's "IconPixmap" as read
// by a host over the bus to `folder`, named "<style>-<width>x<height>.png". 0 when all were written.
int publishOnStatusNotifierHost(const QString& folder);

}  // namespace traytest
