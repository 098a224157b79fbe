#pragma once
// The "Version & Logs" sheet: the running version and build, the release history from the
// release log among the program's resources (fallbackReleases when it has no record for this
// program), and the newest 120 entries of the program's runtime log with a level filter and
// Refresh, Copy (the newest 250 as plain text), Folder and Clear. Without onClose it draws neither
// its header nor the ground, and Escape does nothing.
//
// Both lists are read each time the view comes on screen; a filter change, Refresh and Clear re-read
// the log, and rows whose entry stays are kept. State lives as long as the view: a new
// presentation starts from a new view.
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/Foundation/QuilReleaseLog.h"
#include "QuilKit/Services/QuilURLOpener.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quil {

class QuilPasteboard;

// What the version sheet reaches outside itself; the defaults are the system's.
struct QuilVersionAndLogsServices {
    QuilPasteboard* pasteboard = nullptr;  // QuilPasteboard::general()
    // The folder holding "release-log.jsonl"; none: the program's resources.
    std::optional<std::filesystem::path> resourcesDirectory;
    // Folder: QuilFileManagerReveal::revealLog.
    std::function<void(QuilAppLogger&)> revealLog;
    QuilURLOpener* opener = nullptr;  // the feedback button's; QuilURLOpener::system()
};

class QuilVersionAndLogsView : public QWidget {
    Q_OBJECT
public:
    using CloseHandler = std::function<void()>;

    static constexpr int kShownEntries = 120;
    static constexpr int kCopiedEntries = 250;

    using Services = QuilVersionAndLogsServices;

    QuilVersionAndLogsView(std::string appName, QuilAppVersion version, QuilAppLogger& logger,
                           QuilProductPalette palette, QuilLanguage language,
                           std::vector<QuilReleaseLogRecord> fallbackReleases, CloseHandler onClose,
                           Services services = {}, QWidget* parent = nullptr);

    // The view's state.
    QuilLogLevel selectedMinLevel() const { return selectedMinLevel_; }
    const std::vector<QuilLogEntry>& entries() const { return entries_; }
    const std::vector<QuilReleaseLogRecord>& releases() const { return releases_; }
    bool copiedToast() const { return copiedToast_; }

    // The actions, as the controls perform them.
    void reloadAll();
    void selectMinLevel(QuilLogLevel level);
    void refresh();
    void copyLog();
    void revealFolder();
    void clearLog();

    // The controls (tests press them).
    QAbstractButton* closeButton() const { return closeButton_; }
    QAbstractButton* refreshButton() const { return refreshButton_; }
    QAbstractButton* copyButton() const { return copyButton_; }
    QAbstractButton* folderButton() const { return folderButton_; }
    QAbstractButton* clearButton() const { return clearButton_; }
    QAbstractButton* filterSegment(QuilLogLevel level) const;

    // "HH:MM:SS" after the timestamp's "T", else its first 8 characters.
    static std::string timeOfDay(const std::string& timestamp);
    static QColor levelColor(QuilLogLevel level);
    static std::string title(const std::string& appName, QuilLanguage language);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildVersionCard();
    QWidget* buildReleaseCard();
    QWidget* buildLogsCard();
    void readEntries();
    void showReleases();
    void showEntries();
    void applyCopyCaption();
    std::string say(std::string_view en, std::string_view trText) const;

    std::string appName_;
    QuilAppVersion version_;
    QuilAppLogger& logger_;
    QuilProductPalette palette_;
    QuilLanguage language_;
    std::vector<QuilReleaseLogRecord> fallbackReleases_;
    CloseHandler onClose_;
    Services services_;

    QuilLogLevel selectedMinLevel_ = QuilLogLevel::debug;
    std::vector<QuilLogEntry> entries_;
    std::vector<QuilReleaseLogRecord> releases_;
    bool copiedToast_ = false;

    QAbstractButton* closeButton_ = nullptr;
    QAbstractButton* refreshButton_ = nullptr;
    QuilButton* copyButton_ = nullptr;
    QAbstractButton* folderButton_ = nullptr;
    QAbstractButton* clearButton_ = nullptr;
    QAbstractButton* segments_[4] = {};
    QVBoxLayout* releaseRows_ = nullptr;
    QVBoxLayout* logRows_ = nullptr;
    // One card per release and one row per entry, kept while their id stays; the empty lines go
    // after them, hidden while there is something to show.
    std::unique_ptr<QuilKeyedRows<std::string, QWidget, QVBoxLayout>> releaseCards_;
    std::unique_ptr<QuilKeyedRows<std::string, QWidget, QVBoxLayout>> entryRows_;
    QLabel* noReleases_ = nullptr;
    QLabel* noEntries_ = nullptr;
};

}  // namespace quil
