/*
 * Makes the picture of a slot: favicon, glyph chip or application icon, at a size in points and a
 * screen's pixel ratio. pixmap() is the way in: without a cache it calls makePixmap() directly,
 * with one it first builds a signature of what the picture depends on and lets the cache decide
 * whether to call it. The widget goes through the same function but passes no cache.
 */
#include "menu/BriskLaunchIconImage.h"

#include "launch/BriskLaunchManager.h"
#include "menu/BriskLaunchGlyphChip.h"
#include "menu/MenuIconCache.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace marbletray {

namespace {

QImage decodedFavicon(const BriskLaunchApp& app)
{
    // A null image stands for both no usable favicon and bytes that don't decode; callers then
    // fall back to the glyph.
    if (!app.isWeb() || app.bypassesFavicon() || !app.faviconData || app.faviconData->isEmpty())
        return {};
    return QImage::fromData(*app.faviconData);
}

QPixmap makePixmap(const BriskLaunchApp& app, int size, qreal ratio, const QColor& primary,
                   BriskLaunchManager& manager)
{
    // The pixmap is built in device pixels: size 32 at ratio 1.5 gives 48 by 48, and setting the
    // ratio on it makes it draw as 32 points again.
    const QSize devicePixels(qRound(size * ratio), qRound(size * ratio));
    if (app.isWeb()) {
        const QImage favicon = decodedFavicon(app);
        if (!favicon.isNull()) {
            // A favicon that is not square is stretched to fill the square.
            QPixmap pixmap = QPixmap::fromImage(
                favicon.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(ratio);
            return pixmap;
        }
        QPixmap pixmap(devicePixels);
        // The ratio has to be set before the painter opens, so that the chip can be drawn in
        // points. The fill is needed because a new pixmap's contents are undefined.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        BriskLaunchGlyphChip::paint(painter, QRectF(0, 0, size, size), app.effectiveGlyph(), app.bgColorKey,
                                    primary);
        return pixmap;
    }
    QPixmap pixmap = manager.appIcon(app).pixmap(QSize(size, size), ratio);
    if (pixmap.isNull()) {
        // An icon theme without even a generic application icon: the name's first letter.
        BriskLaunchApp letter = app;
        // The copy must count as a web slot: the nested call then takes the web branch and ends
        // there, whereas an application slot would come back to this point without end.
        letter.urlString = QString();
        letter.bypassFavicon = true;
        return makePixmap(letter, size, ratio, primary, manager);
    }
    // A theme may hold only smaller icons: one of 24 by 24 is enlarged to 48 by 48 here. Unlike a
    // favicon, an icon that is not square keeps its proportions.
    if (pixmap.size() != devicePixels)
        pixmap = pixmap.scaled(devicePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// What the picture depends on, so that a cached one is used only while it still holds. A
// favicon's are its bytes: it is decoded only when they are new (undecodable ones included).
QByteArray signatureOf(const BriskLaunchApp& app, const QColor& primary)
{
    // The text colour and the palette's key make a cached picture lapse when the colours change.
    // Favicons carry them too, since bytes that don't decode end as a glyph drawn in those
    // colours.
    const QByteArray look = primary.name(QColor::HexArgb).toUtf8() + '\n' +
                            QByteArray::number(QGuiApplication::palette().cacheKey()) + '\n';
    if (!app.isWeb())
        return "app:" + app.bundleIdentifier.value_or(QString()).toUtf8();
    // The same test as in decodedFavicon(), but without decoding; the two must stay in step.
    if (!app.bypassesFavicon() && app.faviconData && !app.faviconData->isEmpty())
        return "favicon:" + look + *app.faviconData;
    return "glyph:" + look +
           (app.effectiveGlyph() + QLatin1Char('\n') + app.bgColorKey.value_or(QString())).toUtf8();
}

} // namespace

BriskLaunchIconImage::Kind BriskLaunchIconImage::kindOf(const BriskLaunchApp& app)
{
    if (!app.isWeb())
        return Kind::AppIcon;
    return decodedFavicon(app).isNull() ? Kind::Glyph : Kind::Favicon;
}

QPixmap BriskLaunchIconImage::pixmap(const BriskLaunchApp& app, int size, qreal devicePixelRatio,
                                     const QColor& primary, BriskLaunchManager& manager, MenuIconCache* cache)
{
    // A ratio of zero or less would give an empty pixmap, so it counts as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    if (cache == nullptr)
        return makePixmap(app, size, ratio, primary, manager);
    const QByteArray signature = signatureOf(app, primary);
    // Size and ratio go in beside the signature, which doesn't contain them. The lambda captures
    // locals by reference, so it must not be kept beyond this call.
    return cache->slotImage(app.id, signature, size, ratio,
                            [&] { return makePixmap(app, size, ratio, primary, manager); });
}

// The slot is copied, but the manager is held by reference and has to outlive the widget.
BriskLaunchIconImage::BriskLaunchIconImage(const BriskLaunchApp& app, BriskLaunchManager& manager, int size,
                                           QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_manager(manager)
    , m_size(size)
{
    setFixedSize(size, size);
}

void BriskLaunchIconImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Built afresh at each paint, so it follows the current palette and screen ratio at the cost
    // of decoding a favicon again.
    painter.drawPixmap(QRect(0, 0, m_size, m_size), pixmap(m_app, m_size, devicePixelRatioF(),
                                                           palette().color(QPalette::WindowText), m_manager));
}

} // namespace marbletray
