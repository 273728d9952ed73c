/*
 * Lays out the about sheet as one column: a fixed header, a scrolling list of features and a
 * footer, with the dialog's width settled last from what the footer needs. The constructor decides
 * from the callback and the configured address whether the tip section exists; the footer does the
 * same for the site link. Clicks leave through the tip callback or the workspace, while the debug
 * button looks after itself. Everything is built once, so texts and colours are those found at
 * construction.
 */
#include "services/InfoView.h"

#include "platform/desktop/Workspace.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "services/AboutButtons.h"
#include "views/TextStyles.h"
#include "views/WelcomeFeatureRow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#ifndef MARBLETRAY_TIP_URL
#define MARBLETRAY_TIP_URL ""
#endif
#ifndef MARBLETRAY_WEBSITE_URL
#define MARBLETRAY_WEBSITE_URL ""
#endif

namespace marbletray {
namespace {

constexpr int headerSymbolSize = 52;

// One row of the list. The keys stay plain pointers to literals, as qtTrId takes them, and are
// translated when the row is made.
struct Feature
{
    const char* symbol;
    QColor color;
    const char* titleKey;
    const char* subtitleKey;
};

// Standard colours the palette does not name.
const QColor indigo(88, 86, 214);
const QColor teal(48, 176, 199);
const QColor mint(0, 199, 190);

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes one role in a copy of the widget's palette. The colour is taken at the time of the call.
void makeSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    widget->setPalette(palette);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The symbol painted with a top-to-bottom gradient from `color` to `color` at 70 %.
QPixmap gradientSymbol(const QString& name, int size, const QColor& color, qreal ratio)
{
    // The glyph serves as a mask: its black never shows, only its alpha counts.
    QImage glyph = Symbols::image(name, size, Qt::black, ratio);
    QImage painted(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    // From here the painter works in logical units: at ratio 2, drawing from 0 to 52 covers 104
    // device pixels.
    painted.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the half-transparent end of the gradient would let
    // them through.
    painted.fill(Qt::transparent);
    QPainter painter(&painted);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, Palette::withAlpha(color, 0.7));
    painter.fillRect(QRectF(0, 0, size, size), gradient);
    // DestinationIn keeps what is already painted, multiplied by the alpha of what is drawn next:
    // the gradient survives inside the glyph and vanishes around it.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QRectF(0, 0, size, size), glyph);
    // Painting has to be finished before the image is converted.
    painter.end();
    return QPixmap::fromImage(painted);
}

QIcon symbolIcon(const QString& name, int size, const QColor& color, qreal ratio)
{
    return QIcon(QPixmap::fromImage(Symbols::image(name, size, color, ratio)));
}

} // namespace

InfoView::Options InfoView::Options::configured()
{
    // QStringLiteral needs string literals, so the build must define these macros with their
    // quotes. The version has no default here, unlike the two addresses.
    return {QUrl(QStringLiteral(MARBLETRAY_TIP_URL)), QUrl(QStringLiteral(MARBLETRAY_WEBSITE_URL)),
            QStringLiteral(MARBLETRAY_VERSION)};
}

InfoView::InfoView(Workspace& workspace, std::function<void()> openTip, QWidget* parent)
    : InfoView(workspace, std::move(openTip), Options::configured(), parent)
{}

InfoView::InfoView(Workspace& workspace, std::function<void()> openTip, const Options& options,
                   QWidget* parent)
    : QDialog(parent)
    , m_workspace(workspace)
    , m_openTip(std::move(openTip))
    , m_options(options)
{
    setObjectName(QStringLiteral("infoViewDialog"));
    setWindowTitle(qtTrId("settings.tab.about"));
    // Blocks input to the parent window only, and takes effect only if set before the dialog is
    // shown.
    setWindowModality(Qt::WindowModal);
    // Its height may give way on a small screen: the features scroll.
    setMaximumHeight(fixedHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    // The tip section needs both a callback and a usable address. The stretch of 1 gives the
    // features the spare height, and they are the part that scrolls when height is short.
    column->addWidget(makeFeatures(m_openTip && isUsableAddress(m_options.tipPage)), 1);
    column->addWidget(divider(this));
    QWidget* footer = makeFooter();
    column->addWidget(footer);
    // As wide as the footer needs in the fonts it is drawn in: no label or button is cut.
    const int width = std::max(fixedWidth, footer->minimumSizeHint().width());
    // A footer needing 410 makes the sheet 410 wide; one needing 300 leaves it at 360. The footer
    // must therefore be complete before it is measured. The height is only a starting size under
    // the maximum set above.
    setFixedWidth(width);
    resize(width, fixedHeight);
}

QString InfoView::displayedVersion(const QString& version)
{
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

bool InfoView::isUsableAddress(const QUrl& url)
{
    // Each condition can refuse alone: plain http, a missing host, or a user name in front of the
    // host. QUrl lower-cases the scheme while parsing, so an address written with "HTTPS" passes
    // too.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

QWidget* InfoView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 24, 0, 16);
    stack->setSpacing(8);

    auto* symbol = new QLabel(header);
    symbol->setObjectName(QStringLiteral("appSymbolLabel"));
    symbol->setPixmap(gradientSymbol(QStringLiteral("link.circle.fill"), headerSymbolSize,
                                     palette().color(QPalette::Highlight), devicePixelRatioF()));
    stack->addWidget(symbol, 0, Qt::AlignHCenter);

    // The product name goes through the table like every text: as written without an entry.
    auto* name = plainLabel(qtTrId("MarbleTray"), header);
    name->setObjectName(QStringLiteral("appNameLabel"));
    QFont font = name->font();
    // Scales the desktop's own font instead of fixing a size: 13 points become 22, 10 points about
    // 16.9.
    font.setPointSizeF(font.pointSizeF() * 22.0 / 13.0);
    font.setBold(true);
    name->setFont(font);
    stack->addWidget(name, 0, Qt::AlignHCenter);
    return header;
}

QWidget* InfoView::makeFeatures(bool withTip)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("featuresScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the wrapping labels break their lines there;
    // with no horizontal scroll bar, anything wider would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 16, 20, 16);
    stack->setSpacing(10);

    auto* subtitle = plainLabel(qtTrId("welcome.subtitle"), content);
    subtitle->setObjectName(QStringLiteral("welcomeSubtitleLabel"));
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    QFont subtitleFont = TextStyles::font(TextStyles::Style::Subheadline, subtitle->font());
    subtitleFont.setWeight(QFont::Medium);
    subtitle->setFont(subtitleFont);
    subtitle->setContentsMargins(0, 0, 0, 4);
    makeSecondary(subtitle);
    stack->addWidget(subtitle);

    // Filled at each call because the palette's colours are looked up here. The order is the order
    // on screen, and the keys must match entries in the translations.
    const Feature features[] = {
        {"folder.fill", Palette::system(Palette::SystemColor::Blue), "welcome.featureFolders",
         "welcome.featureFoldersDesc"},
        {"doc.fill", Palette::system(Palette::SystemColor::Orange), "welcome.featureFiles",
         "welcome.featureFilesDesc"},
        {"globe", Palette::system(Palette::SystemColor::Green), "welcome.featureWeb",
         "welcome.featureWebDesc"},
        {"externaldrive.connected.to.line.below.fill", Palette::system(Palette::SystemColor::Blue),
         "welcome.featureNetwork", "welcome.featureNetworkDesc"},
        {"keyboard", Palette::system(Palette::SystemColor::Orange), "pro.featureShortcut",
         "pro.featureShortcutDesc"},
        {"arrow.up.arrow.down.square", indigo, "pro.featureSync", "pro.featureSyncDesc"},
        {"menubar.rectangle", teal, "pro.featureMenuletIcon", "pro.featureMenuletIconDesc"},
        {"square.grid.2x2", mint, "pro.featureWidgets", "pro.featureWidgetsDesc"},
    };
    for (const Feature& feature : features) {
        stack->addWidget(new WelcomeFeatureRow(QString::fromLatin1(feature.symbol), feature.color,
                                               qtTrId(feature.titleKey), qtTrId(feature.subtitleKey),
                                               content));
    }

    if (withTip) {
        auto* line = divider(content);
        stack->addSpacing(4);
        stack->addWidget(line);
        stack->addSpacing(4);

        auto* tip = AboutButtons::tip(content);
        tip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Calling an empty std::function throws, so the callback is tested again at the click.
        connect(tip, &QPushButton::clicked, this, [this] {
            // Opens the page only: the tip prompt's count, deferral and refusal stay as they are.
            if (m_openTip)
                m_openTip();
        });
        stack->addWidget(tip);

        auto* tipSubtitle = plainLabel(qtTrId("tip.subtitle"), content);
        tipSubtitle->setObjectName(QStringLiteral("tipSubtitleLabel"));
        tipSubtitle->setWordWrap(true);
        tipSubtitle->setAlignment(Qt::AlignHCenter);
        tipSubtitle->setFont(TextStyles::font(TextStyles::Style::Caption2, tipSubtitle->font()));
        makeSecondary(tipSubtitle);
        stack->addWidget(tipSubtitle);
    }
    // Takes up spare height, so the rows stay together at the top when the content is shorter than
    // the viewport.
    stack->addStretch(1);
    // The scroll area takes ownership here. The layout has to be on the content before this call,
    // or the content would not be sized by it.
    scroll->setWidget(content);
    return scroll;
}

QWidget* InfoView::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    const QFont caption = TextStyles::font(TextStyles::Style::Caption, font());

    const QString versionText =
        Sentence::text("about.version %@", OwnWords(displayedVersion(m_options.version)));
    // All three pairs must deduce to the same type, a const char pointer and a QString, or the
    // braced list does not compile. The order is left to right in the footer.
    for (const auto& [objectName, text] :
         {std::pair{"versionLabel", versionText}, std::pair{"separatorLabel", QStringLiteral("·")},
          std::pair{"copyrightLabel", qtTrId("about.copyright")}}) {
        auto* label = plainLabel(text, footer);
        label->setObjectName(QString::fromLatin1(objectName));
        label->setFont(caption);
        makeSecondary(label);
        row->addWidget(label);
    }

    // Without a usable address the link is left out altogether, not shown disabled.
    if (isUsableAddress(m_options.webSite)) {
        auto* globe = new QToolButton(footer);
        globe->setObjectName(QStringLiteral("webSiteToolButton"));
        globe->setAutoRaise(true);
        globe->setCursor(Qt::PointingHandCursor);
        globe->setToolTip(PlainText::toolTip(m_options.webSite.toDisplayString()));
        // The globe is as tall as a line of the caption text, so it grows with the user's font.
        const int size = QFontMetrics(caption).height();
        globe->setIconSize(QSize(size, size));
        globe->setIcon(
            symbolIcon(QStringLiteral("globe"), size, palette().color(QPalette::Link), devicePixelRatioF()));
        connect(globe, &QToolButton::clicked, this, [this] { m_workspace.openAsync(m_options.webSite); });
        row->addWidget(globe);
    }
    // Pushes the debug switch and the close button to the right edge.
    row->addStretch(1);

    row->addWidget(AboutButtons::debugMode(footer));

    auto* close = new QPushButton(qtTrId("settings.close"), footer);
    close->setObjectName(QStringLiteral("closePushButton"));
    close->setFont(caption);
    // The tip and debug buttons are not auto-default either, so Enter presses none of them by
    // default. Escape still closes the sheet through QDialog.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    return footer;
}

} // namespace marbletray
