/*
 * Supplies the fixed palettes of colours and icons that links can be given, and the two colour
 * helpers that read them. Small builders turn Latin-1 literals into entries, and each table is a
 * function-local static that is filled on the first call and then handed out by const reference,
 * so callers share one copy. The colour rows feed both the flattened list that `colorForKey`
 * searches and the random choice for notes, so the order of rows and entries carries meaning as
 * well as the keys.
 */
#include "model/LinkItemTables.h"
#include "model/LinkItem.h"

#include <QRandomGenerator>

namespace marbletray {

namespace {

// `fixedColor` stays an invalid `QColor` here. That does no harm because `ColorEntry::color()`
// tests `systemColor` first and asks the palette on each call, which is how the entry follows the
// appearance.
ColorEntry systemEntry(const char* nameKey, const char* key, Palette::SystemColor color)
{
    return ColorEntry{QString::fromLatin1(nameKey), QString::fromLatin1(key), color, QColor()};
}

// Components run from 0 to 1 and the colour is fully opaque. The empty `systemColor` is what makes
// `color()` return the fixed value. For example, pink's 1.0, 0.2, 0.6 comes out as 255, 51, 153 in
// 8-bit terms.
ColorEntry fixedEntry(const char* nameKey, const char* key, double red, double green, double blue)
{
    return ColorEntry{QString::fromLatin1(nameKey), QString::fromLatin1(key), std::nullopt,
                      QColor::fromRgbF(float(red), float(green), float(blue), 1.0f)};
}

// The symbol is what a link keeps in `customIconName`, so changing one here leaves links that
// already hold the old name pointing outside the table.
IconEntry iconEntry(const char* nameKey, const char* symbol)
{
    return IconEntry{QString::fromLatin1(nameKey), QString::fromLatin1(symbol)};
}

} // namespace

// Keys must stay unique across both rows, because `colorForKey` stops at the first match and a
// repeated key would hide the later entry. Renaming a key makes links that stored the old one fall
// back to their kind's default in `displayColor`. The last place of the first row is special too:
// `randomNoteColor` leaves it out.
const std::vector<std::vector<ColorEntry>>& LinkItem::availableColors()
{
    using S = Palette::SystemColor;
    // Pink is a fixed colour, not the system pink: stored keys keep meaning the same shade.
    static const std::vector<std::vector<ColorEntry>> rows{
        {
            systemEntry("color.red", "red", S::Red),
            systemEntry("color.orange", "orange", S::Orange),
            systemEntry("color.yellow", "yellow", S::Yellow),
            systemEntry("color.green", "green", S::Green),
            systemEntry("color.cyan", "cyan", S::Cyan),
            systemEntry("color.blue", "blue", S::Blue),
            systemEntry("color.purple", "purple", S::Purple),
            fixedEntry("color.pink", "pink", 1.0, 0.2, 0.6),
            systemEntry("color.gray", "gray", S::Gray),
        },
        {
            fixedEntry("color.pureRed", "pureRed", 1.0, 0.0, 0.0),
            fixedEntry("color.pureYellow", "pureYellow", 1.0, 1.0, 0.0),
            fixedEntry("color.pureGreen", "pureGreen", 0.0, 1.0, 0.0),
            fixedEntry("color.pureCyan", "pureCyan", 0.0, 1.0, 1.0),
            fixedEntry("color.pureBlue", "pureBlue", 0.0, 0.0, 1.0),
            fixedEntry("color.pureMagenta", "pureMagenta", 1.0, 0.0, 1.0),
            fixedEntry("color.black", "black", 0.0, 0.0, 0.0),
            fixedEntry("color.white", "white", 1.0, 1.0, 1.0),
        },
    };
    // The reference stays valid until the statics are destroyed at exit, and C++ makes the first
    // initialisation safe when several threads arrive at once.
    return rows;
}

// Draws from the first row without its last entry. With nine entries `choices` is 8 and
// `bounded(8)` gives 0 to 7, so red to pink can come up but gray cannot. Adding a colour after
// gray would let gray in and shut the new one out.
QString LinkItem::randomNoteColor(QRandomGenerator& random)
{
    // `front()` requires at least one row, even though the code below copes with a row that is
    // empty.
    const std::vector<ColorEntry>& row = availableColors().front();
    // The size becomes an `int` before the subtraction, so an empty row gives -1 rather than a
    // huge unsigned number.
    const int choices = int(row.size()) - 1;
    // A row of one entry or none leaves nothing to draw from, and the literal key is used instead.
    return choices > 0 ? row.at(size_t(random.bounded(choices))).key : QStringLiteral("yellow");
}

// Builds a new vector on each call, so a caller may keep or change the result without touching the
// shared table. Code that looks up many keys in a loop should hold on to one result.
std::vector<ColorEntry> LinkItem::allColors()
{
    // Row after row, so the nine entries of the first row take indices 0 to 8 and `pureRed` lands
    // at 9.
    std::vector<ColorEntry> flat;
    for (const std::vector<ColorEntry>& row : availableColors())
        flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

// Some entries, such as `server.rack` and `cloud.fill`, also appear in the network list with the
// same name key. Nothing here checks that a symbol can be drawn: `icon()` does that later, and for
// a group it turns to the default group symbol in the neutral colour when the name is unknown.
const std::vector<IconEntry>& LinkItem::groupIcons()
{
    static const std::vector<IconEntry> icons{
        iconEntry("icon.folder", "folder.fill"),
        iconEntry("icon.star", "star.fill"),
        iconEntry("icon.heart", "heart.fill"),
        iconEntry("icon.bookmark", "bookmark.fill"),
        iconEntry("icon.tag", "tag.fill"),
        iconEntry("icon.flag", "flag.fill"),
        iconEntry("icon.bolt", "bolt.fill"),
        iconEntry("icon.flame", "flame.fill"),
        iconEntry("icon.warning", "exclamationmark.triangle.fill"),
        iconEntry("icon.exclamation", "exclamationmark.circle.fill"),
        iconEntry("icon.question", "questionmark.circle.fill"),
        iconEntry("icon.info", "info.circle.fill"),
        iconEntry("icon.check", "checkmark.circle.fill"),
        iconEntry("icon.xmark", "xmark.circle.fill"),
        iconEntry("icon.lightbulb", "lightbulb.fill"),
        iconEntry("icon.pin", "pin.fill"),
        iconEntry("icon.briefcase", "briefcase.fill"),
        iconEntry("icon.work", "laptopcomputer"),
        iconEntry("icon.code", "chevron.left.forwardslash.chevron.right"),
        iconEntry("icon.terminal", "terminal.fill"),
        iconEntry("icon.server", "server.rack"),
        iconEntry("icon.cloud", "cloud.fill"),
        iconEntry("icon.gear", "gearshape.fill"),
        iconEntry("icon.wrench", "wrench.and.screwdriver.fill"),
        iconEntry("icon.document", "doc.text.fill"),
        iconEntry("icon.book", "book.fill"),
        iconEntry("icon.archivebox", "archivebox.fill"),
        iconEntry("icon.tray", "tray.full.fill"),
        iconEntry("icon.paperclip", "paperclip"),
        iconEntry("icon.accounting", "banknote.fill"),
        iconEntry("icon.creditcard", "creditcard.fill"),
        iconEntry("icon.chart", "chart.bar.fill"),
        iconEntry("icon.at", "at"),
        iconEntry("icon.envelope", "envelope.fill"),
        iconEntry("icon.phone", "phone.fill"),
        iconEntry("icon.person", "person.fill"),
        iconEntry("icon.people", "person.2.fill"),
        iconEntry("icon.house", "house.fill"),
        iconEntry("icon.building", "building.2.fill"),
        iconEntry("icon.map", "map.fill"),
        iconEntry("icon.paintbrush", "paintbrush.fill"),
        iconEntry("icon.camera", "camera.fill"),
        iconEntry("icon.photo", "photo.fill"),
        iconEntry("icon.film", "film"),
        iconEntry("icon.music", "music.note"),
        iconEntry("icon.mic", "mic.fill"),
        iconEntry("icon.game", "gamecontroller.fill"),
        iconEntry("icon.scissors", "scissors"),
        iconEntry("icon.wineglass", "wineglass.fill"),
        iconEntry("icon.cup", "cup.and.saucer.fill"),
        iconEntry("icon.mug", "mug.fill"),
        iconEntry("icon.forkknife", "fork.knife"),
        iconEntry("icon.cake", "birthday.cake.fill"),
        iconEntry("icon.takeout", "takeoutbag.and.cup.and.straw.fill"),
        iconEntry("icon.leaf", "leaf.fill"),
        iconEntry("icon.carrot", "carrot.fill"),
        iconEntry("icon.diamond", "diamond.fill"),
        iconEntry("icon.crown", "crown.fill"),
        iconEntry("icon.sparkles", "sparkles"),
        iconEntry("icon.gift", "gift.fill"),
        iconEntry("icon.tshirt", "tshirt.fill"),
        iconEntry("icon.handbag", "handbag.fill"),
        iconEntry("icon.bag", "bag.fill"),
        iconEntry("icon.eyeglasses", "eyeglasses"),
        iconEntry("icon.airplane", "airplane"),
        iconEntry("icon.car", "car.fill"),
        iconEntry("icon.globe", "globe"),
        iconEntry("icon.sport", "figure.run"),
        iconEntry("icon.dumbbell", "dumbbell.fill"),
        iconEntry("icon.soccer", "soccerball"),
        iconEntry("icon.pawprint", "pawprint.fill"),
        iconEntry("icon.cart", "cart.fill"),
        iconEntry("icon.stethoscope", "stethoscope"),
        iconEntry("icon.medical", "cross.case.fill"),
        iconEntry("icon.graduationcap", "graduationcap.fill"),
        iconEntry("icon.hammer", "hammer.fill"),
        iconEntry("icon.calendar", "calendar"),
        iconEntry("icon.clock", "clock.fill"),
        iconEntry("icon.lock", "lock.fill"),
        iconEntry("icon.key", "key.fill"),
    };
    return icons;
}

// Only URL items for which `isNetworkLink()` holds use a custom icon; other URLs show the globe.
// For these links `icon()` passes the chosen symbol as its own fallback, so an unknown name ends
// at the general fallback glyph, not at the network default.
const std::vector<IconEntry>& LinkItem::networkIcons()
{
    static const std::vector<IconEntry> icons{
        iconEntry("icon.networkDrive", "externaldrive.connected.to.line.below.fill"),
        iconEntry("icon.server", "server.rack"),
        iconEntry("icon.cloud", "cloud.fill"),
        iconEntry("icon.network", "network"),
        iconEntry("icon.at", "at"),
        iconEntry("icon.lock", "lock.fill"),
        iconEntry("icon.desktopcomputer", "desktopcomputer"),
        iconEntry("icon.externaldrive", "externaldrive.fill"),
    };
    return icons;
}

// An unknown name in a note leads `icon()` to the default note symbol, as with groups.
const std::vector<IconEntry>& LinkItem::noteIcons()
{
    static const std::vector<IconEntry> icons{
        iconEntry("icon.note", "note.text"),
        iconEntry("icon.document", "doc.text.fill"),
        iconEntry("icon.plaintext", "doc.plaintext.fill"),
        iconEntry("icon.checklist", "checklist"),
        iconEntry("icon.list", "list.bullet.rectangle.fill"),
    };
    return icons;
}

} // namespace marbletray
