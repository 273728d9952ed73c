#pragma once

// The large tree of the store benchmark, shared with the other benchmarks: 10,000 links in
// 250 groups over three levels, 100 notes with 4 KB of RTF each, and a favicon of its own
// (a 32-px PNG) on every web link, as the favicon search leaves them.

#include "model/LinkItem.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <algorithm>
#include <random>
#include <vector>

namespace marbletray::bench {

constexpr int groupCount = 250;
constexpr int linkCount = 10'000;
constexpr int noteCount = 100;

// A 32-px favicon of its own colour: every web link has its own bytes to decode.
inline QByteArray faviconOf(int n)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160 + n % 90, 200));
    image.setPixelColor(n % 32, (n / 32) % 32, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QByteArray rtfOf(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 ";
    while (rtf.size() < 4096) {
        rtf += "Note " + QByteArray::number(n) + " line of text with some words\\par ";
    }
    rtf.truncate(4095);
    rtf += '}';
    return rtf;
}

// 10 top-level groups of 4 subgroups of 5 groups each: 250 groups, 40 links in each. Larger
// trees keep the shape with more top-level groups (50,000 links: 50 of them, 1,250 groups) and
// one note in every hundred links, as far as `noteCount` per 10,000.
inline std::vector<LinkItem> makeTree(int links = linkCount)
{
    const int linkCount = links;
    const int noteCount = bench::noteCount * std::max(1, links / bench::linkCount);
    const int topGroups = std::max(1, links / 1000);
    const int groupCount = topGroups * 20;
    int made = 0;
    int notes = 0;
    auto fill = [&](LinkItem& group, int count) {
        for (int i = 0; i < count && made < linkCount; ++i, ++made) {
            LinkItem link;
            link.id = QUuid::createUuid();
            link.stableId = newUuidString();
            link.createdAt = link.modifiedAt = QDateTime::currentDateTimeUtc();
            link.name = QStringLiteral("Link %1").arg(made);
            if (notes < noteCount && made % 100 == 0) {
                link.type = LinkType::Note;
                link.path = QStringLiteral("brisknote://") + newUuidString();
                link.noteRTFData = rtfOf(notes);
                link.noteContent = QString::fromLatin1(link.noteRTFData->left(2000));
                ++notes;
            } else if (made % 3 == 0) {
                link.type = LinkType::File;
                link.path =
                    QStringLiteral("/home/user/Documents/project %1/file %2.txt").arg(made / 40).arg(made);
                link.bookmarkData = QByteArray(96, char('a' + made % 26)); // opaque bytes
            } else {
                link.type = LinkType::Url;
                link.path =
                    QStringLiteral("https://example%1.org/path/to/page?id=%2").arg(made % 97).arg(made);
                link.faviconData = faviconOf(made);
            }
            group.children->push_back(std::move(link));
        }
    };
    std::vector<LinkItem> tree;
    for (int a = 0; a < topGroups; ++a) {
        LinkItem top = LinkItem::makeGroup(QStringLiteral("Group %1").arg(a));
        for (int b = 0; b < 4; ++b) {
            LinkItem mid = LinkItem::makeGroup(QStringLiteral("Group %1.%2").arg(a).arg(b));
            for (int c = 0; c < 5; ++c) {
                LinkItem leaf = LinkItem::makeGroup(QStringLiteral("Group %1.%2.%3").arg(a).arg(b).arg(c));
                fill(leaf, linkCount / groupCount);
                mid.children->push_back(std::move(leaf));
            }
            fill(mid, 0);
            top.children->push_back(std::move(mid));
        }
        tree.push_back(std::move(top));
    }
    return tree;
}

// The same links as `makeTree`, with one big folder first: the first top-level group holds
// the groups of all the others but the last, and two single links follow it. The shape of a
// collection kept in one large folder; a list cut into pieces by weight meets its heaviest
// first item here.
inline std::vector<LinkItem> makeTreeWithABigFirstGroup(int links = linkCount)
{
    std::vector<LinkItem> tree = makeTree(links);
    for (size_t from = 1; from + 1 < tree.size(); ++from) {
        for (LinkItem& group : tree[from].children->edit()) {
            tree.front().children->push_back(std::move(group));
        }
    }
    if (tree.size() > 2) {
        tree.erase(tree.begin() + 1, tree.end() - 1);
    }
    for (const char* name : {"Single link 1", "Single link 2"}) {
        LinkItem link = LinkItem::make(QString::fromLatin1(name),
                                       QStringLiteral("https://example.org/single"), LinkType::Url);
        tree.push_back(std::move(link));
    }
    return tree;
}

/// The trees the benchmarks of whole files run on.
enum class TreeShape
{
    Groups,         ///< `makeTree`
    BigFirstFolder, ///< `makeTreeWithABigFirstGroup`
};

inline std::vector<LinkItem> makeTree(int links, TreeShape shape)
{
    return shape == TreeShape::BigFirstFolder ? makeTreeWithABigFirstGroup(links) : makeTree(links);
}

// One side's edits: 10 % of the links renamed a minute later, the top level reordered.
inline std::vector<LinkItem> editedCopy(const std::vector<LinkItem>& tree, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<LinkItem> copy = tree;
    auto edit = [&random](std::vector<LinkItem>& list, auto& self) -> void {
        for (LinkItem& link : list) {
            if (link.children) {
                self(link.children->edit(), self);
            } else if (random() % 10 == 0) {
                link.name += QStringLiteral(" (edited)");
                link.modifiedAt = link.modifiedAt->addSecs(60);
            }
        }
    };
    edit(copy, edit);
    std::shuffle(copy.begin(), copy.end(), random);
    return copy;
}

} // namespace marbletray::bench
