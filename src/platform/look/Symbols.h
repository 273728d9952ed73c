#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace marbletray {

/// Named symbols (the names stored in links and export files, e.g. "folder.fill") drawn as
/// glyphs of the Material Icons font by ligature, tinted with one colour.
namespace Symbols {

/// Whether `name` is a symbol we can draw.
bool contains(const QString& name);
/// The Material Icons ligature for `name`, or an empty string.
QString glyphFor(const QString& name);
/// How many drawn images are kept (least recently used out).
inline constexpr int imageCacheCapacity = 256;

/// Draws `name` into a square image of `pixelSize` pixels (device pixel ratio 1), the
/// glyph centred and fitted, in `color`. An unknown name draws a neutral fallback glyph,
/// never nothing.
QImage image(const QString& name, int pixelSize, const QColor& color);
/// Draws `name` in `color` at `pixelSize` × `devicePixelRatio` device pixels with that ratio set.
/// The same arguments give the image drawn before (shared, not drawn again) while it is among
/// the `imageCacheCapacity` last used. Any thread.
QImage image(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio);
/// The name of the neutral fallback symbol.
QString fallbackName();

} // namespace Symbols
} // namespace marbletray
