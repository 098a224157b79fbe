#pragma once
// One running instance per program and user session. The first launch takes the program's
// session-bus name ("com.nivaro.<app>") and listens for reopen requests; a later launch finds the
// name taken, sends the holder a reopen request (the suite notification
// kReopenStudioWindowNotification whose object is the holder's bus name) and should then quit.
// Without a session bus every launch runs on its own.
//
//   QuilAppInstance instance("Hivelo", [&] { delegate.applicationShouldHandleReopen(); });
//   if (instance.role() == QuilAppInstance::Role::secondary) return 0;
#include "platform/notifications.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace quil {

class QuilAppInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,     // holds the bus name; onReopen runs for each request, on the interface thread
        secondary,   // another instance holds it and has been asked to reopen
        standalone,  // no session bus, or the request could not be sent
    };

    QuilAppInstance(std::string appName, std::function<void()> onReopen,
                    platform::Notifications& bus = platform::notifications(), QObject* parent = nullptr);
    ~QuilAppInstance() override;

    Role role() const { return role_; }
    const std::string& busName() const { return busName_; }

private:
    std::string busName_;
    std::function<void()> onReopen_;
    Role role_ = Role::standalone;
    std::unique_ptr<platform::NotificationSubscription> subscription_;
};

}  // namespace quil
