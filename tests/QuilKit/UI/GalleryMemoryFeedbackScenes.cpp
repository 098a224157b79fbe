// Gallery scenes of the virtual-memory pill and card and of the feedback form.
#include "GalleryMemoryFeedbackScenes.h"

#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Feedback/QuilFeedbackSheet.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/QuilVirtualMemoryGaugeCard.h"
#include "QuilKit/UI/Suite/QuilVirtualMemoryHeaderPill.h"
#include "platform/uuid.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace gallery {
namespace {

using namespace quil;

// Builds the gallery images of the virtual-memory header pills, the gauge cards and the feedback
// sheet, plus the fixtures the tests probe them with. Scenes follow the same pattern as the live
// scenes: a fixed-size ground or a resized sheet is filled and passed to renderOwned, which
// renders it and deletes it with its children. Memory summaries start from a default-constructed
// QuilVirtualMemorySummary and set only the fields each case varies, with sizes in decimal
// gigabytes. Each feedback scene edits the sheet's shared state and then calls publish().
// memoryAndFeedbackScenes renders every scene when it builds its list and pairs each image with
// its name.
QuilGroundBackground* makeGround(QSize size, Qt::LayoutDirection direction = Qt::LeftToRight) {
    auto* root = new QuilGroundBackground(kPalette);
    root->setLayoutDirection(direction);
    root->setFixedSize(size);
    return root;
}

// When a feedback sheet is the root, the sheet itself is deleted here.
QImage renderOwned(QWidget* root) {
    QImage image = render(*root);
    delete root;
    return image;
}

// A decimal gigabyte, 10^9 bytes. It is 64-bit, so products such as 32 * GB stay exact.
constexpr std::int64_t GB = 1'000'000'000;

// A form as a user would have filled it in.
QuilFeedbackSheet* filledSheet(QuilLanguage language, bool withError) {
    auto* sheet = new QuilFeedbackSheet("Hivelo", {"1.4.2", "142"}, kPalette, language, std::string("https://nivaro.app"),
                                        [] {});
    // A reference into the sheet's state. The edits below are followed by publish() at the end.
    auto& s = *sheet->state();
    s.kind = QuilFeedbackKind::bug;
    s.email = "ada@example.com";
    s.senderName = "Ada";
    s.subject = language == QuilLanguage::ar ? "الرسم البياني يتوقف" : "Memory graph stops after an hour";
    s.message = language == QuilLanguage::ar ? "يتوقف الرسم البياني للذاكرة بعد ساعة من التشغيل."
                                             : "The live memory graph freezes after about an hour; the numbers "
                                               "below it keep changing.";
    // names holds three entries and is indexed by the fixture count, which screenshotFixtures
    // keeps at exactly three.
    const auto images = screenshotFixtures();
    const char* names[] = {"graph.png", "swap.png", "freezer.png"};
    for (std::size_t i = 0; i < images.size(); ++i)
        s.screenshots.push_back({platform::newUUIDString(), names[i], "image/png", images[i]});
    s.statusHint = quilText("Screenshot pasted from clipboard.", "Panodaki ekran görüntüsü eklendi.", std::nullopt, language);
    // Only the plain form scene asks for the error banner; the sending and Arabic scenes pass
    // false.
    if (withError) s.errorMessage = "Please enter a valid email address.";
    s.publish();
    sheet->resize(kFeedbackSheetSize);
    return sheet;
}

}  // namespace

// Every case shares 16 GB of RAM with 11 GB in use; idle keeps every other default. Everything and
// turkish carry identical data: two pools, a sparse disk, a RAM disk and 0.9 of 4 GB of swap.
// headerPillsScene tells them apart only by language.
QuilVirtualMemorySummary pillSummary(PillCase c) {
    QuilVirtualMemorySummary s;
    s.physicalTotalBytes = 16 * GB;
    s.physicalUsedBytes = 11 * GB;
    switch (c) {
        case PillCase::idle: break;
        case PillCase::idleWarning: s.pressureLevel = "warning"; break;
        case PillCase::swapFree: s.swapTotalBytes = 2 * GB; break;
        case PillCase::swapInUse:
            s.swapTotalBytes = 4 * GB;
            s.swapUsedBytes = 1'500'000'000;
            break;
        case PillCase::poolNormal:
            s.activeDiskPoolCount = 1;
            s.diskPoolVirtualBytes = 2 * GB;
            break;
        case PillCase::poolWarning:
            s.activeDiskPoolCount = 1;
            s.diskPoolVirtualBytes = 2 * GB;
            s.pressureLevel = "warning";
            break;
        case PillCase::poolCritical:
            s.activeDiskPoolCount = 1;
            s.diskPoolVirtualBytes = 2 * GB;
            s.pressureLevel = "critical";
            break;
        case PillCase::everything:
        case PillCase::turkish:
            s.activeDiskPoolCount = 2;
            s.diskPoolVirtualBytes = 6 * GB;
            s.mountedSparseDiskCount = 1;
            s.sparseDiskVirtualBytes = 20 * GB;
            s.mountedRAMDiskCount = 1;
            s.ramDiskTotalBytes = 512'000'000;
            s.swapTotalBytes = 4 * GB;
            s.swapUsedBytes = 900'000'000;
            break;
    }
    return s;
}

// Rows stack by the enum's numeric value. For example, poolNormal is 4, so its pill sits at y = 20
// + 4 × 30 = 140. Nine rows end at y 290, inside the 300 px scene height.
QPoint pillOrigin(PillCase c) { return {20, 20 + static_cast<int>(c) * kPillRowHeight}; }

QImage headerPillsScene() {
    QuilSuiteCommandBus bus(std::filesystem::path("/nonexistent/gallery"));
    uitest::FakeSuiteEnvironment env(bus);
    auto* root = makeGround(kPillSceneSize);
    for (PillCase c : kAllPillCases) {
        // Only the turkish case is drawn in Turkish; every other pill is in English.
        const QuilLanguage language = c == PillCase::turkish ? QuilLanguage::tr : QuilLanguage::en;
        auto* pill = new QuilVirtualMemoryHeaderPill(pillSummary(c), language, [] {}, env, root);
        pill->setGeometry(QRect(pillOrigin(c), pill->sizeHint()));
    }
    return renderOwned(root);
}

// A loaded machine: 12.4 of 16 GB in use, 1.3 of 4 GB of encrypted swap across two files, warning
// pressure, two named pools, one sparse disk and three frozen apps reclaiming 2.15 GB.
QuilVirtualMemorySummary busySummary() {
    QuilVirtualMemorySummary s;
    s.physicalTotalBytes = 16 * GB;
    s.physicalUsedBytes = 12'400'000'000;
    s.swapTotalBytes = 4 * GB;
    s.swapUsedBytes = 1'300'000'000;
    s.swapFileCount = 2;
    s.swapEncrypted = true;
    s.pressureLevel = "warning";
    s.isHiveloRunning = true;
    s.activeDiskPoolCount = 2;
    s.diskPoolVirtualBytes = 8 * GB;
    s.diskPoolActualDiskBytes = 3'100'000'000;
    s.diskPoolNames = {"build-cache", "llm-scratch"};
    s.mountedSparseDiskCount = 1;
    s.sparseDiskVirtualBytes = 32 * GB;
    s.sparseDiskActualBytes = 4'700'000'000;
    s.sparseDiskNames = {"Xcode DerivedData"};
    s.frozenAppCount = 3;
    s.reclaimedFromFrozenBytes = 2'150'000'000;
    return s;
}

// Only RAM is set (3.2 of 8 GB), so every swap, pool and disk figure stays at its default.
QuilVirtualMemorySummary idleSummary() {
    QuilVirtualMemorySummary s;
    s.physicalTotalBytes = 8 * GB;
    s.physicalUsedBytes = 3'200'000'000;
    return s;
}

// The cards are built without a parent, refreshed and measured at width. The ground is then sized
// to hold both with 20 px margins and a 16 px gap, and the cards are reparented and placed. For
// example, width 380 with heights 300 and 120 gives a 420×476 ground.
QImage gaugeCardScene(int width) {
    QuilSuiteCommandBus bus(std::filesystem::path("/nonexistent/gallery"));
    // Both fakes share one bus. Only reachable lists Hivelo as installed; unreachable keeps its
    // default installed set.
    uitest::FakeSuiteEnvironment reachable(bus), unreachable(bus);
    reachable.installed = {QuilSuiteApp::hivelo};
    auto* busy = new QuilVirtualMemoryGaugeCard(busySummary(), QuilLanguage::en, accentColor(kPalette),
                                                QuilSuiteApp::varnok, nullptr, reachable);
    auto* idle = new QuilVirtualMemoryGaugeCard(idleSummary(), QuilLanguage::en, accentColor(kPalette),
                                                QuilSuiteApp::telmar, nullptr, unreachable);
    busy->refreshAvailability();
    idle->refreshAvailability();
    const int busyHeight = busy->heightForWidth(width);
    const int idleHeight = idle->heightForWidth(width);
    auto* root = makeGround(QSize(width + 40, 20 + busyHeight + 16 + idleHeight + 20));
    // Reparenting makes the cards part of what renderOwned draws and deletes.
    busy->setParent(root);
    idle->setParent(root);
    busy->setGeometry(20, 20, width, busyHeight);
    idle->setGeometry(20, 20 + busyHeight + 16, width, idleHeight);
    return renderOwned(root);
}

// Each image is a 320×200 dark fill with a three-segment line in one of the three colours, encoded
// as PNG in memory. The bytes are copied with an explicit length because PNG data contains zero
// bytes, which a length-less copy would cut short.
std::vector<std::string> screenshotFixtures() {
    std::vector<std::string> out;
    const QColor colors[] = {QColor(56, 232, 255), QColor(169, 139, 255), QColor(255, 184, 77)};
    for (const QColor& color : colors) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(24, 20, 40));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 8));
        p.drawLine(20, 170, 120, 90);
        p.drawLine(120, 90, 200, 120);
        p.drawLine(200, 120, 300, 30);
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        out.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return out;
}

QImage feedbackFormScene() {
    QuilFeedbackSheet* sheet = filledSheet(QuilLanguage::en, true);
    return renderOwned(sheet);
}

QImage feedbackSendingScene() {
    QuilFeedbackSheet* sheet = filledSheet(QuilLanguage::en, false);
    // The filled sheet has already been published once. Setting isSubmitting and publishing again
    // shows the sending state over the same content.
    sheet->state()->isSubmitting = true;
    sheet->state()->publish();
    return renderOwned(sheet);
}

QImage feedbackReceiptScene() {
    // Built directly with no form content and std::nullopt in place of the URL string. It is sized
    // 560 high because it shows only the receipt.
    auto* sheet = new QuilFeedbackSheet("Hivelo", {"1.4.2", "142"}, kPalette, QuilLanguage::en, std::nullopt, [] {});
    sheet->state()->receipt = QuilFeedbackReceipt{"FB-2026-0417", 2, "Thank you! Your feedback has been received."};
    sheet->state()->publish();
    sheet->resize(kFeedbackSheetSize.width(), 560);
    return renderOwned(sheet);
}

QImage feedbackFormArabicScene() {
    // The Arabic subject and message come from filledSheet's language checks, with no error
    // banner.
    QuilFeedbackSheet* sheet = filledSheet(QuilLanguage::ar, false);
    return renderOwned(sheet);
}

// Each scene is rendered while this list is built, in the order listed.
std::vector<Scene> memoryAndFeedbackScenes() {
    return {
        {"vm-header-pills", headerPillsScene()},
        {"vm-gauge-card-wide", gaugeCardScene(kWideCardWidth)},
        {"vm-gauge-card-narrow", gaugeCardScene(kNarrowCardWidth)},
        {"feedback-form", feedbackFormScene()},
        {"feedback-form-sending", feedbackSendingScene()},
        {"feedback-receipt", feedbackReceiptScene()},
        {"feedback-form-ar", feedbackFormArabicScene()},
        {"version-sheet-tr", versionSheetScene(QuilLanguage::tr, kVersionSheetWidth)},
        {"version-sheet-tr-680", versionSheetScene(QuilLanguage::tr, 680)},
    };
}

}  // namespace gallery
