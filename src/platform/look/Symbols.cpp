/*
 * Turns a symbol name into a square image in one colour. A request is clamped, looked up in a
 * shared cache and drawn only on a miss: the name gives a ligature, the icon font shapes it, and a
 * plain shape takes over when that does not yield exactly one glyph. The colour comes last, laid
 * over whatever coverage was drawn. The name table, the font family and the cache are made on
 * first use and shared by all threads; the family and the cache are each guarded by a mutex, while
 * the table is only read. Images drawn before a GUI application exists bypass the cache.
 */
#include "platform/look/Symbols.h"

#include "platform/Log.h"

#include <QCache>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace marbletray {
namespace Symbols {

namespace {

const Log symbolsLog("Symbols");

const char* const fontPath =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// Looked up among the installed families when the file above yields none, so it has to match the
// name the font itself carries.
const char* const fontFamilyName = "Material Icons";
// Must also be a key of glyphTable: draw looks up this name when the requested one is missing.
// Without that row an unknown name would get an empty ligature and end as the plain shape.
const char* const neutralFallback = "questionmark.square.dashed";

// Every symbol name the application stores, draws or offers, with the ligature that
// stands for it in the Material Icons font.
const QHash<QString, QString>& glyphTable()
{
    // Built on the first call, which C++ guards against racing threads, and constant afterwards,
    // so readers need no lock. Names may share a ligature, as "clock" and "clock.fill" both give
    // "schedule", so a glyph cannot be traced back to one name. If a name were listed twice, the
    // later row would win.
    static const QHash<QString, QString> table{
        // group icons
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("star.fill"), QStringLiteral("star")},
        {QStringLiteral("heart.fill"), QStringLiteral("favorite")},
        {QStringLiteral("bookmark.fill"), QStringLiteral("bookmark")},
        {QStringLiteral("tag.fill"), QStringLiteral("sell")},
        {QStringLiteral("flag.fill"), QStringLiteral("flag")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt")},
        {QStringLiteral("flame.fill"), QStringLiteral("local_fire_department")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("questionmark.circle.fill"), QStringLiteral("help")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb")},
        {QStringLiteral("pin.fill"), QStringLiteral("push_pin")},
        {QStringLiteral("briefcase.fill"), QStringLiteral("work")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code")},
        {QStringLiteral("terminal.fill"), QStringLiteral("terminal")},
        {QStringLiteral("server.rack"), QStringLiteral("dns")},
        {QStringLiteral("cloud.fill"), QStringLiteral("cloud")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("settings")},
        {QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("handyman")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("description")},
        {QStringLiteral("book.fill"), QStringLiteral("book")},
        {QStringLiteral("archivebox.fill"), QStringLiteral("inventory_2")},
        {QStringLiteral("tray.full.fill"), QStringLiteral("inbox")},
        {QStringLiteral("paperclip"), QStringLiteral("attach_file")},
        {QStringLiteral("banknote.fill"), QStringLiteral("payments")},
        {QStringLiteral("creditcard.fill"), QStringLiteral("credit_card")},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("bar_chart")},
        {QStringLiteral("at"), QStringLiteral("alternate_email")},
        {QStringLiteral("envelope.fill"), QStringLiteral("mail")},
        {QStringLiteral("phone.fill"), QStringLiteral("call")},
        {QStringLiteral("person.fill"), QStringLiteral("person")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people")},
        {QStringLiteral("house.fill"), QStringLiteral("home")},
        {QStringLiteral("building.2.fill"), QStringLiteral("apartment")},
        {QStringLiteral("map.fill"), QStringLiteral("map")},
        {QStringLiteral("paintbrush.fill"), QStringLiteral("brush")},
        {QStringLiteral("camera.fill"), QStringLiteral("photo_camera")},
        {QStringLiteral("photo.fill"), QStringLiteral("photo")},
        {QStringLiteral("film"), QStringLiteral("movie")},
        {QStringLiteral("music.note"), QStringLiteral("music_note")},
        {QStringLiteral("mic.fill"), QStringLiteral("mic")},
        {QStringLiteral("gamecontroller.fill"), QStringLiteral("sports_esports")},
        {QStringLiteral("scissors"), QStringLiteral("content_cut")},
        {QStringLiteral("wineglass.fill"), QStringLiteral("wine_bar")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("local_cafe")},
        {QStringLiteral("mug.fill"), QStringLiteral("coffee")},
        {QStringLiteral("fork.knife"), QStringLiteral("restaurant")},
        {QStringLiteral("birthday.cake.fill"), QStringLiteral("cake")},
        {QStringLiteral("takeoutbag.and.cup.and.straw.fill"), QStringLiteral("fastfood")},
        {QStringLiteral("leaf.fill"), QStringLiteral("eco")},
        {QStringLiteral("carrot.fill"), QStringLiteral("grass")},
        {QStringLiteral("diamond.fill"), QStringLiteral("diamond")},
        {QStringLiteral("crown.fill"), QStringLiteral("workspace_premium")},
        {QStringLiteral("sparkles"), QStringLiteral("auto_awesome")},
        {QStringLiteral("gift.fill"), QStringLiteral("card_giftcard")},
        {QStringLiteral("tshirt.fill"), QStringLiteral("checkroom")},
        {QStringLiteral("handbag.fill"), QStringLiteral("shopping_bag")},
        {QStringLiteral("bag.fill"), QStringLiteral("local_mall")},
        {QStringLiteral("eyeglasses"), QStringLiteral("visibility")},
        {QStringLiteral("airplane"), QStringLiteral("flight")},
        {QStringLiteral("car.fill"), QStringLiteral("directions_car")},
        {QStringLiteral("globe"), QStringLiteral("public")},
        {QStringLiteral("figure.run"), QStringLiteral("directions_run")},
        {QStringLiteral("dumbbell.fill"), QStringLiteral("fitness_center")},
        {QStringLiteral("soccerball"), QStringLiteral("sports_soccer")},
        {QStringLiteral("pawprint.fill"), QStringLiteral("pets")},
        {QStringLiteral("cart.fill"), QStringLiteral("shopping_cart")},
        {QStringLiteral("stethoscope"), QStringLiteral("monitor_heart")},
        {QStringLiteral("cross.case.fill"), QStringLiteral("medical_services")},
        {QStringLiteral("graduationcap.fill"), QStringLiteral("school")},
        {QStringLiteral("hammer.fill"), QStringLiteral("hardware")},
        {QStringLiteral("calendar"), QStringLiteral("calendar_month")},
        {QStringLiteral("clock.fill"), QStringLiteral("schedule")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("key.fill"), QStringLiteral("key")},
        // network icons (the others are shared with the group icons)
        {QStringLiteral("externaldrive.connected.to.line.below.fill"), QStringLiteral("lan")},
        {QStringLiteral("network"), QStringLiteral("hub")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("desktop_windows")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral("storage")},
        // note icons
        {QStringLiteral("note.text"), QStringLiteral("sticky_note_2")},
        {QStringLiteral("doc.plaintext.fill"), QStringLiteral("article")},
        {QStringLiteral("checklist"), QStringLiteral("checklist")},
        {QStringLiteral("list.bullet.rectangle.fill"), QStringLiteral("list_alt")},
        // kinds and controls
        {QStringLiteral("doc"), QStringLiteral("insert_drive_file")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("ant.fill"), QStringLiteral("bug_report")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("power"), QStringLiteral("power_settings_new")},
        {QStringLiteral("trash"), QStringLiteral("delete")},
        // timer and clipboard widgets
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("tune")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("stop_circle")},
        {QStringLiteral("arrowtriangle.up.fill"), QStringLiteral("arrow_drop_up")},
        {QStringLiteral("doc.richtext"), QStringLiteral("text_snippet")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("notes")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("file_copy")},
        {QStringLiteral("doc.text"), QStringLiteral("picture_as_pdf")},
        {QStringLiteral("square.on.square"), QStringLiteral("filter_none")},
        // settings building blocks
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("arrow_circle_right")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("drag_handle")},
        {QStringLiteral("chevron.up"), QStringLiteral("expand_less")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("arrow.left.to.line"), QStringLiteral("format_indent_decrease")},
        {QStringLiteral("arrow.right.to.line"), QStringLiteral("format_indent_increase")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow_forward")},
        {QStringLiteral("arrow.uturn.left"), QStringLiteral("undo")},
        {QStringLiteral("folder.badge.questionmark"), QStringLiteral("find_in_page")},
        {QStringLiteral("pencil"), QStringLiteral("edit")},
        {QStringLiteral("arrowtriangle.down.fill"), QStringLiteral("arrow_drop_down")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("create_new_folder")},
        {QStringLiteral("note.text.badge.plus"), QStringLiteral("note_add")},
        {QStringLiteral("hand.point.up.left"), QStringLiteral("touch_app")},
        {QStringLiteral("xmark.circle"), QStringLiteral("highlight_off")},
        // widget option panels
        {QStringLiteral("lock.shield"), QStringLiteral("security")},
        {QStringLiteral("location.slash"), QStringLiteral("location_off")},
        {QStringLiteral("exclamationmark.cloud"), QStringLiteral("cloud_off")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        // tray icons
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("link.circle.fill"), QStringLiteral("add_link")},
        {QStringLiteral("command"), QStringLiteral("keyboard_command_key")},
        {QStringLiteral("sparkle"), QStringLiteral("flare")},
        // about and welcome view
        {QStringLiteral("doc.fill"), QStringLiteral("insert_drive_file")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("arrow.up.arrow.down.square"), QStringLiteral("swap_vert")},
        {QStringLiteral("menubar.rectangle"), QStringLiteral("web_asset")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("apps")},
        // preferences
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("icloud"), QStringLiteral("cloud_queue")},
        {QStringLiteral("icloud.slash"), QStringLiteral("cloud_off")},
        {QStringLiteral("archivebox"), QStringLiteral("archive")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("cloud_upload")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("cloud_download")},
        {QStringLiteral("arrow.triangle.merge"), QStringLiteral("merge_type")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("file_upload")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("file_download")},
        {QStringLiteral("cloud"), QStringLiteral("cloud")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.down.app.fill"), QStringLiteral("get_app")},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("sync")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("remove_circle")},
        // link inspector
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("open_in_new")},
        {QStringLiteral("macwindow"), QStringLiteral("web")},
        // menu rows and weather conditions
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("list.clipboard"), QStringLiteral("content_paste")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("content_copy")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("calendar.badge.exclamationmark"), QStringLiteral("event_busy")},
        {QStringLiteral("wifi"), QStringLiteral("wifi")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("wb_sunny")},
        {QStringLiteral("sun.min.fill"), QStringLiteral("wb_sunny")},
        {QStringLiteral("moon.fill"), QStringLiteral("nights_stay")},
        {QStringLiteral("cloud.sun.fill"), QStringLiteral("wb_cloudy")},
        {QStringLiteral("cloud.moon.fill"), QStringLiteral("wb_cloudy")},
        {QStringLiteral("cloud.fog.fill"), QStringLiteral("blur_on")},
        {QStringLiteral("cloud.drizzle.fill"), QStringLiteral("grain")},
        {QStringLiteral("cloud.rain.fill"), QStringLiteral("umbrella")},
        {QStringLiteral("cloud.heavyrain.fill"), QStringLiteral("umbrella")},
        {QStringLiteral("cloud.sleet.fill"), QStringLiteral("grain")},
        {QStringLiteral("cloud.snow.fill"), QStringLiteral("ac_unit")},
        {QStringLiteral("cloud.bolt.rain.fill"), QStringLiteral("flash_on")},
        // note windows and pop-up panels
        {QStringLiteral("bold"), QStringLiteral("format_bold")},
        {QStringLiteral("italic"), QStringLiteral("format_italic")},
        {QStringLiteral("underline"), QStringLiteral("format_underlined")},
        {QStringLiteral("textformat"), QStringLiteral("format_clear")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral("settings_input_antenna")},
        // widgets pane
        {QStringLiteral("paperplane.fill"), QStringLiteral("send")},
        {QStringLiteral("cpu"), QStringLiteral("memory")},
        {QString::fromLatin1(neutralFallback), QStringLiteral("help_outline")},
    };
    return table;
}

// The icon font's family, loaded once. Empty while there is no GUI application (no font
// database yet) and when the font cannot be had at all.
QString iconFontFamily()
{
    // Guards both statics below. The first caller searches for the font while others wait; later
    // callers only copy the string.
    static QMutex mutex;
    // Says that the search was made, not that it succeeded: after a failure the family stays empty
    // for the rest of the process.
    static bool loaded = false;
    static QString family;

    QMutexLocker locker(&mutex);
    if (loaded)
        return family;
    // Returns before `loaded` is set, so a call made too early does not use up the one search. The
    // cast also turns down a plain QCoreApplication, under which the font database cannot be used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    // Set ahead of the search, so a missing font is looked for and logged once, not again for each
    // image.
    loaded = true;
    if (QFile::exists(QString::fromLatin1(fontPath))) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(fontPath));
        // A negative id means the file could not be loaded as a font. `value(0)` gives an empty
        // string for an empty list, so a font without a family falls through to the installed one
        // below.
        if (id >= 0)
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    // The font may still be installed elsewhere and known to fontconfig.
    if (family.isEmpty() && QFontDatabase::hasFamily(QString::fromLatin1(fontFamilyName)))
        family = QString::fromLatin1(fontFamilyName);
    if (family.isEmpty())
        symbolsLog.error("Icon font not found at %{public}s; symbols are drawn as plain shapes", fontPath);
    // The copy is made while the locker still holds the mutex, as locals are destroyed only after
    // the return value exists.
    return family;
}

// Draws `ligature` with the icon font into a `side` × `side` square. False when the font
// is missing or does not turn the text into one glyph.
bool drawGlyph(QPainter& painter, const QString& ligature, qreal side)
{
    // Both refusals come before anything is painted. With an empty family QFont would choose a
    // default font, which has no icon for the ligature.
    const QString family = iconFontFamily();
    if (family.isEmpty() || ligature.isEmpty())
        return false;
    QFont font(family);
    // `side` is in logical units, since the painter already scales by the image's ratio: 16 at
    // ratio 2 is laid out as 16 and covers 32 device pixels. The floor is there because QFont
    // accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, qRound(side)));
    // No substitute fonts: a missing ligature must not be drawn as letters.
    font.setStyleStrategy(QFont::NoFontMerging);

    // The layout shapes the text, which is where the font replaces the letters of a word such as
    // "home" by one icon. It also lets the result be examined before any of it is painted.
    QTextLayout layout(ligature, font);
    // Lines can be created only between beginLayout and endLayout. A single line without a set
    // width is enough, as a ligature is one short word.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return false;
    // Shaping may spread the text over several runs, so the glyphs are summed over all of them.
    // Where the font knows "star" the sum is 1; where it does not, the four letters remain as four
    // glyphs and the text is refused, so the word is never painted in place of an icon.
    qsizetype glyphs = 0;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs)
        glyphs += run.glyphIndexes().size();
    if (glyphs != 1)
        return false;

    // The glyphs are designed on a square em box: centre that box.
    const QPointF origin((side - line.naturalTextWidth()) / 2, (side - line.height()) / 2);
    layout.draw(&painter, origin);
    return true;
}

// The font-less stand-in: a rounded frame with a dot, so something always shows.
void drawShape(QPainter& painter, qreal side)
{
    // A side of 20 gives a stroke of 2, a frame from 3 to 17 and a dot 3.6 wide around (10, 10).
    // Below a side of 10 the stroke stays at 1, so that a small outline does not fade away.
    const qreal stroke = std::max<qreal>(1, side / 10);
    const QRectF frame(side * 0.15, side * 0.15, side * 0.7, side * 0.7);
    // Black only serves as full coverage: the tint in draw keeps the alpha and replaces the
    // colour.
    painter.setPen(QPen(Qt::black, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, side * 0.12, side * 0.12);
    // Without this the pen would outline the dot too and widen it by a whole stroke, from 3.6 to
    // 5.6 at a side of 20.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const qreal dot = side * 0.18;
    painter.drawEllipse(QRectF(frame.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
}

// What an image is drawn from. The colour is kept whole (its spec aside): two colours that
// paint alike share an entry.
struct ImageKey
{
    // The name as asked for, not its ligature: two names with the same glyph, or two unknown
    // names, take an entry each.
    QString name;
    // Logical size, already raised to at least 1 by image.
    int side = 0;
    // An invalid colour is stored as 0, which is also the value of fully transparent black; this
    // flag keeps the two in separate entries.
    bool colorValid = false;
    // Holds 16 bits per channel, so colours that differ by less than an 8-bit step are still told
    // apart.
    quint64 color = 0;
    // Needed beside the side even where the pixel counts agree: 16 at ratio 2 and 32 at ratio 1
    // both have 32 device pixels, but the images carry different ratios and so different logical
    // sizes.
    qreal ratio = 1.0;

    // The ratio is compared exactly. A NaN would differ even from itself and its entry could never
    // be found again, which is why image replaces such a ratio before it makes a key.
    bool operator==(const ImageKey&) const = default;
};

// QCache finds this through the namespace of ImageKey, so it has to stay beside the type. Equal
// keys must hash alike: a field may be compared without being hashed, at the price of collisions,
// but hashing one that is not compared would make lookups miss.
size_t qHash(const ImageKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.side, key.colorValid, key.color, key.ratio);
}

// Drawn images, least recently used out. The icon font is loaded once per process and never
// changes, so a drawn image never goes stale. Images are implicitly shared: a caller that
// paints into its copy detaches from the cached one. Any thread.
class ImageCache
{
public:
    // Hands out a copy, not the cached pointer: once the mutex is released, an insert on another
    // thread may delete the entry. The copy shares its pixels and so costs little.
    std::optional<QImage> find(const ImageKey& key)
    {
        QMutexLocker locker(&m_mutex);
        if (const QImage* image = m_images.object(key))
            return *image;
        return std::nullopt;
    }
    // Two threads that miss on one key both draw and both insert; the later image replaces the
    // earlier one, which was drawn from the same values.
    void insert(const ImageKey& key, const QImage& image)
    {
        QMutexLocker locker(&m_mutex);
        // QCache owns the pointer from here and deletes it when the entry is evicted or replaced.
        // Each entry has the default cost of 1, so the capacity counts images whatever their size:
        // with 256 held, a new key pushes out the one unused for longest.
        m_images.insert(key, new QImage(image));
    }

private:
    // Taken for lookups too, since finding an entry marks it as the latest used and so changes the
    // cache.
    QMutex m_mutex;
    QCache<ImageKey, QImage> m_images{imageCacheCapacity};
};

ImageCache& imageCache()
{
    // Made on the first request, safely even if several threads make it at once.
    static ImageCache cache;
    return cache;
}

// Draws from scratch, without touching the cache, in a fixed order: empty canvas, black glyph or
// shape, tint. `side` must be at least 1 and `ratio` finite and above zero, as image sees to.
QImage draw(const QString& name, int side, const QColor& color, qreal ratio)
{
    // 16 at ratio 1.25 gives 20 device pixels, and 15 at 1.5 gives 22.5, rounded to 23. The floor
    // matters for ratios below 1: side 1 at 0.25 would round to 0 and leave a null image that
    // cannot be painted on.
    const int devicePixels = std::max(1, qRound(side * ratio));
    QImage result(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, and the tint would keep any alpha found there.
    result.fill(Qt::transparent);
    // Has to precede the painter, which takes its scale from the image when it opens; all
    // coordinates below then run from 0 to `side`.
    result.setDevicePixelRatio(ratio);

    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The inner lookup supplies the default for the outer one, so a name outside the table ends as
    // "help_outline".
    const QString ligature = glyphTable().value(name, glyphTable().value(fallbackName()));
    if (!drawGlyph(painter, ligature, side))
        drawShape(painter, side);
    // Tint: keep the drawn coverage, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Source-in scales the colour by the alpha already on the canvas: empty pixels stay
    // transparent, and an edge pixel covered by half gets the colour at half strength. It must
    // therefore come after the glyph or shape, and it covers the whole square so that no black is
    // left.
    painter.fillRect(QRectF(0, 0, side, side), color);
    // Closed before the image is handed on, as QImage cannot share its pixels while a painter is
    // active on it.
    painter.end();
    return result;
}

} // namespace

// The match is exact, case included. False does not mean that image fails for the name, only that
// it draws the fallback.
bool contains(const QString& name)
{
    return glyphTable().contains(name);
}

// Unlike draw, this does not put the fallback in for an unknown name, so the caller can tell that
// there is no glyph.
QString glyphFor(const QString& name)
{
    return glyphTable().value(name);
}

QString fallbackName()
{
    return QString::fromLatin1(neutralFallback);
}

// Goes through the same cache as the overload below, so a call there with ratio 1.0 finds this
// image.
QImage image(const QString& name, int pixelSize, const QColor& color)
{
    return image(name, pixelSize, color, 1.0);
}

QImage image(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    // Clamped before the key is made, so sizes 0 and -5 share the entry of size 1.
    const int side = std::max(1, pixelSize);
    // Zero, negative, infinite and NaN ratios all become 1.0, which keeps them out of both the
    // pixel count and the key.
    const qreal ratio = (std::isfinite(devicePixelRatio) && devicePixelRatio > 0) ? devicePixelRatio : 1.0;
    // Without a GUI application the font is not loaded yet and the stand-in shape is drawn:
    // such an image is not kept, so the glyph shows once the application is up.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return draw(name, side, color, ratio);
    // `rgba64` converts from any colour spec, so pure red given as HSV and as RGB leads to the
    // same entry.
    const ImageKey key{name, side, color.isValid(), color.isValid() ? quint64(color.rgba64()) : 0, ratio};
    // The cache is locked for the lookup and again for the insert, not in between, so a slow
    // drawing does not hold up other threads.
    if (std::optional<QImage> kept = imageCache().find(key))
        return *kept;
    const QImage drawn = draw(name, side, color, ratio);
    imageCache().insert(key, drawn);
    return drawn;
}

} // namespace Symbols
} // namespace marbletray
