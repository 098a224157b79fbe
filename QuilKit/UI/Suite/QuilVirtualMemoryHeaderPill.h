#pragma once
// A small capsule for a header or toolbar that names, in one line of monospaced text, what of the
// suite's virtual memory is in use (Hivelo's pools, virtual disks, RAM disks, swap). A click runs
// onTap, or without one brings Hivelo forward (opening it when it is installed but not running).
// It draws the summary it is given and asks nothing while painting.
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/QuilVirtualMemorySummary.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include <QAbstractButton>

#include <functional>
#include <string>
#include <string_view>

namespace quil {

class QuilVirtualMemoryHeaderPill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kDotSide = 6, kSpacing = 5, kSymbolSize = 10, kTitleSize = 11, kHorizontalPadding = 9,
                            kVerticalPadding = 4;

    QuilVirtualMemoryHeaderPill(QuilVirtualMemorySummary summary, QuilLanguage language, std::function<void()> onTap,
                                QuilSuiteQuickActionsEnvironment& environment = QuilSuiteQuickActionsEnvironment::system(),
                                QWidget* parent = nullptr);

    const QuilVirtualMemorySummary& summary() const { return summary_; }
    QuilLanguage language() const { return language_; }
    void setSummary(QuilVirtualMemorySummary summary);

    // "VM: Pool 2.00 GB + Swap 1.50 GB", or "VM ON" when nothing is in use.
    static std::string title(const QuilVirtualMemorySummary& summary, QuilLanguage language);
    // Critical pressure first, then Hivelo's expansion (violet), warning pressure, else cyan.
    static QuilColor tint(const QuilVirtualMemorySummary& summary);
    static std::string_view symbolName(const QuilVirtualMemorySummary& summary);
    static std::string helpText(QuilLanguage language);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tapped();
    QFont titleFont() const;

    QuilVirtualMemorySummary summary_;
    QuilLanguage language_;
    std::function<void()> onTap_;
    QuilSuiteQuickActionsEnvironment& environment_;
};

}  // namespace quil
