/*
 * Paints a weather snapshot as one or two lines of text with a symbol, and opens a forecast page
 * on a click. A style selects two things: lookOf() gives the measures and items() gives the order
 * of the contents. paintEvent() turns each item into a measured piece, shares out the width of the
 * line and then draws from left to right. The data is fixed at construction, so each repaint shows
 * the same values. text() supplies both the painted words and the accessible name.
 */
#include "menu/WeatherRowView.h"

#include "menu/MenuRowHost.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "widgets/WeatherTemperature.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace marbletray {

namespace {

// The forecast site; its own page when there is no place.
const QString forecastSite = QStringLiteral("https://www.windy.com/");

// How one look lays out its lines.
struct Look
{
    // lookOf() fills these fields by position, so a field added or moved here has to be added or
    // moved in each of its lists too.
    int leading = 14;
    int trailing = 14;
    int spacing = 6;
    int secondLineSpacing = 6;
    int symbolSize = 14;
    int symbolFrame = 0; // 0: the symbol's own width
    int currentSize = 14;
    QFont::Weight placeWeight = QFont::Normal;
    int spacerMinimum = 4;
    bool onGradient = false;
};

// Read against the fields of Look, Brume has margins of 20 and 10, a 14-pixel symbol in a frame of
// 16, a temperature of size 12 and no gradient.
Look lookOf(WeatherDisplayStyle style)
{
    switch (style) {
    case WeatherDisplayStyle::Aurora:
        return {14, 14, 6, 6, 14, 0, 14, QFont::DemiBold, 4, true};
    case WeatherDisplayStyle::Brume:
        return {20, 10, 6, 6, 14, 16, 12, QFont::Normal, 4, false};
    case WeatherDisplayStyle::Horizon:
        return {14, 14, 6, 6, 14, 16, 14, QFont::DemiBold, 0, true};
    case WeatherDisplayStyle::Cristal:
        return {14, 14, 6, 4, 14, 16, 14, QFont::Medium, 0, false};
    case WeatherDisplayStyle::Zephyr:
        return {20, 10, 5, 5, 12, 14, 12, QFont::Normal, 4, false};
    }
    return {};
}

// One thing drawn on a line.
struct Piece
{
    WeatherRowView::Item item;
    QString text;
    QFont font;
    QColor color;
    // The room the piece takes up on its line. It starts as the measured width and may be reduced
    // when the line is too long.
    int width = 0;
};

QFont roundedBold(int pixelSize)
{
    return MenuRowHost::font(pixelSize, QFont::Bold);
}

// The order of the tests decides for names that match more than one: "cloud.bolt.rain" is yellow
// because bolt is tested before rain, while "cloud.sun.rain" is cyan because sun counts only at
// the start.
QColor symbolTint(const QString& symbol, const QColor& fallback)
{
    // The condition's own colours stand in for a multicolour symbol.
    if (symbol.startsWith(QLatin1String("sun")) || symbol.startsWith(QLatin1String("moon")) ||
        symbol.contains(QLatin1String("bolt")))
        return Palette::system(Palette::SystemColor::Yellow);
    if (symbol.contains(QLatin1String("rain")) || symbol.contains(QLatin1String("drizzle")) ||
        symbol.contains(QLatin1String("snow")) || symbol.contains(QLatin1String("sleet")))
        return Palette::system(Palette::SystemColor::Cyan);
    return fallback;
}

} // namespace

// The weather is copied into the row, but the workspace is kept by reference and must outlive it.
WeatherRowView::WeatherRowView(const WeatherData& weather, WeatherTemperatureUnit unit, Workspace& workspace,
                               WeatherDisplayStyle style, QWidget* parent)
    : QWidget(parent)
    , m_weather(weather)
    , m_unit(unit)
    , m_workspace(workspace)
    , m_style(style)
{
    setObjectName(QStringLiteral("weatherRowView"));
    setCursor(Qt::PointingHandCursor);
    // text() reads the weather and the unit, both already set by the initialiser list. Without
    // this a screen reader would get nothing from the row, whose words are only painted.
    setAccessibleName(text(Item::Place) + QLatin1Char(' ') + text(Item::Current));
}

int WeatherRowView::rowHeight(WeatherDisplayStyle style)
{
    switch (style) {
    case WeatherDisplayStyle::Aurora:
        return 30;
    case WeatherDisplayStyle::Brume:
        return 28;
    case WeatherDisplayStyle::Horizon:
    case WeatherDisplayStyle::Cristal:
        return 44;
    case WeatherDisplayStyle::Zephyr:
        return 24;
    }
    return 30;
}

// What follows Place on a line is pushed towards the trailing edge, so the order here also sets
// the alignment. Every look needs at least one line, since paintEvent() divides by their number.
QList<QList<WeatherRowView::Item>> WeatherRowView::items(WeatherDisplayStyle style)
{
    switch (style) {
    case WeatherDisplayStyle::Aurora:
    case WeatherDisplayStyle::Brume:
        return {{Item::Symbol, Item::Current, Item::Place, Item::MinMax}};
    case WeatherDisplayStyle::Horizon:
        return {{Item::Symbol, Item::Current, Item::Place}, {Item::MinMax, Item::Condition}};
    case WeatherDisplayStyle::Cristal:
        return {{Item::Symbol, Item::Current, Item::Place, Item::MinMax}, {Item::Condition}};
    case WeatherDisplayStyle::Zephyr:
        return {{Item::Symbol, Item::Place, Item::Current}};
    }
    return {};
}

bool WeatherRowView::hasGradient(WeatherDisplayStyle style)
{
    return lookOf(style).onGradient;
}

// Both coordinates must be there and in range, otherwise the plain site opens. A latitude of
// 48.8566 and a longitude of 2.3522 give the path 48.857/2.352 and the map centre 48.857,2.352 at
// zoom 9. QString::number always writes a decimal point, whatever the user's locale, so the commas
// remain separators.
QUrl WeatherRowView::forecastPage(const WeatherData& weather)
{
    if (weather.latitude && weather.longitude && std::isfinite(*weather.latitude) &&
        std::isfinite(*weather.longitude) && std::fabs(*weather.latitude) <= 90 &&
        std::fabs(*weather.longitude) <= 180) {
        // windy.com opens its forecast table for the path's "latitude/longitude" (no key, no
        // account) on its map centred there ("latitude,longitude,zoom").
        return QUrl(QStringLiteral("https://www.windy.com/%1/%2?%1,%2,9")
                        .arg(QString::number(*weather.latitude, 'f', 3),
                             QString::number(*weather.longitude, 'f', 3)));
    }
    return QUrl(forecastSite);
}

QString WeatherRowView::text(Item item) const
{
    switch (item) {
    // This is the name of the symbol, used for choosing its image and tint, not words to be shown.
    case Item::Symbol:
        return m_weather.conditionIcon();
    case Item::Current:
        return WeatherTemperature::formatTemp(m_weather.temperatureCurrent, m_unit);
    case Item::Place:
        return PlainText::oneLine(m_weather.cityName);
    case Item::MinMax:
        return Sentence::text("weather.minMax %@ %@",
                              OwnWords(WeatherTemperature::formatTemp(m_weather.temperatureMin, m_unit)),
                              OwnWords(WeatherTemperature::formatMaxTemp(m_weather, m_unit)));
    case Item::Condition:
        return m_weather.conditionDescription();
    }
    return {};
}

QSize WeatherRowView::sizeHint() const
{
    return {MenuRowHost::rowWidth, rowHeight(m_style)};
}

void WeatherRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // The whole row is the button, spaces between its texts included.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_workspace.openAsync(forecastPage(m_weather));
    // Accepted for every button, so that no release over the row travels on to the parent widget.
    event->accept();
}

void WeatherRowView::paintEvent(QPaintEvent*)
{
    const Look look = lookOf(m_style);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QColor white(Qt::white);
    const QColor primary = look.onGradient ? white : MenuRowHost::primary(this);
    const QColor secondary = MenuRowHost::secondary(this);
    if (look.onGradient) {
        const std::array<QColor, 2> colours = WeatherTemperature::temperatureGradient(m_weather);
        // The pill is inset by 10 on both sides while the gradient looks start their content at
        // 14, which leaves 4 pixels of colour before the symbol.
        const QRectF pill = QRectF(rect()).adjusted(10, 0, -10, 0);
        QLinearGradient gradient(pill.topLeft(), pill.topRight());
        gradient.setColorAt(0, colours[0]);
        gradient.setColorAt(1, colours[1]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(pill, 8, 8);
    }

    auto pieceFor = [&](Item item) {
        Piece piece{item, text(item), {}, primary, 0};
        switch (item) {
        case Item::Symbol:
            // Returns before the measuring below, because the piece's text is a symbol name and
            // its width would mean nothing. A frame of 0 falls back to the symbol size.
            piece.width = look.symbolFrame > 0 ? look.symbolFrame : look.symbolSize;
            piece.color = symbolTint(piece.text, look.onGradient ? white : secondary);
            return piece;
        case Item::Current:
            piece.font = roundedBold(look.currentSize);
            break;
        case Item::Place:
            piece.font = MenuRowHost::font(12, look.placeWeight);
            break;
        case Item::MinMax:
            piece.font = MenuRowHost::font(11);
            piece.color = look.onGradient ? Palette::withAlpha(white, 0.7) : secondary;
            break;
        case Item::Condition:
            piece.font = MenuRowHost::font(11);
            piece.color = look.onGradient ? Palette::withAlpha(white, 0.6) : secondary;
            break;
        }
        piece.width = QFontMetrics(piece.font).horizontalAdvance(piece.text);
        return piece;
    };

    const QList<QList<Item>> lines = items(m_style);
    const int contentTop = look.onGradient || m_style == WeatherDisplayStyle::Cristal ? 6
                           : m_style == WeatherDisplayStyle::Zephyr                   ? 3
                                                                                      : 5;
    // Takes off the top and bottom margins and 2 pixels between lines. Aurora gets 30 - 12 = 18
    // for its single line, Horizon (44 - 12 - 2) / 2 = 15 for each of two.
    const int lineHeight = (height() - 2 * contentTop - (lines.size() - 1) * 2) / int(lines.size());
    for (int l = 0; l < lines.size(); ++l) {
        const bool second = l > 0;
        const int spacing = second ? look.secondLineSpacing : look.spacing;
        // The indent of 22 is the symbol frame of 16 plus the spacing of 6 in both two-line looks,
        // so the second line starts below the temperature. Change these numbers together.
        const int left = look.leading + (second ? 22 : 0);
        const int right = width() - look.trailing;
        const QRect band(left, contentTop + l * (lineHeight + 2), std::max(0, right - left), lineHeight);

        QList<Piece> pieces;
        for (const Item item : lines[l])
            pieces << pieceFor(item);
        // Which piece the flexible space follows: after the place, or after the condition.
        qsizetype spacerAfter = -1;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (pieces[i].item == Item::Place || (second && pieces[i].item == Item::Condition))
                spacerAfter = i;
        }
        int natural = 0;
        for (const Piece& piece : pieces)
            natural += piece.width;
        natural += spacing * int(pieces.size() - 1);
        // Where the flexible space comes last on its line it separates nothing, so no minimum is
        // asked for.
        const int minimumSpacer =
            spacerAfter >= 0 && spacerAfter + 1 < pieces.size() ? look.spacerMinimum : 0;
        int spacer = band.width() - natural - (spacerAfter + 1 < pieces.size() ? spacing : 0);
        if (spacer < minimumSpacer) {
            // Too long: the place (or the condition) gives way and is cut.
            for (Piece& piece : pieces) {
                if (piece.item == Item::Place || piece.item == Item::Condition) {
                    // Takes exactly what is lacking, but never more than the piece has. With a
                    // spacer of -20 and a minimum of 4, a place 80 wide shrinks to 56 and the
                    // spacer ends at 4.
                    const int shrink = std::min(piece.width, minimumSpacer - spacer);
                    piece.width -= shrink;
                    spacer += shrink;
                    piece.text = QFontMetrics(piece.font).elidedText(piece.text, Qt::ElideRight, piece.width);
                }
            }
        }
        // Still needed after the shrinking: a piece narrower than the shortage ends at width 0
        // with the spacer below its minimum.
        spacer = std::max(spacer, minimumSpacer);

        int x = band.left();
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (piece.item == Item::Symbol) {
                const int top = band.top() + (band.height() - look.symbolSize) / 2;
                // Centres the symbol in its frame: 14 in a frame of 16 leaves 1 pixel on each
                // side.
                const int inset = (piece.width - look.symbolSize) / 2;
                painter.drawImage(
                    QRect(x + inset, top, look.symbolSize, look.symbolSize),
                    Symbols::image(piece.text, look.symbolSize, piece.color, devicePixelRatioF()));
            } else {
                painter.setFont(piece.font);
                painter.setPen(piece.color);
                // The rectangle is one pixel wider than the measured text so that rounding does
                // not clip the last glyph. The position advances by the measured width alone, so
                // nothing after it moves.
                painter.drawText(QRect(x, band.top(), piece.width + 1, band.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
            }
            x += piece.width + spacing;
            if (i == spacerAfter)
                x += spacer;
        }
    }
}

} // namespace marbletray
