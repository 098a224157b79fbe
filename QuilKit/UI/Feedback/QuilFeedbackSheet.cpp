/*
 * Builds the feedback form and keeps it in step with a shared QuilFeedbackSheetState. Each input
 * writes its value into the state and publishes. The state's changed signal runs sync, which
 * pushes the whole state back into the widgets under the syncing_ guard, shows hints and errors,
 * rebuilds screenshot tiles by id, and swaps the form for a receipt card once a receipt arrives.
 * Sending copies the form into a snapshot and uploads it on a background thread held by
 * UploadThreads. The receipt or error is then posted back to the application's thread, stored in
 * the state and published again.
 */
#include "QuilKit/UI/Feedback/QuilFeedbackSheet.h"

#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Services/QuilFeedbackService.h"
#include "QuilKit/UI/Look/QuilActivityIndicator.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Language/QuilLanguageEnvironment.h"
#include "QuilKit/UI/Desktop/QuilQtClipboardImageSource.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Rounds up, so a measured 22.3 becomes 23 and text or symbols are not clipped by a pixel.
int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

// Uploads run here, not on the interface thread, and outlive the form that started them; they
// are stopped and joined when the program ends.
class UploadThreads {
public:
    // Runs at program exit. The list is taken out under the lock so that joining happens without
    // holding it. Stop is requested on every thread first so they all wind down together; clearing
    // the vector then destroys each jthread, which joins it.
    ~UploadThreads() {
        std::vector<Run> stopping;
        {
            std::lock_guard lock(mutex_);
            stopping.swap(runs_);
        }
        for (auto& run : stopping) run.thread.request_stop();
        stopping.clear();  // joins
    }
    // Each call first drops runs whose job has returned, so the list does not grow with every
    // upload. It then starts the job on a new jthread, which hands the job its stop token.
    void start(std::function<void(std::stop_token)> job) {
        std::lock_guard lock(mutex_);
        // The flag is set as the thread's last step, so destroying a finished jthread here joins a
        // thread that is already done or just returning.
        std::erase_if(runs_, [](Run& r) { return r.finished->load(); });  // joins the finished ones
        // Shared because both the Run and the thread's closure hold it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        runs_.push_back({std::jthread([job = std::move(job), done](std::stop_token stop) {
                             job(stop);
                             done->store(true);
                         }),
                         done});
    }

private:
    struct Run {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex mutex_;
    std::vector<Run> runs_;
};

UploadThreads& uploadThreads() {
    // A function-local static: it is made on the first upload and destroyed at program exit, which
    // runs the stop-and-join in its destructor.
    static UploadThreads threads;
    return threads;
}

// Returns its argument, so a new widget can be wrapped in place.
QWidget* transparent(QWidget* w) {
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAutoFillBackground(false);
    return w;
}

// Margins are zero, so nested columns add only the spacing given here.
QVBoxLayout* column(QWidget* host, int spacing) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout* row(QWidget* host, int spacing) {
    auto* l = new QHBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A layout on a continuous rounded fill, optionally outlined.
class RoundedFill final : public QWidget {
public:
    RoundedFill(QColor fill, double radius, std::optional<QColor> border = std::nullopt)
        : fill_(fill), radius_(radius), border_(border) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void setFill(QColor fill) {
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), radius_), fill_);
        if (border_) ui::strokeInnerBorder(painter, QRectF(rect()), radius_, *border_);
    }

private:
    QColor fill_;
    double radius_;
    std::optional<QColor> border_;
};

// A symbol alone, without button chrome.
class PlainSymbolButton final : public QAbstractButton {
public:
    PlainSymbolButton(const char* symbol, double size, QColor color) : symbol_(symbol), size_(size), color_(color) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        // Four pixels of slack around the symbol: size 18 gives a 22 × 22 hint, and size 13 gives
        // 17 × 17.
        const int s = ceilInt(size_) + 4;
        return {s, s};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // While pressed, the symbol dims to 0.6.
        if (isDown()) painter.setOpacity(0.6);
        ui::drawSymbol(painter, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_), symbol_, color_);
    }

private:
    // Only the pointer is kept; the callers in this file pass string literals.
    const char* symbol_;
    double size_;
    QColor color_;
};

// A symbol followed by a line of text, both in one colour.
class SymbolLabel final : public QWidget {
public:
    SymbolLabel(const char* symbol, QString text, QFont font, QColor color, double symbolSize = 0)
        : symbol_(symbol), text_(std::move(text)), font_(std::move(font)), color_(color), symbolSize_(symbolSize) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // A symbol size of 0 makes the symbol match the font's line height.
    double side() const { return symbolSize_ > 0 ? symbolSize_ : QFontMetricsF(font_).height(); }
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {ceilInt(side() + kSpacing + m.horizontalAdvance(text_)), ceilInt(std::max(side(), m.height()))};
    }
    QSize minimumSizeHint() const override {
        const QFontMetricsF m(font_);
        // The minimum leaves room only for the symbol and an ellipsis, so the label can shrink and
        // elide its text instead of widening the row.
        return {ceilInt(side() + kSpacing + m.horizontalAdvance(QString(QChar(0x2026)))), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF m(font_);
        const double s = side();
        // Right to left puts the symbol at the right edge and the text to its left, aligned right.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        ui::drawSymbol(painter, QRectF(rtl ? width() - s : 0, (height() - s) / 2, s, s), symbol_, color_);
        painter.setFont(font_);
        painter.setPen(color_);
        // Clamped at 0, so a label narrower than its symbol elides its text to nothing rather than
        // getting a negative width.
        const double textWidth = std::max(0.0, width() - s - kSpacing);
        const QRectF text(rtl ? 0 : s + kSpacing, 0, textWidth, height());
        painter.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                         m.elidedText(text_, Qt::ElideRight, textWidth));
    }

private:
    static constexpr double kSpacing = 6;
    const char* symbol_;
    QString text_;
    QFont font_;
    QColor color_;
    double symbolSize_;
};

// One kind of feedback: its symbol and title on a tile that is lit while selected.
class KindTile final : public QAbstractButton {
public:
    KindTile(QuilFeedbackKind kind, QString title, QColor accent) : kind_(kind), accent_(accent) {
        setText(std::move(title));
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Checkable only for its look; whether a tile is checked is decided by sync.
        setCheckable(true);
        setAccessibleName(text());
    }
    QuilFeedbackKind kind() const { return kind_; }
    QFont titleFont() const {
        return ui::font(QuilTextStyle::caption, isChecked() ? QuilFontWeight::semibold : QuilFontWeight::medium);
    }
    QSize sizeHint() const override {
        // Measured with the semibold weight that a selected tile uses, so selecting a tile never
        // changes its width.
        const QFontMetricsF m(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
        return {ceilInt(2 * kHPad + kSymbol + kSpacing + m.horizontalAdvance(text())),
                ceilInt(2 * kVPad + std::max<double>(kSymbol, m.height()))};
    }
    // At least the padding plus the symbol: 2 × 10 + 13 = 33 wide, with the title fully elided.
    QSize minimumSizeHint() const override { return {ceilInt(2 * kHPad + kSymbol), sizeHint().height()}; }

protected:
    void nextCheckState() override {}  // the form's state decides, not the click
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (isDown()) painter.setOpacity(0.8);
        const bool selected = isChecked();
        const QRectF r(rect());
        // A selected tile gets the stronger surface and an accent outline at 0.85 alpha, and its
        // symbol also takes the accent colour.
        painter.fillPath(ui::continuousRoundedRect(r, 10), ui::color(selected ? T::surface3 : T::surface1));
        ui::strokeInnerBorder(painter, r, 10, selected ? ui::withAlpha(accent_, 0.85) : ui::color(T::borderSubtle));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF content = r.adjusted(kHPad, kVPad, -kHPad, -kVPad);
        const QRectF symbol(rtl ? content.right() - kSymbol : content.left(), content.center().y() - kSymbol / 2, kSymbol,
                            kSymbol);
        ui::drawSymbol(painter, symbol, symbolName(kind_), selected ? accent_ : ui::color(T::textSecondary));
        const QFont font = titleFont();
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRectF textRect =
            rtl ? content.adjusted(0, 0, -(kSymbol + kSpacing), 0) : content.adjusted(kSymbol + kSpacing, 0, 0, 0);
        painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    static constexpr double kHPad = 10, kVPad = 8, kSymbol = 13, kSpacing = 8;
    QuilFeedbackKind kind_;
    QColor accent_;
};

// The prominent filled button tinted with the palette's accent, with room for a small spinner
// before its text.
class ProminentButton final : public QAbstractButton {
public:
    ProminentButton(QString text, QFont font, QColor tint, double hPad, double vPad)
        : font_(std::move(font)), tint_(tint), hPad_(hPad), vPad_(vPad) {
        setText(std::move(text));
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        spinner_ = new QuilActivityIndicator(this);
        spinner_->hide();
    }
    void setBusy(bool busy) {
        // isVisibleTo(this) reads the spinner's own shown flag, so the check works before the
        // button itself is on screen. Repeating the current state causes no relayout.
        if (busy == spinner_->isVisibleTo(this)) return;
        spinner_->setVisible(busy);
        updateGeometry();
        placeSpinner();
    }
    bool isBusy() const { return spinner_->isVisibleTo(this); }
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        // When busy, the spinner's side plus 6 is added to the width, and the height is at least
        // the spinner's side.
        const double spinner = isBusy() ? QuilActivityIndicator::kSmallSide + kSpacing : 0;
        return {ceilInt(2 * (hPad_ + kBezel) + spinner + m.horizontalAdvance(text())),
                ceilInt(2 * (vPad_ + kBezel) + std::max<double>(m.height(), isBusy() ? QuilActivityIndicator::kSmallSide : 0))};
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeSpinner(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A disabled button dims to 0.55 and a pressed one to 0.8.
        if (!isEnabled()) painter.setOpacity(0.55);
        else if (isDown()) painter.setOpacity(0.8);
        const QRectF r = QRectF(rect()).adjusted(kBezel, kBezel, -kBezel, -kBezel);
        painter.fillPath(ui::continuousRoundedRect(r, 6), tint_);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double lead = isBusy() ? QuilActivityIndicator::kSmallSide + kSpacing : 0;
        const QRectF content = r.adjusted(hPad_, 0, -hPad_, 0);
        // The text is centred in the space left after the spinner's lead on the leading side.
        const QRectF textRect = rtl ? content.adjusted(0, 0, -lead, 0) : content.adjusted(lead, 0, 0, 0);
        painter.setFont(font_);
        painter.setPen(Qt::white);
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    // Places the spinner at the leading edge, inside the bezel and padding. It is rerun on every
    // resize because the right-to-left position depends on the width.
    void placeSpinner() {
        const int s = QuilActivityIndicator::kSmallSide;
        const int x = ceilInt(kBezel + hPad_);
        spinner_->setGeometry(layoutDirection() == Qt::RightToLeft ? width() - x - s : x, (height() - s) / 2, s, s);
    }
    static constexpr double kSpacing = 6, kBezel = 1;
    QFont font_;
    QColor tint_;
    double hPad_, vPad_;
    QuilActivityIndicator* spinner_ = nullptr;
};

// The picture of a screenshot: scaled to fill its frame, cut to the frame's rounded rectangle.
class Thumbnail final : public QWidget {
public:
    static constexpr int kWidth = 112, kHeight = 68;
    explicit Thumbnail(QImage image) : image_(std::move(image)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(ui::continuousRoundedRect(QRectF(rect()), 8));
        // Fills the frame and crops the overflow. A 1920 × 1080 image scales by max(112/1920,
        // 68/1080) ≈ 0.063 to about 121 × 68 and is centred, so about 4.5 pixels on each side fall
        // outside the clip.
        const QSizeF scaled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// Returns none when the dialog is cancelled or nothing is chosen; the filter lists both upper- and
// lower-case extensions.
std::optional<std::vector<std::filesystem::path>> chooseWithDialog(QWidget* parent, const QString& title) {
    const QStringList files = QFileDialog::getOpenFileNames(
        parent, title, QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.PNG *.JPG *.JPEG *.WEBP *.GIF)"));
    if (files.isEmpty()) return std::nullopt;
    std::vector<std::filesystem::path> out;
    for (const QString& f : files) out.emplace_back(f.toStdString());
    return out;
}

// The limit in whole mebibytes, rounded down by integer division, for the wording of the size
// error.
constexpr int kMaxScreenshotMB = static_cast<int>(QuilFeedbackService::maxScreenshotBytes / (1024 * 1024));

// A widget while it shows, else none.
template <class W>
W* shown(W* widget) {
    // Uses isHidden, the widget's own hidden flag, so the answer does not depend on whether the
    // sheet itself is on screen.
    return widget && !widget->isHidden() ? widget : nullptr;
}

}  // namespace

// state_ is shared rather than owned outright because an upload's closure keeps it alive even if
// the sheet is gone.
QuilFeedbackSheet::QuilFeedbackSheet(std::string appName, QuilAppVersion version, QuilProductPalette palette,
                                     QuilLanguage language, std::optional<std::string> baseURL,
                                     std::function<void()> onClose, Services services, QWidget* parent)
    : QWidget(parent),
      appName_(std::move(appName)),
      version_(std::move(version)),
      palette_(palette),
      language_(language),
      baseURL_(std::move(baseURL)),
      onClose_(std::move(onClose)),
      services_(std::move(services)),
      state_(std::make_shared<QuilFeedbackSheetState>()) {
    ui::quilContentLayoutDirection(this, language_);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setFocusPolicy(Qt::StrongFocus);

    // The page scrolls when the window is smaller than its content. The scroll area and its
    // viewport are see-through, so the ground that paintEvent draws shows behind them.
    auto* scroll = ui::glassScrollArea(this);
    transparent(scroll);
    transparent(scroll->viewport());

    auto* page = transparent(new QWidget);
    pageLayout_ = new QVBoxLayout(page);
    pageLayout_->setContentsMargins(20, 20, 20, 20);
    pageLayout_->setSpacing(16);
    pageLayout_->addWidget(buildHeaderRow());
    composer_ = buildComposerForm();
    // The form takes the spare room; without it (the receipt shows) the room stays below.
    pageLayout_->addWidget(composer_, 1);
    // A trailing stretch with factor 0; buildReceiptCard later inserts the receipt card before it,
    // at index 2.
    pageLayout_->addStretch(0);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);  // setWidget turns it on

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Every publish on the state runs sync; the direct call fills the widgets from the fresh state
    // once.
    connect(state_.get(), &QuilFeedbackSheetState::changed, this, [this] { sync(); });
    sync();
}

QuilFeedbackSheet::~QuilFeedbackSheet() = default;

std::string QuilFeedbackSheet::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language_);
}

Qt::Alignment QuilFeedbackSheet::leading() const {
    // Labels and inputs align by their text's own direction unless told otherwise: an English
    // fallback text would stay on the left of a right-to-left page, and an Arabic text typed in
    // the details would start at the left of it.
    return Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

QLabel* QuilFeedbackSheet::label(const QString& text, const QFont& font, const QColor& color, bool wraps) const {
    QLabel* made = ui::plainLabel(text, font, color, wraps);
    made->setAlignment(leading() | Qt::AlignVCenter);
    return made;
}

std::string QuilFeedbackSheet::subtitle(const std::string& appName, QuilLanguage language) {
    return quilText("Spotted a bug in " + appName +
                        ", have a feature wish, or a new app idea? Share your email and an optional screenshot.",
                    appName +
                        " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program fikriniz mi var? "
                        "E-postanız ve ekran görüntüsüyle bize yazın.",
                    std::nullopt, language);
}

// Exact, case-sensitive comparison against four types; anything else, including a type followed by
// parameters, is refused.
bool QuilFeedbackSheet::isAcceptedImageType(const std::string& mimeType) {
    return mimeType == "image/png" || mimeType == "image/jpeg" || mimeType == "image/webp" || mimeType == "image/gif";
}

QWidget* QuilFeedbackSheet::buildHeaderRow() {
    auto* header = transparent(new QWidget);
    auto* h = row(header, 12);
    // If the application name resolves, its own brand mark is shown; otherwise the current
    // application's mark is used.
    const auto identity = appIdentity::resolve(appName_);
    h->addWidget(new QuilBrandMark(28, identity ? QuilBrandMarkStyle::app(*identity) : QuilBrandMarkStyle::currentApp()),
                 0, Qt::AlignTop);
    auto* texts = transparent(new QWidget);
    auto* v = column(texts, 4);
    v->addWidget(label(ui::text(say("We continuously improve our programs by listening to you",
                                    "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz")),
                       ui::font(16, QuilFontWeight::bold), Qt::white, true));
    v->addWidget(label(ui::text(subtitle(appName_, language_)), ui::font(QuilTextStyle::caption),
                       ui::color(T::textSecondary), true));
    h->addWidget(texts, 1, Qt::AlignTop);
    // The close button exists only when the owner supplied a close action.
    if (onClose_) {
        auto* close = new PlainSymbolButton("xmark.circle.fill", 18, ui::color(T::textSecondary));
        closeButton_ = close;
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (onClose_) onClose_();
        });
        h->addWidget(close, 0, Qt::AlignTop);
    }
    return header;
}

QWidget* QuilFeedbackSheet::buildComposerForm() {
    auto* form = transparent(new QWidget);
    auto* v = column(form, 14);
    v->addWidget(buildKindCard());
    v->addWidget(buildFieldsCard(), 1);
    v->addWidget(buildScreenshotsCard());
    v->addWidget(buildErrorBanner());
    v->addWidget(buildActionRow());
    return form;
}

QWidget* QuilFeedbackSheet::buildKindCard() {
    auto* content = transparent(new QWidget);
    auto* v = column(content, 10);
    v->addWidget(label(ui::text(say("What is this about?", "Konu türü")),
                       ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), ui::color(T::textSecondary)));
    auto* grid = transparent(new QWidget);
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(8);
    const QColor accent = ui::color(accentColor(palette_));
    int index = 0;
    // Tiles go two per row in kind order, so index 4 lands in row 2, column 0. A click only sets
    // the state's kind and publishes; sync then checks this tile and unchecks the others.
    for (QuilFeedbackKind kind : kAllQuilFeedbackKinds) {
        auto* tile = new KindTile(kind, ui::text(title(kind, language_)), accent);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] {
            state_->kind = kind;
            state_->publish();
        });
        g->addWidget(tile, index / 2, index % 2);
        kindTiles_.push_back(tile);
        ++index;
    }
    // Equal stretch keeps both columns the same width.
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    v->addWidget(grid);
    return new QuilGlassCard(14, 14, content);
}

QWidget* QuilFeedbackSheet::buildFieldsCard() {
    auto* content = transparent(new QWidget);
    auto* v = column(content, 12);
    // A semibold caption above its input; the stretch lets the details editor grow inside its
    // column.
    auto fieldColumn = [&](const std::string& caption, QWidget* input, int stretch = 0) {
        auto* c = transparent(new QWidget);
        auto* l = column(c, 4);
        l->addWidget(label(ui::text(caption), ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                           ui::color(T::textSecondary)));
        l->addWidget(input, stretch);
        return c;
    };
    // member points at the state string this field edits, so one lambda serves the email, name and
    // subject fields.
    auto lineField = [&](const std::string& placeholder, std::string QuilFeedbackSheetState::*member) {
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(ui::text(placeholder));
        quilGlassInputField(edit, 6, 8, 5);
        edit->setAlignment(leading() | Qt::AlignVCenter);
        QPalette p = edit->palette();
        p.setColor(QPalette::PlaceholderText, ui::color(T::textMuted));
        edit->setPalette(p);
        connect(edit, &QLineEdit::textChanged, this, [this, member](const QString& text) {
            // sync's own setText also emits textChanged. The guard stops that echo from writing
            // back and publishing again, which would run sync inside sync.
            if (syncing_) return;
            state_.get()->*member = text.toStdString();
            state_->publish();
        });
        return edit;
    };
    emailField_ = lineField(say("you@example.com", "siz@ornek.com"), &QuilFeedbackSheetState::email);
    nameField_ = lineField(say("Optional", "Opsiyonel"), &QuilFeedbackSheetState::senderName);
    subjectField_ = lineField(say("Summarize in one line…", "Konuyu tek cümlede özetleyin…"), &QuilFeedbackSheetState::subject);

    auto* pair = transparent(new QWidget);
    auto* p = row(pair, 10);
    p->addWidget(fieldColumn(say("Your Email *", "E-posta Adresiniz *"), emailField_), 1);
    p->addWidget(fieldColumn(say("Name (optional)", "Adınız (opsiyonel)"), nameField_), 1);
    v->addWidget(pair);
    v->addWidget(fieldColumn(say("Short Title *", "Kısa Başlık *"), subjectField_));

    detailsEditor_ = new QPlainTextEdit;
    detailsEditor_->setFont(ui::font(13));
    // The frame, viewport, stylesheet and palette are all cleared so that the rounded frame around
    // the editor shows through.
    detailsEditor_->setFrameShape(QFrame::NoFrame);
    detailsEditor_->viewport()->setAutoFillBackground(false);
    detailsEditor_->setAttribute(Qt::WA_TranslucentBackground);
    detailsEditor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette ep = detailsEditor_->palette();
    ep.setColor(QPalette::Text, ui::color(T::textPrimary));
    ep.setColor(QPalette::Base, Qt::transparent);
    detailsEditor_->setPalette(ep);
    detailsEditor_->document()->setDocumentMargin(0);
    QTextOption editorText = detailsEditor_->document()->defaultTextOption();
    editorText.setAlignment(leading());
    detailsEditor_->document()->setDefaultTextOption(editorText);
    connect(detailsEditor_, &QPlainTextEdit::textChanged, this, [this] {
        if (syncing_) return;
        state_->message = detailsEditor_->toPlainText().toStdString();
        state_->publish();
    });
    auto* editorFrame = new RoundedFill(ui::color(T::surface1), 8, ui::color(T::borderSubtle));
    auto* ef = new QVBoxLayout(editorFrame);
    ef->setContentsMargins(6, 6, 6, 6);
    ef->addWidget(detailsEditor_);
    // The editor is never shorter than 105 and takes the page's spare room.
    detailsEditor_->setMinimumHeight(105);
    // Together with the vertical stretch in fieldColumn and the card's stretch in
    // buildComposerForm, this lets the page's spare height flow down to this frame.
    editorFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    v->addWidget(fieldColumn(say("Details *", "Detaylar / Fikriniz *"), editorFrame, 1), 1);
    return new QuilGlassCard(14, 14, content);
}

QWidget* QuilFeedbackSheet::buildScreenshotsCard() {
    auto* content = transparent(new QWidget);
    auto* v = column(content, 10);

    auto* top = transparent(new QWidget);
    auto* t = row(top, 8);
    t->addWidget(new SymbolLabel("photo.on.rectangle.angled",
                                 ui::text(say("Screenshots (optional, up to 5)", "Ekran Görüntüleri (opsiyonel, en fazla 5)")),
                                 ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), Qt::white),
                 1);
    auto glassButton = [](const std::string& text, const char* symbol) {
        auto* b = new QuilButton(ui::text(text), QuilGlassButtonStyle{false});
        b->setLabelFont(ui::font(QuilTextStyle::caption));
        b->setSymbolName(symbol);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    pasteButton_ = glassButton(say("Paste Clipboard", "Panodan Yapıştır"), "doc.on.clipboard");
    chooseButton_ = glassButton(say("Choose Image…", "Görsel Seç…"), "plus.circle");
    connect(pasteButton_, &QAbstractButton::clicked, this, [this] { pasteFromClipboard(); });
    connect(chooseButton_, &QAbstractButton::clicked, this, [this] { pickScreenshotsFromDisk(); });
    t->addWidget(pasteButton_);
    t->addWidget(chooseButton_);
    v->addWidget(top);

    hintLabel_ = label(QString(), ui::font(QuilTextStyle::caption2), ui::color(T::textSecondary), true);
    v->addWidget(hintLabel_);

    // The tiles sit in a scroll area with both scroll bars off, so a row wider than the card is
    // clipped instead of showing a bar.
    auto* strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    transparent(strip);
    transparent(strip->viewport());
    auto* tiles = transparent(new QWidget);
    tileRow_ = row(tiles, 10);
    // The stretch stays last, so tiles pack at the leading edge.
    tileRow_->addStretch(1);
    // tiles_ holds the tile widgets in tileRow_; syncTiles feeds it the screenshots, keyed by id.
    tiles_ = std::make_unique<QuilKeyedRows<std::string, QWidget, QHBoxLayout>>(tileRow_);
    strip->setWidget(tiles);
    tiles->setAutoFillBackground(false);
    tileStrip_ = strip;
    v->addWidget(strip);
    return new QuilGlassCard(14, 14, content);
}

QWidget* QuilFeedbackSheet::buildErrorBanner() {
    auto* banner = new RoundedFill(ui::withAlpha(ui::color(T::danger), 0.22), 10);
    auto* h = new QHBoxLayout(banner);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(8);
    auto* icon = new PlainSymbolButton("exclamationmark.triangle.fill", 13, ui::color(T::warning));
    // The warning sign is a PlainSymbolButton made inert: clicks pass through it and the cursor
    // stays an arrow.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setCursor(Qt::ArrowCursor);
    h->addWidget(icon, 0, Qt::AlignVCenter);
    errorLabel_ = label(QString(), ui::font(QuilTextStyle::caption), Qt::white, true);
    h->addWidget(errorLabel_, 1);
    errorBanner_ = banner;
    return banner;
}

QWidget* QuilFeedbackSheet::buildActionRow() {
    auto* actions = transparent(new QWidget);
    auto* h = row(actions, 10);
    auto* browser = new QuilButton(ui::text(say("Open in Browser", "Tarayıcıda Aç")), QuilGlassButtonStyle{false});
    browser->setLabelFont(ui::font(QuilTextStyle::caption));
    browser->setSymbolName("safari");
    browser->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    browserButton_ = browser;
    // Opens the web form with the kind chosen at the moment of the click, using the system opener
    // when none was injected.
    connect(browser, &QAbstractButton::clicked, this, [this] {
        QuilFeedbackService::openInBrowser(appName_, version_, state_->kind, language_, baseURL_,
                                           services_.opener ? *services_.opener : QuilURLOpener::system());
    });
    h->addWidget(browser);
    h->addStretch(1);
    h->addWidget(label(ui::text(appName_ + " v" + version_.shortVersion),
                       ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced),
                       ui::color(T::textMuted)));
    auto* send = new ProminentButton(ui::text(say("Send Feedback", "Geri Bildirimi Gönder")),
                                     ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                     ui::color(accentColor(palette_)), 14, 7);
    sendButton_ = send;
    connect(send, &QAbstractButton::clicked, this, [this] { submitFeedback(); });
    h->addWidget(send);
    return actions;
}

// Built on the first receipt only. Index 2 places the card after the header and the form and
// before the trailing stretch, so the spare height stays below the card.
void QuilFeedbackSheet::buildReceiptCard() {
    auto* content = transparent(new QWidget);
    auto* v = column(content, 12);

    auto* thanks = transparent(new QWidget);
    auto* t = row(thanks, 8);
    auto* seal = new PlainSymbolButton("checkmark.seal.fill", 22, ui::color(T::success));
    seal->setAttribute(Qt::WA_TransparentForMouseEvents);
    seal->setCursor(Qt::ArrowCursor);
    t->addWidget(seal);
    t->addWidget(label(ui::text(say("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!")),
                       ui::font(QuilTextStyle::headline), Qt::white, true),
                 1);
    v->addWidget(thanks);
    receiptMessage_ = label({}, ui::font(QuilTextStyle::callout), ui::color(T::textSecondary), true);
    v->addWidget(receiptMessage_);

    auto* reference = transparent(new QWidget);
    auto* r = row(reference, 10);
    auto* chip = new RoundedFill(ui::color(T::surface2), 8);
    auto* c = new QHBoxLayout(chip);
    c->setContentsMargins(10, 5, 10, 5);
    referenceLabel_ = label({}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold, QuilFontDesign::monospaced),
                            ui::color(T::textPrimary));
    referenceLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->addWidget(referenceLabel_);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    r->addWidget(chip);
    // The camera is drawn from the icon font: no installed text font has the camera emoji, which
    // would show as a missing-glyph box. One space of the caption font separates it from the count.
    const QFont caption = ui::font(QuilTextStyle::caption);
    attachmentsBadge_ = transparent(new QWidget);
    // The row spacing is the width of one caption-font space and the camera's side is the
    // caption's line height, so the icon and the number read like one line of text.
    auto* a = row(attachmentsBadge_, ceilInt(QFontMetricsF(caption).horizontalAdvance(QChar(' '))));
    auto* camera = new PlainSymbolButton("camera.fill", QFontMetricsF(caption).height(), ui::color(T::textSecondary));
    camera->setAttribute(Qt::WA_TransparentForMouseEvents);
    camera->setCursor(Qt::ArrowCursor);
    a->addWidget(camera);
    attachmentsLabel_ = label({}, caption, ui::color(T::textSecondary));
    a->addWidget(attachmentsLabel_);
    r->addWidget(attachmentsBadge_);
    r->addStretch(1);
    v->addWidget(reference);

    auto* buttons = transparent(new QWidget);
    auto* b = row(buttons, 8);
    b->setContentsMargins(0, 4, 0, 0);
    auto* another = new QuilButton(ui::text(say("Send Another Note", "Yeni Bildirim Gönder")), QuilGlassButtonStyle{false});
    another->setLabelFont(ui::font(QuilTextStyle::caption));
    another->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sendAnotherButton_ = another;
    connect(another, &QAbstractButton::clicked, this, [this] { sendAnotherNote(); });
    b->addWidget(another);
    b->addStretch(1);
    // Done appears only when the owner supplied a close action, as with the header's close button.
    if (onClose_) {
        auto* done = new ProminentButton(ui::text(say("Done", "Tamam")), ui::font(QuilTextStyle::body),
                                         ui::color(accentColor(palette_)), 10, 3);
        doneButton_ = done;
        connect(done, &QAbstractButton::clicked, this, [this] {
            if (onClose_) onClose_();
        });
        b->addWidget(done);
    }
    v->addWidget(buttons);
    receiptCard_ = new QuilGlassCard(20, 14, content);
    // Stays hidden until showReceipt fills it and shows it.
    receiptCard_->hide();
    pageLayout_->insertWidget(2, receiptCard_);
}

void QuilFeedbackSheet::showReceipt(const QuilFeedbackReceipt& receipt) {
    if (!receiptCard_) buildReceiptCard();
    receiptMessage_->setText(ui::text(receipt.message));
    referenceLabel_->setText(ui::text(say("Reference", "Takip Kodu") + ": " + receipt.referenceCode));
    // With no attachments, the count label keeps its old text and the whole badge is hidden.
    if (receipt.attachmentsCount >= 1)
        attachmentsLabel_->setText(QString::number(receipt.attachmentsCount));
    ui::setShown(attachmentsBadge_, receipt.attachmentsCount >= 1);
    ui::setShown(receiptCard_, true);
}

// These accessors return null unless the receipt card is shown; the attachment ones also need the
// badge to be shown.
QWidget* QuilFeedbackSheet::receiptCard() const { return shown(receiptCard_); }
QLabel* QuilFeedbackSheet::referenceLabel() const { return shown(receiptCard_) ? referenceLabel_ : nullptr; }
QLabel* QuilFeedbackSheet::attachmentsLabel() const {
    return shown(receiptCard_) && shown(attachmentsBadge_) ? attachmentsLabel_ : nullptr;
}
QWidget* QuilFeedbackSheet::attachmentsBadge() const {
    return shown(receiptCard_) ? shown(attachmentsBadge_) : nullptr;
}
QAbstractButton* QuilFeedbackSheet::sendAnotherButton() const {
    return shown(receiptCard_) ? sendAnotherButton_ : nullptr;
}
QAbstractButton* QuilFeedbackSheet::doneButton() const { return shown(receiptCard_) ? doneButton_ : nullptr; }

std::vector<QWidget*> QuilFeedbackSheet::screenshotTiles() const {
    std::vector<QWidget*> tiles;
    for (const auto& [id, tile] : tiles_->rows()) tiles.push_back(tile);
    return tiles;
}

QAbstractButton* QuilFeedbackSheet::kindTile(QuilFeedbackKind kind) const {
    // The cast holds because buildKindCard is the only code that fills kindTiles_, and it adds
    // only KindTile objects.
    for (QAbstractButton* tile : kindTiles_)
        if (static_cast<KindTile*>(tile)->kind() == kind) return tile;
    return nullptr;
}

QAbstractButton* QuilFeedbackSheet::removeButton(std::size_t tile) const {
    // An out-of-range index gives null; the button is found by the object name that syncTiles
    // gives it.
    if (tile >= tiles_->size()) return nullptr;
    return tiles_->rows()[tile].second->findChild<QAbstractButton*>(QStringLiteral("removeScreenshot"));
}

void QuilFeedbackSheet::sync() {
    const QuilFeedbackSheetState& s = *state_;
    // syncing_ covers only the writes into inputs, whose change signals would otherwise write back
    // into the state.
    syncing_ = true;
    for (QAbstractButton* tile : kindTiles_) {
        const bool selected = static_cast<KindTile*>(tile)->kind() == s.kind;
        // Only tiles whose selection changed are touched, so an unchanged tile is not repainted.
        if (tile->isChecked() != selected) {
            tile->setChecked(selected);
            tile->update();
        }
    }
    auto setField = [](QLineEdit* edit, const std::string& value) {
        const QString text = ui::text(value);
        // Comparing first keeps the cursor where the user is typing, because setText would move it
        // to the end.
        if (edit->text() != text) edit->setText(text);
    };
    setField(emailField_, s.email);
    setField(nameField_, s.senderName);
    setField(subjectField_, s.subject);
    if (const QString message = ui::text(s.message); detailsEditor_->toPlainText() != message)
        detailsEditor_->setPlainText(message);
    syncing_ = false;

    hintLabel_->setText(s.statusHint ? ui::text(*s.statusHint) : QString());
    ui::setShown(hintLabel_, s.statusHint.has_value());
    errorLabel_->setText(s.errorMessage ? ui::text(*s.errorMessage) : QString());
    ui::setShown(errorBanner_, s.errorMessage.has_value());
    syncTiles();

    auto* send = static_cast<ProminentButton*>(sendButton_);
    const QString sendText =
        ui::text(s.isSubmitting ? say("Sending…", "Gönderiliyor…") : say("Send Feedback", "Geri Bildirimi Gönder"));
    // The new label changes the button's width, so the layout is told.
    if (send->text() != sendText) {
        send->setText(sendText);
        send->updateGeometry();
    }
    // Busy shows the spinner, and disabling the button blocks a second send while one is running.
    send->setBusy(s.isSubmitting);
    send->setEnabled(!s.isSubmitting);

    // The receipt card is made for the first receipt and hidden while the form shows.
    if (s.receipt) showReceipt(*s.receipt);
    else if (receiptCard_) ui::setShown(receiptCard_, false);
    // The form and the receipt take turns: the form is hidden whenever a receipt is held.
    ui::setShown(composer_, !s.receipt);
}

void QuilFeedbackSheet::syncTiles() {
    ui::setShown(tileStrip_, !state_->screenshots.empty());
    // A screenshot keeps its tile while it stays attached.
    const bool changed = tiles_->sync(
        state_->screenshots, [](const QuilFeedbackScreenshot& shot) { return shot.id; },
        [this](const QuilFeedbackScreenshot& shot) -> QWidget* {
            // Each new screenshot gets a rounded tile of fixed width: a thumbnail when its bytes
            // decode, then its size and a remove button that removes by id, not by position.
            auto* tile = new RoundedFill(ui::color(T::surface1), 10);
            tile->setFixedWidth(kTileWidth);
            auto* v = new QVBoxLayout(tile);
            v->setContentsMargins(6, 6, 6, 6);
            v->setSpacing(4);
            QImage image;
            // loadFromData guesses the format from the bytes; a tile whose data does not decode
            // simply has no picture.
            if (image.loadFromData(reinterpret_cast<const uchar*>(shot.data.data()), static_cast<int>(shot.data.size())))
                v->addWidget(new Thumbnail(std::move(image)));
            auto* line = transparent(new QWidget);
            auto* l = row(line, 4);
            l->addWidget(label(ui::text(shot.formattedSize()),
                               ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced),
                               ui::color(T::textMuted)));
            l->addStretch(1);
            auto* remove = new PlainSymbolButton("xmark.circle.fill", ui::textStyleSize(QuilTextStyle::caption) + 2,
                                                 ui::color(T::danger));
            remove->setObjectName(QStringLiteral("removeScreenshot"));
            connect(remove, &QAbstractButton::clicked, this, [this, id = shot.id] { removeScreenshot(id); });
            l->addWidget(remove);
            v->addWidget(line);
            return tile;
        },
        [](QWidget*, const QuilFeedbackScreenshot&) {});
    // If nothing was added or removed, the alignment and height stay as they are.
    if (!changed) return;
    for (const auto& [id, tile] : tiles_->rows()) tileRow_->setAlignment(tile, Qt::AlignTop);
    int height = 0;
    // The strip's height is fixed to the tallest tile's hint, so it neither clips a tile nor keeps
    // extra room.
    for (const auto& [id, tile] : tiles_->rows()) height = std::max(height, tile->sizeHint().height());
    tileStrip_->setFixedHeight(height);
}

void QuilFeedbackSheet::removeScreenshot(const std::string& id) {
    // Every screenshot with that id is removed; publishing then makes sync drop its tile.
    std::erase_if(state_->screenshots, [&](const QuilFeedbackScreenshot& s) { return s.id == id; });
    state_->publish();
}

void QuilFeedbackSheet::sendAnotherNote() {
    // Kind, email and name carry over to the next note; the status hint and the submitting flag
    // are left as they are.
    state_->receipt.reset();
    state_->subject.clear();
    state_->message.clear();
    state_->screenshots.clear();
    state_->errorMessage.reset();
    state_->publish();
}

void QuilFeedbackSheet::submitFeedback() {
    QuilFeedbackSheetState& s = *state_;
    // Published before the upload starts, so the button shows busy and disabled and the old error
    // disappears at once.
    s.errorMessage.reset();
    s.isSubmitting = true;
    s.publish();

    // What is sent is what the form holds now; later edits change nothing of it.
    struct Snapshot {
        std::string appName;
        QuilAppVersion version;
        QuilLanguage language;
        std::optional<std::string> baseURL;
        QuilFeedbackKind kind;
        std::string email, senderName, subject, message;
        std::vector<QuilFeedbackScreenshot> screenshots;
    };
    // The sheet's fields and the screenshots are copied into the snapshot.
    auto snapshot = std::make_shared<Snapshot>(Snapshot{appName_, version_, language_, baseURL_, s.kind, s.email,
                                                        s.senderName, s.subject, s.message, s.screenshots});
    // An injected HTTP client is used when given; otherwise the shared platform client is used.
    platform::http::HttpClient* client = services_.httpClient ? services_.httpClient : &platform::http::httpClient();
    // The closure holds the state and the snapshot, not the sheet, so it stays valid if the sheet
    // is destroyed mid-upload. The stop token reaches submit, so program exit can cut the upload
    // short.
    uploadThreads().start([snapshot, client, state = state_](std::stop_token stop) mutable {
        std::optional<QuilFeedbackReceipt> receipt;
        std::string error;
        // The result is either a receipt or an error text; other exceptions report their what()
        // text.
        try {
            const Snapshot& f = *snapshot;
            receipt = QuilFeedbackService::submit(f.appName, f.version, f.kind, f.email, f.senderName, f.subject,
                                                  f.message, f.screenshots, f.language, f.baseURL, *client, stop);
        } catch (const QuilFeedbackError& e) {
            error = e.localizedDescription();
        } catch (const std::exception& e) {
            error = e.what();
        }
        QCoreApplication* app = QCoreApplication::instance();
        // With no application object there is no thread to report to, so the result is dropped.
        if (!app) return;
        // The state is handed over whole, so it is released on the interface thread.
        QMetaObject::invokeMethod(
            app,
            [state = std::move(state), receipt = std::move(receipt), error = std::move(error)] {
                // Runs on the application's thread: it clears the busy state, stores the receipt
                // or the error, and publishes so that sync shows it.
                state->isSubmitting = false;
                if (receipt) state->receipt = receipt;
                else state->errorMessage = error;
                state->publish();
            },
            Qt::QueuedConnection);
    });
}

void QuilFeedbackSheet::pasteFromClipboard() {
    QuilFeedbackSheetState& s = *state_;
    s.errorMessage.reset();
    // At the limit nothing is read, and the error is published at once.
    if (s.screenshots.size() >= static_cast<std::size_t>(QuilFeedbackService::maxScreenshots)) {
        s.errorMessage = QuilFeedbackError::tooManyScreenshots(QuilFeedbackService::maxScreenshots).localizedDescription();
        return s.publish();
    }
    // The system clipboard source is made on first use and shared; an injected source takes its
    // place when given.
    static QuilQtClipboardImageSource systemClipboard;
    QuilClipboardImageSource& clipboard = services_.clipboard ? *services_.clipboard : systemClipboard;
    auto shot = QuilFeedbackService::readScreenshotFromPasteboard(clipboard);
    // A missing image is a hint, not an error; an oversize image is refused with the limit given
    // in whole mebibytes.
    if (!shot) {
        s.statusHint = say("No image found on the clipboard right now. Take a screenshot first, then click Paste.",
                           "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a tıklayın.");
    } else if (shot->data.size() > static_cast<std::size_t>(QuilFeedbackService::maxScreenshotBytes)) {
        s.errorMessage = QuilFeedbackError::screenshotTooLarge(kMaxScreenshotMB).localizedDescription();
    } else {
        s.screenshots.push_back(std::move(*shot));
        s.statusHint = say("Screenshot pasted from clipboard.", "Panodaki ekran görüntüsü eklendi.");
    }
    s.publish();
}

void QuilFeedbackSheet::pickScreenshotsFromDisk() {
    QuilFeedbackSheetState& s = *state_;
    s.errorMessage.reset();
    // Published before the dialog, which blocks, so an old error does not stay on screen while the
    // user picks files.
    s.publish();
    const QString title = ui::text(say("Choose Image…", "Görsel Seç…"));
    auto files = services_.chooseImageFiles ? services_.chooseImageFiles(this) : chooseWithDialog(this, title);
    // If the dialog is cancelled, nothing changes.
    if (!files) return;
    for (const auto& file : *files) {
        // The limit is checked before each file: with room for two, the first two files are added
        // and the third stops the loop with the limit error.
        if (s.screenshots.size() >= static_cast<std::size_t>(QuilFeedbackService::maxScreenshots)) {
            s.errorMessage = QuilFeedbackError::tooManyScreenshots(QuilFeedbackService::maxScreenshots).localizedDescription();
            break;
        }
        const std::string name = file.filename().string();
        const std::string notAnImage = say("“" + name + "” is not a PNG, JPEG, WebP or GIF image.",
                                           "“" + name + "” bir PNG, JPEG, WebP veya GIF görseli değil.");
        std::optional<QuilFeedbackScreenshot> shot;
        try {
            shot = QuilFeedbackService::screenshotFromFile(file);
        } catch (const QuilFeedbackError& e) {
            // An error does not stop the loop; each later problem overwrites the message, so only
            // the last one shows.
            s.errorMessage = e.localizedDescription();
            continue;
        }
        if (!shot) {
            // Unreadable or empty files are passed over quietly; a file with bytes that are no image is named.
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            // A missing file or a 0-byte file leaves no message; a regular file that has bytes
            // gets the not-an-image message.
            if (!ec && size > 0 && std::filesystem::is_regular_file(file, ec)) s.errorMessage = notAnImage;
            continue;
        }
        // The content decides, not the name: a PNG saved without its extension is still a PNG.
        if (!isAcceptedImageType(shot->mimeType)) {
            s.errorMessage = notAnImage;
            continue;
        }
        s.screenshots.push_back(std::move(*shot));
    }
    s.publish();
}

// The whole sheet paints the palette's ground; the children are see-through, so it shows behind
// them.
void QuilFeedbackSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QuilGroundBackground::paint(painter, QRectF(rect()), palette_, layoutDirection());
}

void QuilFeedbackSheet::keyPressEvent(QKeyEvent* event) {
    // Escape closes the sheet only when a close action exists; otherwise the key goes on to
    // QWidget as usual.
    if (event->key() == Qt::Key_Escape && onClose_) {
        onClose_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quil
