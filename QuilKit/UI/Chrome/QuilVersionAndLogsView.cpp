/*
 * Builds a scrolling page of cards: an optional header with a close control, the app's version
 * details, its release history and its recent runtime log entries. A close handler decides the
 * mode: with one, the view is opaque, paints its own ground background and handles Escape; without
 * one, it is translucent and has no header. A non-spontaneous show calls reloadAll, which loads
 * release records and then reads log entries. Both lists are synced into keyed rows, so a row that
 * stays present is kept rather than rebuilt. The filter segments and the refresh, copy, folder and
 * clear buttons call back into the logger and then re-read the entries.
 */
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"

#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Desktop/QuilFileManagerReveal.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilVersionBadge.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace quil {
namespace {

using T = QuilGlassTokens;

// A symbol followed by a text, both in the text's colour. Where a row runs short of room the text
// takes more lines, broken between words, rather than losing its end; the symbol stays beside the
// first line.
class SymbolLabel final : public QWidget {
public:
    // The height-for-width policy makes layouts ask heightForWidth for the wrapped height. The
    // widest word is measured once, over the text split at spaces. A text with no spaces is one
    // word, and an empty text leaves the widest word at 0.
    SymbolLabel(const char* symbol, QString text, QFont font, QColor color)
        : symbol_(symbol), text_(std::move(text)), font_(std::move(font)), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The narrowest it may be: its longest word on a line.
        const QFontMetricsF m(font_);
        for (const QString& word : text_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord_ = std::max(widestWord_, m.horizontalAdvance(word));
    }
    // The one-line size: a symbol square as tall as a line, the spacing, then the full unwrapped
    // text.
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {static_cast<int>(std::ceil(side() + kSpacing + m.horizontalAdvance(text_))),
                static_cast<int>(std::ceil(m.height()))};
    }
    // The width at which the widest word still fits on a line. With a line height of 17 and a
    // widest word of 60, this gives ceil(17 + 6 + 60) = 83.
    QSize minimumSizeHint() const override {
        return {static_cast<int>(std::ceil(side() + kSpacing + widestWord_)), sizeHint().height()};
    }
    bool hasHeightForWidth() const override { return true; }
    // Lays the text out in the text column with an effectively unbounded height (1 << 20), so only
    // the width limits the wrap. The result is at least one line tall, so an empty text still gets
    // a full row.
    int heightForWidth(int width) const override {
        const QRectF text = textRect(width, 1 << 20);
        return static_cast<int>(std::ceil(
            std::max(QFontMetricsF(font_).height(), QFontMetricsF(font_).boundingRect(text, kFlags, text_).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF m(font_);
        const double s = side();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The symbol is centred on the first line, not on the whole wrapped block, and in
        // right-to-left layouts it sits at the right edge.
        const QRectF symbol(rtl ? width() - s : 0, (m.height() - s) / 2, s, s);
        ui::drawSymbol(painter, symbol.adjusted(1, 1, -1, -1), symbol_, color_);
        painter.setFont(font_);
        painter.setPen(color_);
        QRectF text = textRect(width(), height());
        // In right-to-left layouts the text column keeps its width but starts at x 0, so it ends
        // where the symbol begins.
        if (rtl) text.moveLeft(0);
        painter.drawText(text, kFlags | (rtl ? Qt::AlignRight : Qt::AlignLeft), text_);
    }

private:
    static constexpr double kSpacing = 6;
    static constexpr int kFlags = Qt::AlignTop | Qt::TextWordWrap;

    // The symbol is a square whose side is the font's line height.
    double side() const { return QFontMetricsF(font_).height(); }
    QRectF textRect(double width, double height) const {
        const double left = side() + kSpacing;
        // The width never drops below 1 point, even when the widget is narrower than the symbol
        // and spacing.
        return QRectF(left, 0, std::max(1.0, width - left), height);
    }

    const char* symbol_;
    QString text_;
    QFont font_;
    QColor color_;
    double widestWord_ = 0;
};

// The close control: the symbol alone, without button chrome.
class PlainSymbolButton final : public QAbstractButton {
public:
    // Sized only by the symbol, so the layout cannot stretch it.
    PlainSymbolButton(const char* symbol, double size, QColor color) : symbol_(symbol), size_(size), color_(color) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        // Leaves 2 points around the symbol on each side: a size of 18 gives 22 by 22.
        const int s = static_cast<int>(std::ceil(size_)) + 4;
        return {s, s};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dimming the symbol is the only sign that the control is pressed.
        if (isDown()) painter.setOpacity(0.6);
        const QRectF r((width() - size_) / 2, (height() - size_) / 2, size_, size_);
        ui::drawSymbol(painter, r, symbol_, color_);
    }

private:
    const char* symbol_;
    double size_;
    QColor color_;
};

// One segment of the level filter.
class Segment final : public QAbstractButton {
public:
    explicit Segment(QString caption) {
        setText(std::move(caption));
        setCheckable(true);
        // The segments share a parent, the track, so auto-exclusivity unchecks the others when one
        // is checked.
        setAutoExclusive(true);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // This hint is only a floor: the Expanding policy lets the four segments split the track's
    // fixed width of 230 between them.
    QSize sizeHint() const override { return {40, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2-point inset keeps the checked highlight, with its radius of 5, inside the track's
        // rounded outline, whose radius is 7.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            painter.fillPath(ui::continuousRoundedRect(r, 5), ui::color(T::surface3));
            ui::strokeInnerBorder(painter, r, 5, ui::color(T::borderStrong));
        }
        painter.setFont(ui::font(QuilTextStyle::caption, QuilFontWeight::medium));
        painter.setPen(ui::color(isChecked() ? T::textPrimary : T::textSecondary));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// Paints the rounded background and border that the segments sit on.
class SegmentTrack final : public QWidget {
public:
    SegmentTrack() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        painter.fillPath(ui::continuousRoundedRect(r, 7), ui::color(T::surface1));
        ui::strokeInnerBorder(painter, r, 7, ui::color(T::borderSubtle));
    }
};

// A compact glass button with a symbol and an optional caption. An empty help text leaves it
// without a tooltip.
QuilButton* glassButton(const QString& text, const char* symbol, const QString& help) {
    auto* b = new QuilButton(text, QuilGlassButtonStyle{false});
    b->setLabelFont(ui::font(QuilTextStyle::caption));
    b->setSymbolName(symbol);
    if (!help.isEmpty()) b->setToolTip(help);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

QFont mono(QuilTextStyle style, std::optional<QuilFontWeight> weight = std::nullopt) {
    return ui::font(style, weight, QuilFontDesign::monospaced);
}

// Builds a horizontal row with no margins. Each null entry becomes a stretch: {mark, heading,
// nullptr, close} pushes the close control to the far end.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, bool stretchAfter = false) {
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* child : widgets) {
        if (child) l->addWidget(child, 0, Qt::AlignVCenter);
        else l->addStretch(1);
    }
    // A trailing stretch keeps the widgets packed at the leading end instead of spreading them
    // out.
    if (stretchAfter) l->addStretch(1);
    return w;
}

// A title with its controls at the row's far end, centred on each other. The title takes more
// lines as the row narrows; where even its longest word would not fit beside the controls, the
// controls go below it, at the same end, rather than the title being cut or the row overflowing.
class TitleRowLayout final : public QLayout {
public:
    static constexpr int kSpacing = 8;

    // Reparents both widgets to the host. Each is wrapped in an item that this layout owns and
    // deletes in its destructor.
    TitleRowLayout(QWidget* host, QWidget* title, QWidget* controls) : QLayout(host) {
        setContentsMargins(0, 0, 0, 0);
        addChildWidget(title);
        addChildWidget(controls);
        title_ = new QWidgetItem(title);
        controls_ = new QWidgetItem(controls);
    }
    ~TitleRowLayout() override {
        delete title_;
        delete controls_;
    }

    // The layout holds exactly its two items: any other item added is deleted at once, and takeAt
    // never gives one up.
    void addItem(QLayoutItem* item) override { delete item; }
    int count() const override { return 2; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? title_ : index == 1 ? controls_ : nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    QSize sizeHint() const override {
        const QSize t = title_->sizeHint(), c = controls_->sizeHint();
        return {t.width() + kSpacing + c.width(), std::max(t.height(), c.height())};
    }
    // When the parts stack, the row only needs to be as wide as the wider of the two: the title at
    // its widest word, or the controls at full size.
    QSize minimumSize() const override {
        const QSize t = title_->minimumSize(), c = controls_->sizeHint();
        return {std::max(t.width(), c.width()), std::max(t.height(), c.height())};
    }
    bool hasHeightForWidth() const override { return true; }
    // Side by side, the title wraps into whatever width the controls leave it. When stacked, it
    // takes the full width, followed by the spacing and the controls. With a title whose widest
    // word is 80 and controls 260 wide, any width below 348 stacks.
    int heightForWidth(int width) const override {
        const QSize c = controls_->sizeHint();
        if (oneRow(width)) return std::max(title_->heightForWidth(width - kSpacing - c.width()), c.height());
        return title_->heightForWidth(width) + kSpacing + c.height();
    }

    // visualRect mirrors each rectangle in right-to-left layouts, so there the controls land at
    // the left.
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const QSize c = controls_->sizeHint();
        const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        // Straight onto the widgets: an item would cap the title at its one-line height.
        auto place = [&](QLayoutItem* item, QRect r) { item->widget()->setGeometry(QStyle::visualRect(direction, rect, r)); };
        if (oneRow(rect.width())) {
            const int titleWidth = rect.width() - kSpacing - c.width();
            const int titleHeight = title_->heightForWidth(titleWidth);
            const int height = std::max(titleHeight, c.height());
            // Centres the shorter of the two parts on the taller one.
            place(title_, QRect(rect.x(), rect.y() + (height - titleHeight) / 2, titleWidth, titleHeight));
            place(controls_, QRect(rect.right() + 1 - c.width(), rect.y() + (height - c.height()) / 2, c.width(), c.height()));
        } else {
            const int titleHeight = title_->heightForWidth(rect.width());
            place(title_, QRect(rect.x(), rect.y(), rect.width(), titleHeight));
            // When stacked, the controls go below the wrapped title and stay at the trailing end.
            place(controls_, QRect(rect.right() + 1 - c.width(), rect.y() + titleHeight + kSpacing, c.width(), c.height()));
        }
    }

private:
    bool oneRow(int width) const {
        // Uses the title's minimum width, which is its widest word, so the title wraps before the
        // controls are moved below it.
        return width >= title_->minimumSize().width() + kSpacing + controls_->sizeHint().width();
    }

    QLayoutItem* title_;
    QLayoutItem* controls_;
};

// One runtime log entry: time, level and category drawn in their fixed columns, the message in a
// selectable label filling the rest. Every column wraps; the row is as tall as its tallest column.
// Heights are kept per width, since nested layouts ask for them many times over.
class LogRow final : public QWidget {
public:
    // The message column starts at 6 + 66 + 42 + 82 + 3 × 8 = 220 points.
    static constexpr int kTimeWidth = 66, kLevelWidth = 42, kCategoryWidth = 82, kSpacing = 8, kHorizontal = 6,
                         kVertical = 3;

    // The three fixed columns come from the entry: the time of day, the level in its level colour,
    // and the category in brackets in the accent colour.
    LogRow(const QuilLogEntry& entry, QColor fill, QColor accent)
        : fill_(fill),
          columns_{Column{ui::text(QuilVersionAndLogsView::timeOfDay(entry.timestamp)),
                          ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                          ui::color(QuilGlassTokens::textMuted), kTimeWidth},
                   Column{ui::text(label(entry.level)), ui::font(9.5, QuilFontWeight::bold, QuilFontDesign::monospaced),
                          QuilVersionAndLogsView::levelColor(entry.level), kLevelWidth},
                   Column{ui::text("[" + entry.category + "]"),
                          ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), accent, kCategoryWidth}} {
        setAttribute(Qt::WA_TranslucentBackground);
        // The message is a child label, placed by hand in resizeEvent, so its text can be selected
        // with the mouse.
        message_ = ui::plainLabel(ui::text(entry.message), ui::font(11), ui::color(QuilGlassTokens::textPrimary), true);
        message_->setParent(this);
        message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // A width seen before returns its cached height.
        if (auto it = heights_.find(width); it != heights_.end()) return it->second;
        // The fixed columns never change width, so their tallest wrapped height is worked out once
        // and then reused.
        if (columnsHeight_ < 0) {
            columnsHeight_ = 0;
            for (const auto& c : columns_) columnsHeight_ = std::max(columnsHeight_, columnHeight(c));
        }
        // At a width of 480, the message wraps in 480 − 220 − 6 = 254 points, and 3 points are
        // added above and below.
        const int h = std::max(columnsHeight_, message_->heightForWidth(messageWidth(width))) + 2 * kVertical;
        // Once the cache holds more than 16 widths it is emptied before the new one is stored,
        // which bounds its size.
        if (heights_.size() > 16) heights_.clear();
        heights_.emplace(width, h);
        return h;
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    // Layouts take the height for the width they give; a height for the narrowest width would make
    // the page look far taller than it is.
    QSize minimumSizeHint() const override { return {messageLeft() + 40 + kHorizontal, heightForWidth(480)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The message fills the whole inner height, so a taller column leaves space below the
        // message rather than shifting it.
        message_->setGeometry(messageLeft(), kVertical, messageWidth(width()), height() - 2 * kVertical);
        QWidget::resizeEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 6), fill_);
        int x = kHorizontal;
        for (const auto& c : columns_) {
            painter.setFont(c.font);
            painter.setPen(c.color);
            // Columns wrap anywhere, so a long category breaks mid-word within its 82 points. They
            // start at x = 6, 80 and 130.
            painter.drawText(QRect(x, kVertical, c.width, height() - 2 * kVertical), kFlags, c.text);
            x += c.width + kSpacing;
        }
    }

private:
    struct Column {
        QString text;
        QFont font;
        QColor color;
        int width;
    };
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

    static int messageLeft() { return kHorizontal + kTimeWidth + kLevelWidth + kCategoryWidth + 3 * kSpacing; }
    // The message width is at least 1 point, even when the row is narrower than its fixed columns.
    static int messageWidth(int width) { return std::max(1, width - messageLeft() - kHorizontal); }
    static int columnHeight(const Column& c) {
        return QFontMetrics(c.font).boundingRect(QRect(0, 0, c.width, 1 << 20), kFlags, c.text).height();
    }

    QColor fill_;
    Column columns_[3];
    QLabel* message_;
    // Both caches are mutable so that the const heightForWidth can fill them. A value of -1 means
    // the column height is not yet measured.
    mutable int columnsHeight_ = -1;
    mutable std::map<int, int> heights_;
};

// Segment i filters from level i upward, so the first segment, which starts at debug, shows every
// level.
constexpr QuilLogLevel kSegmentLevels[4] = {QuilLogLevel::debug, QuilLogLevel::info, QuilLogLevel::warn,
                                            QuilLogLevel::error};

}  // namespace

QuilVersionAndLogsView::QuilVersionAndLogsView(std::string appName, QuilAppVersion version, QuilAppLogger& logger,
                                               QuilProductPalette palette, QuilLanguage language,
                                               std::vector<QuilReleaseLogRecord> fallbackReleases,
                                               CloseHandler onClose, Services services, QWidget* parent)
    : QWidget(parent),
      appName_(std::move(appName)),
      version_(std::move(version)),
      logger_(logger),
      palette_(palette),
      language_(language),
      fallbackReleases_(std::move(fallbackReleases)),
      onClose_(std::move(onClose)),
      services_(std::move(services)) {
    // A closable view paints its own background, so it is opaque; an embedded one lets its host
    // show through.
    setAttribute(Qt::WA_TranslucentBackground, !onClose_);
    setFocusPolicy(Qt::StrongFocus);

    auto* scroll = ui::glassScrollArea(this);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAttribute(Qt::WA_TranslucentBackground);

    auto* page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(16);
    // Only a closable view gets the header with the brand mark and the close control.
    if (onClose_) stack->addWidget(buildHeader());
    stack->addWidget(buildVersionCard());
    stack->addWidget(buildReleaseCard());
    stack->addWidget(buildLogsCard());
    // The trailing stretch keeps the cards at the top when the page is shorter than the viewport.
    stack->addStretch(1);
    ui::setScrolledContent(scroll, page);
    page->setAutoFillBackground(false);  // setWidget turns it on

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// Picks between the English text and trText according to the view's language.
std::string QuilVersionAndLogsView::say(std::string_view en, std::string_view trText) const {
    return quilText(en, trText, std::nullopt, language_);
}

// Static, so the same title can be built without a view, for example as a window title. It joins
// the app name and the localized caption with a middle dot.
std::string QuilVersionAndLogsView::title(const std::string& appName, QuilLanguage language) {
    return appName + " \u00B7 " + quilText("Version & Logs", "Sürüm & Loglar", std::nullopt, language);
}

QWidget* QuilVersionAndLogsView::buildHeader() {
    const auto identity = appIdentity::resolve(appName_);
    // Uses the brand style of the resolved identity for this app name, or the current app's style
    // when the name does not resolve.
    auto* mark = new QuilBrandMark(24, identity ? QuilBrandMarkStyle::app(*identity) : QuilBrandMarkStyle::currentApp());
    auto* heading = ui::plainLabel(ui::text(title(appName_, language_)), ui::font(16, QuilFontWeight::bold), Qt::white);
    auto* close = new PlainSymbolButton("xmark.circle.fill", 18, ui::color(T::textSecondary));
    closeButton_ = close;
    // The handler is checked again when the click arrives, although this header is only built when
    // a handler exists.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    return row({mark, heading, nullptr, close}, 10);
}

QWidget* QuilVersionAndLogsView::buildVersionCard() {
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);

    auto* heading = new SymbolLabel("tag.fill", ui::text(say("Version & Release Info", "Sürüm Bilgileri")),
                                    ui::font(QuilTextStyle::headline), ui::color(accentColor(palette_)));
    // The null entry pushes the version badge to the far end of the heading row.
    v->addWidget(row({heading, nullptr, new QuilVersionBadge(version_, true)}, 10));
    v->addWidget(ui::plainLabel(ui::text(say("Application version details, full release changelog from initial release to "
                                       "latest, and runtime logs.",
                                       "Uygulama sürüm bilgileri, ilk sürümden son sürüme kadar tüm değişiklik geçmişi "
                                       "ve çalışma logları.")),
                           ui::font(QuilTextStyle::caption), ui::color(T::textSecondary), true));

    // A small rounded pill showing "title:" in muted text, followed by a bold monospaced value.
    auto chip = [](const QString& title, const QString& value) {
        auto* fill = ui::roundedFill(ui::color(T::surface2), 6);
        auto* l = new QHBoxLayout(fill);
        l->setContentsMargins(8, 4, 8, 4);
        l->setSpacing(4);
        l->addWidget(ui::plainLabel(title + QStringLiteral(":"), ui::font(QuilTextStyle::caption2), ui::color(T::textMuted)));
        l->addWidget(ui::plainLabel(value, mono(QuilTextStyle::caption2, QuilFontWeight::bold), ui::color(T::textPrimary)));
        fill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return fill;
    };
    auto* feedback = new QuilFeedbackButton(appName_, version_, QuilFeedbackKind::feature, language_,
                                            QuilFeedbackButtonStyle::labeledPill, std::nullopt,
                                            services_.opener ? *services_.opener : QuilURLOpener::system());
    // Only the file name of the current log is shown, not its folder.
    auto* file = ui::plainLabel(QString::fromStdString(logger_.currentLogFileURL().filename().string()),
                           mono(QuilTextStyle::caption2), ui::color(T::textMuted));
    v->addWidget(row({chip(ui::text(say("Version", "Sürüm")), ui::text("v" + version_.shortVersion)),
                      chip(QStringLiteral("Build"), ui::text("#" + version_.buildNumber)), nullptr, feedback, file},
                     12));
    return new QuilGlassCard(16, 14, content);
}

QWidget* QuilVersionAndLogsView::buildReleaseCard() {
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(new SymbolLabel("clock.arrow.circlepath",
                                 ui::text(say("Release History (CHANGELOG)", "Sürüm Geçmişi (Değişiklik Logu)")),
                                 ui::font(QuilTextStyle::headline), ui::color(T::textPrimary)));
    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    releaseRows_ = new QVBoxLayout(rows);
    releaseRows_->setContentsMargins(0, 0, 0, 0);
    releaseRows_->setSpacing(12);
    // Release cards are keyed by record id. The placeholder for an empty list is added to these
    // rows later, by showReleases.
    releaseCards_ = std::make_unique<QuilKeyedRows<std::string, QWidget, QVBoxLayout>>(releaseRows_);
    v->addWidget(rows);
    return new QuilGlassCard(16, 14, content);
}

QWidget* QuilVersionAndLogsView::buildLogsCard() {
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    auto* heading = new SymbolLabel("doc.text.magnifyingglass",
                                    ui::text(say("Rotating Runtime Logs", "Uygulama Çalışma Logları")),
                                    ui::font(QuilTextStyle::headline), ui::color(T::textPrimary));
    auto* track = new SegmentTrack;
    track->setFixedWidth(230);
    auto* segments = new QHBoxLayout(track);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The captions follow the order of kSegmentLevels; only "All" is localized.
    const std::string captions[4] = {say("All", "Tümü"), "INFO+", "WARN+", "ERROR"};
    for (int i = 0; i < 4; ++i) {
        auto* segment = new Segment(ui::text(captions[i]));
        segments_[i] = segment;
        segments->addWidget(segment);
        const QuilLogLevel level = kSegmentLevels[i];
        // The level is captured by value, so each segment selects its own level.
        connect(segment, &QAbstractButton::clicked, this, [this, level] { selectMinLevel(level); });
    }
    // The All segment, which filters from debug, starts checked.
    segments_[0]->setChecked(true);

    refreshButton_ = glassButton(QString(), "arrow.clockwise", ui::text(say("Refresh logs", "Logları yenile")));
    copyButton_ = glassButton(QString(), "doc.on.doc", QString());
    folderButton_ = glassButton(ui::text(say("Folder", "Klasör")), "folder", QString());
    clearButton_ = glassButton(ui::text(say("Clear", "Temizle")), "trash", QString());
    // Sets the copy button's caption from the copied flag before the view is first shown.
    applyCopyCaption();
    connect(refreshButton_, &QAbstractButton::clicked, this, [this] { refresh(); });
    connect(copyButton_, &QAbstractButton::clicked, this, [this] { copyLog(); });
    connect(folderButton_, &QAbstractButton::clicked, this, [this] { revealFolder(); });
    connect(clearButton_, &QAbstractButton::clicked, this, [this] { clearLog(); });
    auto* titleRow = new QWidget;
    titleRow->setAttribute(Qt::WA_TranslucentBackground);
    // Constructing the layout on titleRow installs it there, so titleRow owns it.
    new TitleRowLayout(titleRow, heading, row({track, refreshButton_, copyButton_, folderButton_, clearButton_}, 8));
    v->addWidget(titleRow);

    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    logRows_ = new QVBoxLayout(rows);
    logRows_->setContentsMargins(0, 0, 0, 0);
    logRows_->setSpacing(4);
    // Log rows are keyed by entry id, so an entry that stays in the list keeps its row.
    entryRows_ = std::make_unique<QuilKeyedRows<std::string, QWidget, QVBoxLayout>>(logRows_);
    v->addWidget(rows);
    return new QuilGlassCard(16, 14, content);
}

QAbstractButton* QuilVersionAndLogsView::filterSegment(QuilLogLevel level) const {
    // Looks the segment up by the level's underlying integer value, used as an index into the four
    // segments built in kSegmentLevels order.
    return segments_[static_cast<int>(level)];
}

void QuilVersionAndLogsView::applyCopyCaption() {
    copyButton_->setText(ui::text(copiedToast_ ? say("Copied", "Kopyalandı") : say("Copy", "Kopyala")));
}

// Takes the eight characters after the first 'T', so "…T14:03:27.512Z" gives "14:03:27". Without a
// 'T' it takes the first eight characters, and a shorter string is returned whole.
std::string QuilVersionAndLogsView::timeOfDay(const std::string& timestamp) {
    const auto t = timestamp.find('T');
    if (t == std::string::npos) return timestamp.substr(0, 8);
    return timestamp.substr(t + 1, 8);
}

QColor QuilVersionAndLogsView::levelColor(QuilLogLevel level) {
    switch (level) {
        case QuilLogLevel::debug: return ui::color(T::textMuted);
        case QuilLogLevel::info: return ui::color(T::success);
        case QuilLogLevel::warn: return ui::color(T::warning);
        // Error, and any value outside the four listed, falls through to the danger colour.
        case QuilLogLevel::error: break;
    }
    return ui::color(T::danger);
}

void QuilVersionAndLogsView::reloadAll() {
    auto bundled = QuilReleaseLogReader::loadBundled(std::string_view(appName_), services_.resourcesDirectory);
    // Records bundled in the resources directory take precedence. The list supplied at
    // construction is used only when none are found.
    releases_ = bundled.empty() ? fallbackReleases_ : std::move(bundled);
    showReleases();
    readEntries();
}

void QuilVersionAndLogsView::readEntries() {
    // Fetches at most kShownEntries entries at or above the selected level, then syncs the rows to
    // match.
    entries_ = logger_.recentEntries(kShownEntries, selectedMinLevel_);
    showEntries();
}

void QuilVersionAndLogsView::selectMinLevel(QuilLogLevel level) {
    selectedMinLevel_ = level;
    // Also called for a level not chosen by a click. The matching segment is checked only if it is
    // not already checked, which keeps the filter control in step.
    if (QAbstractButton* s = filterSegment(level); s && !s->isChecked()) s->setChecked(true);
    readEntries();
}

void QuilVersionAndLogsView::refresh() { readEntries(); }

void QuilVersionAndLogsView::copyLog() {
    // The copy uses the same level filter as the view, capped at kCopiedEntries.
    const std::string text = logger_.exportPlainText(kCopiedEntries, selectedMinLevel_);
    QuilPasteboard& pasteboard = services_.pasteboard ? *services_.pasteboard : QuilPasteboard::general();
    // Clears the pasteboard before writing, so only the plain text remains on it.
    pasteboard.clearContents();
    pasteboard.setString(text);
    // Switches the caption to its "Copied" form.
    copiedToast_ = true;
    applyCopyCaption();
}

void QuilVersionAndLogsView::revealFolder() {
    // An injected reveal handler takes precedence over the default file manager reveal.
    if (services_.revealLog) services_.revealLog(logger_);
    else QuilFileManagerReveal::revealLog(logger_);
}

void QuilVersionAndLogsView::clearLog() {
    // The view re-reads after clearing, so the rows disappear and the empty-filter message
    // appears.
    logger_.clear();
    readEntries();
}

void QuilVersionAndLogsView::showReleases() {
    // The placeholder is created once, on the first call, and is then only shown or hidden.
    if (!noReleases_) {
        noReleases_ = ui::plainLabel(ui::text(say("No release log records found for this build.",
                                                  "Bu derleme için sürüm geçmişi kaydı bulunamadı.")),
                                     ui::font(QuilTextStyle::caption), ui::color(T::textSecondary), true);
        releaseRows_->addWidget(noReleases_);
    }
    ui::setShown(noReleases_, releases_.empty());
    // A release keeps its card while it stays in the log; a record never changes under its id.
    const QColor accent = ui::color(accentColor(palette_));
    releaseCards_->sync(
        releases_, [](const QuilReleaseLogRecord& record) { return record.id(); },
        [this, accent](const QuilReleaseLogRecord& record) -> QWidget* {
            auto* fill = ui::roundedFill(ui::color(T::surface1), 10);
            // Each card is named after its record id.
            fill->setObjectName(ui::text(record.id()));
            auto* v = new QVBoxLayout(fill);
            v->setContentsMargins(10, 10, 10, 10);
            v->setSpacing(5);
            // A record with toBuild 42, bumpKind "minor" and section "Added" reads "Build 42 ·
            // minor/Added".
            const std::string build = "Build " + std::to_string(record.toBuild) + " \u00B7 " + record.bumpKind + "/" +
                                      record.section;
            v->addWidget(row({ui::plainLabel(ui::text("v" + record.toVersion),
                                             mono(QuilTextStyle::subheadline, QuilFontWeight::bold), accent),
                              ui::plainLabel(ui::text(build), mono(QuilTextStyle::caption2), ui::color(T::textSecondary)),
                              nullptr,
                              ui::plainLabel(ui::text(record.shortDate()), mono(QuilTextStyle::caption2),
                                             ui::color(T::textMuted))},
                             8));
            // An empty summary adds no line. Each localized detail gets its own bulleted, wrapping
            // label.
            const std::string summary = record.localizedSummary(language_);
            if (!summary.empty())
                v->addWidget(ui::plainLabel(ui::text(summary), ui::font(QuilTextStyle::caption, QuilFontWeight::medium),
                                            ui::color(T::textPrimary), true));
            for (const auto& detail : record.localizedDetails(language_))
                v->addWidget(ui::plainLabel(ui::text("\u2022 " + detail), ui::font(QuilTextStyle::caption2),
                                            ui::color(T::textSecondary), true));
            return fill;
        },
        [](QWidget*, const QuilReleaseLogRecord&) {});
}

void QuilVersionAndLogsView::showEntries() {
    // Created once, like the release placeholder. The 8-point vertical margins give the lone
    // message some room.
    if (!noEntries_) {
        noEntries_ = ui::plainLabel(ui::text(say("No runtime log entries match the filter yet.",
                                                 "Filtreye uyan çalışma logu henüz yok.")),
                                    ui::font(QuilTextStyle::caption), ui::color(T::textSecondary), true);
        noEntries_->setContentsMargins(0, 8, 0, 8);
        logRows_->addWidget(noEntries_);
    }
    ui::setShown(noEntries_, entries_.empty());
    // An entry keeps its row, and a selection in its message, while it stays among those shown.
    const QColor accent = ui::withAlpha(ui::color(accentColor(palette_)), 0.9);
    QColor fillColor = ui::color(T::surface1);
    // The row fill is surface1 at 65% of its own opacity: a fully opaque colour becomes 0.65.
    fillColor.setAlphaF(fillColor.alphaF() * 0.65f);
    entryRows_->sync(
        entries_, [](const QuilLogEntry& entry) { return entry.id; },
        [fillColor, accent](const QuilLogEntry& entry) -> QWidget* { return new LogRow(entry, fillColor, accent); },
        [](QWidget*, const QuilLogEntry&) {});
}

void QuilVersionAndLogsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows requested by the program reload. Spontaneous shows from the window system skip
    // the reload, so they do not reread both lists.
    if (!event->spontaneous()) reloadAll();
}

void QuilVersionAndLogsView::paintEvent(QPaintEvent*) {
    // An embedded view paints nothing and leaves its background to the host.
    if (!onClose_) return;
    QPainter painter(this);
    QuilGroundBackground::paint(painter, QRectF(rect()), palette_, layoutDirection());
}

void QuilVersionAndLogsView::keyPressEvent(QKeyEvent* event) {
    // Escape closes only a closable view. Other keys, and Escape in an embedded view, go to the
    // base handler.
    if (onClose_ && event->key() == Qt::Key_Escape) {
        onClose_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quil
