#pragma once
// What the feedback form holds while it is shown: the kind and the fields as typed, the attached
// screenshots in the order they were added, whether an upload runs, the error banner's and the
// screenshot hint's texts, and the receipt of a finished upload (while present it replaces the
// form). Interface thread only. Whoever changes a field calls publish() so the page redraws.
//
// The form shares it with its upload, so an upload that ends after the form has closed still
// lands here.
#include "QuilKit/Services/QuilFeedbackKind.h"
#include "QuilKit/Services/QuilFeedbackService.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace quil {

class QuilFeedbackSheetState : public QObject {
    Q_OBJECT
public:
    QuilFeedbackKind kind = QuilFeedbackKind::feature;
    std::string email;
    std::string senderName;
    std::string subject;
    std::string message;
    std::vector<QuilFeedbackScreenshot> screenshots;
    bool isSubmitting = false;
    std::optional<std::string> errorMessage;
    std::optional<std::string> statusHint;
    std::optional<QuilFeedbackReceipt> receipt;

    void publish() { emit changed(); }

signals:
    void changed();
};

}  // namespace quil
