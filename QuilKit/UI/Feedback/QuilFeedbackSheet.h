#pragma once
// The kit's in-app feedback form, the content of a sheet: the kind of feedback, e-mail, optional
// name, a short title and the details, up to five screenshots pasted from the clipboard or chosen
// from image files, and a send button that uploads everything to the maker's feedback service.
// A successful upload gives way to a receipt card with the service's reference code; "Open in
// Browser" opens the web feedback page for the kind selected instead.
//
// The form checks nothing itself before sending: the feedback service decides, and its error
// shows in the banner with everything typed kept. Screenshot files are checked by size before
// they are read and by their content for their type (PNG, JPEG, WebP or GIF); the type sent is
// the one the content shows. The upload runs on a thread of its own and goes only to the base
// address the service accepts (https, or http on the loopback host).
//
// Without onClose the page shows neither its close button nor the receipt's Done button, and
// Escape does nothing. Right to left for Arabic, Persian and Hebrew.
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/Services/QuilClipboardImageSource.h"
#include "QuilKit/Services/QuilURLOpener.h"
#include "QuilKit/UI/Feedback/QuilFeedbackSheetState.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"
#include "platform/http_client.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QVBoxLayout;

namespace quil {

// What the feedback form reaches outside itself; the defaults are the system's.
struct QuilFeedbackSheetServices {
    QuilClipboardImageSource* clipboard = nullptr;  // the desktop clipboard through Qt
    // Asks for image files to attach; none when the user cancels. Default: a modal file dialog
    // for PNG, JPEG, WebP and GIF files.
    std::function<std::optional<std::vector<std::filesystem::path>>(QWidget* parent)> chooseImageFiles;
    platform::http::HttpClient* httpClient = nullptr;  // platform::http::httpClient()
    QuilURLOpener* opener = nullptr;                   // QuilURLOpener::system()
};

class QuilFeedbackSheet : public QWidget {
    Q_OBJECT
public:
    using Services = QuilFeedbackSheetServices;
    static constexpr int kMinimumWidth = 560, kMinimumHeight = 540;
    static constexpr int kTileWidth = 124;

    QuilFeedbackSheet(std::string appName, QuilAppVersion version, QuilProductPalette palette, QuilLanguage language,
                      std::optional<std::string> baseURL, std::function<void()> onClose, Services services = {},
                      QWidget* parent = nullptr);
    ~QuilFeedbackSheet() override;

    // The form's state, shared with a running upload.
    const std::shared_ptr<QuilFeedbackSheetState>& state() const { return state_; }

    // The operations, as the controls perform them.
    void submitFeedback();
    void pasteFromClipboard();
    void pickScreenshotsFromDisk();
    void removeScreenshot(const std::string& id);
    void sendAnotherNote();

    // The controls (tests press and read them).
    QAbstractButton* kindTile(QuilFeedbackKind kind) const;
    QLineEdit* emailField() const { return emailField_; }
    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* subjectField() const { return subjectField_; }
    QPlainTextEdit* detailsEditor() const { return detailsEditor_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    QAbstractButton* pasteButton() const { return pasteButton_; }
    QAbstractButton* chooseButton() const { return chooseButton_; }
    QAbstractButton* browserButton() const { return browserButton_; }
    QAbstractButton* sendButton() const { return sendButton_; }
    // The receipt card's parts; none while the form shows.
    QAbstractButton* sendAnotherButton() const;
    QAbstractButton* doneButton() const;
    QWidget* composerForm() const { return composer_; }
    QWidget* receiptCard() const;
    QWidget* errorBanner() const { return errorBanner_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QLabel* hintLabel() const { return hintLabel_; }
    QLabel* referenceLabel() const;
    // The attachment count beside the reference (the number alone), and the camera symbol with the
    // count; none when no attachment went.
    QLabel* attachmentsLabel() const;
    QWidget* attachmentsBadge() const;
    // The screenshot tiles in list order, and each tile's remove button.
    std::vector<QWidget*> screenshotTiles() const;
    QAbstractButton* removeButton(std::size_t tile) const;

    static std::string subtitle(const std::string& appName, QuilLanguage language);
    // The types a chosen file may have, by its content.
    static bool isAcceptedImageType(const std::string& mimeType);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeaderRow();
    QWidget* buildComposerForm();
    QWidget* buildKindCard();
    QWidget* buildFieldsCard();
    QWidget* buildScreenshotsCard();
    QWidget* buildErrorBanner();
    QWidget* buildActionRow();
    // The receipt card is built for the first receipt and kept; showReceipt sets it to one.
    void buildReceiptCard();
    void showReceipt(const QuilFeedbackReceipt& receipt);
    void sync();
    void syncTiles();
    std::string say(std::string_view en, std::string_view tr) const;
    // The page's leading edge, whatever the direction of a text; and a label that starts there.
    Qt::Alignment leading() const;
    QLabel* label(const QString& text, const QFont& font, const QColor& color, bool wraps = false) const;

    std::string appName_;
    QuilAppVersion version_;
    QuilProductPalette palette_;
    QuilLanguage language_;
    std::optional<std::string> baseURL_;
    std::function<void()> onClose_;
    Services services_;
    std::shared_ptr<QuilFeedbackSheetState> state_;

    bool syncing_ = false;

    QVBoxLayout* pageLayout_ = nullptr;
    QWidget* composer_ = nullptr;
    QWidget* receiptCard_ = nullptr;
    std::vector<QAbstractButton*> kindTiles_;
    QLineEdit* emailField_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* subjectField_ = nullptr;
    QPlainTextEdit* detailsEditor_ = nullptr;
    QAbstractButton* closeButton_ = nullptr;
    QAbstractButton* pasteButton_ = nullptr;
    QAbstractButton* chooseButton_ = nullptr;
    QAbstractButton* browserButton_ = nullptr;
    QAbstractButton* sendButton_ = nullptr;
    QAbstractButton* sendAnotherButton_ = nullptr;
    QAbstractButton* doneButton_ = nullptr;
    QWidget* errorBanner_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QLabel* receiptMessage_ = nullptr;
    QLabel* referenceLabel_ = nullptr;
    QLabel* attachmentsLabel_ = nullptr;
    QWidget* attachmentsBadge_ = nullptr;
    QWidget* tileStrip_ = nullptr;
    QHBoxLayout* tileRow_ = nullptr;
    std::unique_ptr<QuilKeyedRows<std::string, QWidget, QHBoxLayout>> tiles_;
};

}  // namespace quil
