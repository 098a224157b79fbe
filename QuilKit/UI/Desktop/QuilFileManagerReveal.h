#pragma once
// Shows a file selected in the user's file manager, or a folder opened in it, through the
// freedesktop.org FileManager1 interface on the session bus (ShowItems, ShowFolders). The call is
// asynchronous; where no file manager answers (no session bus, no such service, an error, no
// reply in time) the fallback runs instead, on the interface thread.
#include <filesystem>
#include <functional>

namespace quil {

class QuilAppLogger;

struct QuilFileManagerReveal {
    QuilFileManagerReveal() = delete;

    static constexpr const char* kService = "org.freedesktop.FileManager1";
    static constexpr const char* kPath = "/org/freedesktop/FileManager1";
    static constexpr const char* kInterface = "org.freedesktop.FileManager1";
    static constexpr int kTimeoutMilliseconds = 5000;

    static void showItem(const std::filesystem::path& file, std::function<void()> fallback,
                         int timeoutMilliseconds = kTimeoutMilliseconds);

    // Only a directory (or a link to one) is shown; for any other path nothing is asked, no
    // fallback runs, and the answer is false.
    static bool showFolder(const std::filesystem::path& folder, std::function<void()> fallback,
                           int timeoutMilliseconds = kTimeoutMilliseconds);
    // showFolder, falling back to the desktop's own opener for the folder itself.
    static bool revealFolder(const std::filesystem::path& folder);

    // The logger's current file selected; when it does not exist yet, or no file manager answers,
    // the logger's own reveal opens the log folder.
    static void revealLog(QuilAppLogger& logger);
};

}  // namespace quil
