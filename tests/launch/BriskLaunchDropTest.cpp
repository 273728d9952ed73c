/*
 * Checks the two ways an address reaches a web slot, typed text through WebSlotAddress::check and
 * dropped data through BriskLaunchDrop::parse, along with drops of desktop entries and of slots
 * themselves. Each drop case builds its own mime data and compares the whole parsed drop with the
 * expected one, or with nothing when no slot could use the data. Typed text is treated more
 * generously than a drop: a missing scheme is completed for the first and refused for the second.
 */
#include "launch/BriskLaunchDrop.h"
#include "launch/WebSlotAddress.h"

#include "support/FakeDesktopApps.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace marbletray;

namespace {

using Verdict = WebSlotAddress::Verdict;

TEST(WebSlotAddressTest, takesHttpAndHttpsOnlyAndCompletesOnlyTextsWithoutAScheme)
{
    struct Case
    {
        QString typed;
        Verdict verdict;
        // Set for accepted texts only; with the other verdicts it must come back empty.
        QString address;
    };
    const std::vector<Case> cases = {
        {QStringLiteral(" \n\t "), Verdict::Empty, {}},
        {QStringLiteral("example.org"), Verdict::Accepted, QStringLiteral("https://example.org")},
        {QStringLiteral("  example.org/a?b=c  "), Verdict::Accepted,
         QStringLiteral("https://example.org/a?b=c")},
        {QStringLiteral("http://example.org"), Verdict::Accepted, QStringLiteral("http://example.org")},
        {QStringLiteral("HTTPS://Example.org/Path"), Verdict::Accepted,
         QStringLiteral("HTTPS://Example.org/Path")},
        // A host with a port is no scheme.
        {QStringLiteral("localhost:8080"), Verdict::Accepted, QStringLiteral("https://localhost:8080")},
        {QStringLiteral("example.org:8443/x"), Verdict::Accepted,
         QStringLiteral("https://example.org:8443/x")},
        // Other schemes are refused, never turned into "https://mailto:…".
        {QStringLiteral("mailto:a@b"), Verdict::NotWeb, {}},
        {QStringLiteral("MAILTO:someone@example.org"), Verdict::NotWeb, {}},
        {QStringLiteral("tel:+33123456789"), Verdict::NotWeb, {}},
        {QStringLiteral("tel:123"), Verdict::NotWeb, {}},
        {QStringLiteral("file:///etc/passwd"), Verdict::NotWeb, {}},
        {QStringLiteral("ftp://files.example.org"), Verdict::NotWeb, {}},
        {QStringLiteral("javascript:alert(1)"), Verdict::NotWeb, {}},
        // A web scheme needs a host.
        {QStringLiteral("http:example.org"), Verdict::Invalid, {}},
        {QStringLiteral("https://"), Verdict::Invalid, {}},
        {QStringLiteral("exa mple.org"), Verdict::Invalid, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const WebSlotAddress result = WebSlotAddress::check(c.typed);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(result.address, c.address);
    }
}

/// Mime data with `formats` set to their bytes.
std::unique_ptr<QMimeData> mime(std::initializer_list<std::pair<const char*, QByteArray>> formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats)
        data->setData(QString::fromLatin1(format), bytes);
    return data;
}

// size() counts UTF-16 units of two bytes each, hence the doubling. The bytes are in the machine's
// own order, with no byte order mark or terminator.
QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

TEST(BriskLaunchDropTest, parsesOnlyWhatASlotCanUse)
{
    const QString known = QStringLiteral("/apps/share/applications/org.example.Known.desktop");
    test::FakeDesktopApps apps(
        {{QStringLiteral("org.example.Known.desktop"), QStringLiteral("Known"), {}, known}});
    const QByteArray knownUri = QUrl::fromLocalFile(known).toEncoded();

    // kind is left at its default, so the slot cases also rely on a new drop being a move.
    const auto move = [](int source) {
        BriskLaunchDrop drop;
        drop.source = source;
        return drop;
    };
    const auto web = [](const char* address) {
        BriskLaunchDrop drop;
        drop.kind = BriskLaunchDrop::Kind::Web;
        drop.address = QString::fromUtf8(address);
        return drop;
    };
    BriskLaunchDrop app;
    app.kind = BriskLaunchDrop::Kind::App;
    app.file = QUrl::fromLocalFile(known);

    struct Case
    {
        const char* name;
        std::unique_ptr<QMimeData> data;
        std::optional<BriskLaunchDrop> expected;
    };
    // Filled by push_back because the unique_ptr makes Case move-only, and an initializer list
    // would have to copy it.
    std::vector<Case> cases;
    cases.push_back({"slot index", mime({{BriskLaunchDrop::slotMimeType, "2"}}), move(2)});
    cases.push_back(
        {"slot index beyond the slots", mime({{BriskLaunchDrop::slotMimeType, "7"}}), std::nullopt});
    cases.push_back({"signed slot index", mime({{BriskLaunchDrop::slotMimeType, "-1"}}), std::nullopt});
    // A slot drag stays a slot drag whatever else it carries.
    cases.push_back({"slot drag with an address",
                     mime({{BriskLaunchDrop::slotMimeType, "4"}, {"text/plain", "https://example.org"}}),
                     move(4)});
    // What browsers write: the address list and the address as text.
    cases.push_back({"browser drag",
                     mime({{"text/uri-list", "https://example.org/page?q=1\r\n"},
                           {"text/plain", "https://example.org/page?q=1"}}),
                     web("https://example.org/page?q=1")});
    // An unusable line does not end the search: the comment and the file that is no known entry
    // are passed over, and the third line is taken.
    cases.push_back({"uri list with a comment and a file first",
                     mime({{"text/uri-list", "# dragged\r\nfile:///tmp/x.txt\r\nhttp://two.example/\r\n"}}),
                     web("http://two.example/")});
    // Address and title share this format, separated by a line break; only the address may end up
    // in the drop.
    cases.push_back({"moz url in UTF-16",
                     mime({{"text/x-moz-url", utf16(QStringLiteral("https://moz.example/\nTitle"))}}),
                     web("https://moz.example/")});
    // A browser's text is never read as a slot index: a digit is no address and no slot.
    cases.push_back({"plain digit", mime({{"text/plain", "3"}}), std::nullopt});
    cases.push_back({"capital scheme kept verbatim", mime({{"text/plain", "  HTTPS://Example.org/A  \n"}}),
                     web("HTTPS://Example.org/A")});
    cases.push_back(
        {"mailto", mime({{"text/uri-list", "mailto:a@b\r\n"}, {"text/plain", "mailto:a@b"}}), std::nullopt});
    cases.push_back({"plain text without a scheme", mime({{"text/plain", "example.org"}}), std::nullopt});
    cases.push_back({"desktop entry of the folders", mime({{"text/uri-list", knownUri + "\r\n"}}), app});
    // What counts is whether the applications know the file, not its .desktop ending.
    cases.push_back({"desktop entry elsewhere",
                     mime({{"text/uri-list", "file:///home/u/Downloads/evil.desktop\r\n"}}), std::nullopt});
    cases.push_back({"text file", mime({{"text/uri-list", "file:///home/u/notes.txt\r\n"}}), std::nullopt});
    // The part before the filler is 20 bytes long, so the text is maxBytes + 20 bytes and over the
    // cap.
    cases.push_back(
        {"address over the cap",
         mime({{"text/plain", "https://example.org/" + QByteArray(BriskLaunchDrop::maxBytes, 'a')}}),
         std::nullopt});
    // The byte 0xff occurs nowhere in UTF-8; the text is refused whole, not taken with a
    // replacement character.
    cases.push_back({"invalid UTF-8", mime({{"text/plain", "https://example.org/\xff"}}), std::nullopt});
    cases.push_back({"nothing usable", mime({{"image/png", "\x89PNG"}}), std::nullopt});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BriskLaunchDrop::parse(*c.data, apps), c.expected);
    }
}

// The index travels as decimal text, the same form parse reads above. With no text/plain beside
// it, a target that takes text is not handed a stray digit.
TEST(BriskLaunchDropTest, aSlotDragCarriesItsIndexInThePrivateTypeOnly)
{
    // slotMimeData returns a plain pointer that the caller owns here, so the unique_ptr frees it.
    const std::unique_ptr<QMimeData> data(BriskLaunchDrop::slotMimeData(3));
    EXPECT_EQ(data->formats(), QStringList{QString::fromLatin1(BriskLaunchDrop::slotMimeType)});
    EXPECT_EQ(data->data(QString::fromLatin1(BriskLaunchDrop::slotMimeType)), QByteArray("3"));
}

} // namespace
