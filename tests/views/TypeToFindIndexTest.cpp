#include "views/TypeToFindIndex.h"
#include "views/TypeToFindNames.h"

#include "support/LinkTrees.h"

#include <QSemaphore>
#include <QThreadPool>

#include <random>

namespace marbletray {
namespace {

// The plain twin of `TypeToFindIndex::find`: every row from `start` round the end, the first
// whose name begins with `text`, case aside.
int plainFind(const std::vector<QString>& names, const QString& text, int start)
{
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (names[static_cast<size_t>(row)].startsWith(text, Qt::CaseInsensitive)) {
            return row;
        }
    }
    return -1;
}

// Names of many shapes: long shared beginnings, numbers, case and width of letters, letters
// whose folding is special, letters beyond the first plane (and halves of them), names that
// begin others, spaces, empty names.
class NameMaker
{
public:
    explicit NameMaker(unsigned seed)
        : m_random(seed)
    {}

    QString name()
    {
        static const QStringList stems = {
            QStringLiteral("Project notes page "),
            QStringLiteral("project Notes page "),
            QStringLiteral("PROJECT NOTES "),
            QStringLiteral("Project"),
            QStringLiteral("Link "),
            QStringLiteral("link"),
            QStringLiteral("Lin"),
            QStringLiteral(""),
            QStringLiteral(" "),
            QStringLiteral("North road"),
            QStringLiteral("north Star"),
            QStringLiteral("Ärger "),
            QStringLiteral("ärger "),
            QStringLiteral("Straße "),
            QStringLiteral("STRASSE "),
            QStringLiteral("ẞ "),
            QStringLiteral("Σίσυφος "),
            QStringLiteral("σίσυφοσ "),
            QStringLiteral("İstanbul "),
            QStringLiteral("ıi "),
            QStringLiteral("\u212A elvin "), // the Kelvin sign, folded to k
            QStringLiteral("kelvin "),
            QString::fromUtf8("\xF0\x90\x90\x80\xF0\x90\x90\x81 Deseret "), // 𐐀𐐁, capitals
            QString::fromUtf8("\xF0\x90\x90\xA8\xF0\x90\x90\xA9 deseret "), // 𐐨𐐩, small
            QString(QChar(0xD801)) + QStringLiteral("half "),               // a lone high surrogate
            QString(QChar(0xDC28)) + QStringLiteral("half "),               // a lone low surrogate
        };
        QString made = stems[pick(stems.size())];
        switch (pick(4)) {
        case 0:
            break;
        case 1:
            made += QString::number(pick(60));
            break;
        case 2:
            made += QString::number(pick(60000));
            break;
        default:
            made += QString::number(pick(10)) + QStringLiteral(" and ") + QString::number(pick(10));
            break;
        }
        return made;
    }

    // What a user might type to find `name`: a beginning of it (or all, or more), in any case.
    QString typedFor(const QString& name)
    {
        QString typed = name.left(static_cast<qsizetype>(pick(name.size() + 2)));
        if (pick(5) == 0) {
            typed += QStringLiteral("x");
        }
        switch (pick(3)) {
        case 0:
            return typed.toUpper();
        case 1:
            return typed.toLower();
        default:
            return typed;
        }
    }

    int pick(qsizetype below) { return below <= 0 ? 0 : static_cast<int>(m_random() % size_t(below)); }
    std::mt19937& random() { return m_random; }

private:
    std::mt19937 m_random;
};

// Every row of `index` as `names` has them, and each search as the plain twin finds it.
void expectTwins(const TypeToFindIndex& index, const std::vector<QString>& names, NameMaker& maker,
                 int searches)
{
    ASSERT_EQ(index.rowCount(), static_cast<int>(names.size()));
    for (size_t row = 0; row < names.size(); ++row) {
        ASSERT_EQ(index.foldedName(static_cast<int>(row)), TypeToFindIndex::folded(names[row])) << row;
    }
    for (int i = 0; i < searches; ++i) {
        QString typed;
        if (names.empty() || maker.pick(6) == 0) {
            typed = maker.typedFor(maker.name());
        } else {
            typed =
                maker.typedFor(names[static_cast<size_t>(maker.pick(static_cast<qsizetype>(names.size())))]);
        }
        const int start = maker.pick(static_cast<qsizetype>(names.size()) + 1);
        ASSERT_EQ(index.find(typed, start), plainFind(names, typed, start))
            << "typed \"" << typed.toStdString() << "\" from row " << start;
    }
}

// One change of the rows, made to both the index and the plain names.
void changeAtRandom(TypeToFindIndex& index, std::vector<QString>& names, NameMaker& maker)
{
    const int count = static_cast<int>(names.size());
    const auto row = [&](int extra = 0) { return maker.pick(count + extra); };
    switch (maker.pick(10)) {
    case 0: { // rows put in, a few or many
        const int first = row(1);
        std::vector<QString> added(static_cast<size_t>(1 + maker.pick(maker.pick(4) == 0 ? 120 : 6)));
        for (QString& name : added) {
            name = maker.name();
        }
        names.insert(names.begin() + first, added.begin(), added.end());
        index.insertRows(first, added);
        break;
    }
    case 1: { // rows taken out
        if (count == 0) {
            break;
        }
        const int first = row();
        const int taken = 1 + maker.pick(std::min(count - first, maker.pick(4) == 0 ? 100 : 5));
        names.erase(names.begin() + first, names.begin() + first + taken);
        index.removeRows(first, taken);
        break;
    }
    case 2:
    case 3: { // one row renamed, its neighbours given as they were (copies, or equal texts)
        if (count == 0) {
            break;
        }
        const int first = std::max(0, row() - 2);
        const int end = std::min(count, first + 1 + maker.pick(5));
        std::vector<QString> given(names.begin() + first, names.begin() + end);
        for (QString& name : given) {
            if (maker.pick(2) == 0) {
                name = QString(name.constData(), name.size()); // the same text, another buffer
            }
        }
        const int renamed = maker.pick(end - first);
        given[static_cast<size_t>(renamed)] = maker.name();
        std::copy(given.begin(), given.end(), names.begin() + first);
        index.changeRows(first, given);
        break;
    }
    case 4:
    case 5: { // a stretch rotated, as a move makes it: perhaps with a row renamed too
        if (count < 2) {
            break;
        }
        const int first = row();
        const int end = first + 1 + maker.pick(count - first);
        std::vector<QString> given(names.begin() + first, names.begin() + end);
        if (given.size() >= 2) {
            std::rotate(given.begin(),
                        given.begin() + 1 + maker.pick(static_cast<qsizetype>(given.size()) - 1),
                        given.end());
        }
        if (maker.pick(4) == 0) {
            given[static_cast<size_t>(maker.pick(static_cast<qsizetype>(given.size())))] = maker.name();
        }
        std::copy(given.begin(), given.end(), names.begin() + first);
        index.changeRows(first, given);
        break;
    }
    case 6: { // many rows renamed at once, some kept
        if (count == 0) {
            break;
        }
        const int first = row();
        const int end = first + 1 + maker.pick(count - first);
        std::vector<QString> given(names.begin() + first, names.begin() + end);
        for (QString& name : given) {
            if (maker.pick(3) != 0) {
                name = maker.name();
            }
        }
        std::copy(given.begin(), given.end(), names.begin() + first);
        index.changeRows(first, given);
        break;
    }
    case 7: { // rows said to have changed that did not
        if (count == 0) {
            break;
        }
        const int first = row();
        const int end = first + 1 + maker.pick(count - first);
        index.changeRows(first, std::vector<QString>(names.begin() + first, names.begin() + end));
        break;
    }
    case 8: { // rows shuffled, not rotated
        if (count < 2) {
            break;
        }
        const int first = row();
        const int end = first + 1 + maker.pick(count - first);
        std::vector<QString> given(names.begin() + first, names.begin() + end);
        std::shuffle(given.begin(), given.end(), maker.random());
        std::copy(given.begin(), given.end(), names.begin() + first);
        index.changeRows(first, given);
        break;
    }
    default: // every row anew, now and then
        if (maker.pick(8) == 0) {
            names.assign(static_cast<size_t>(maker.pick(300)), QString());
            for (QString& name : names) {
                name = maker.name();
            }
            index.reset(names);
        }
        break;
    }
}

// Whether `text` holds half of a surrogate pair alone.
bool hasLoneHalf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

TEST(TypeToFindIndexTest, FoldsAsQtComparesCaseAside)
{
    NameMaker maker(7);
    for (int i = 0; i < 20000; ++i) {
        QString text = maker.name();
        // Any unit at all, halves of pairs included.
        text.insert(maker.pick(text.size() + 1), QChar(char16_t(maker.pick(0x10000))));
        const QString typed = maker.typedFor(maker.pick(2) == 0 ? text : maker.name());
        ASSERT_EQ(TypeToFindIndex::folded(text).startsWith(TypeToFindIndex::folded(typed)),
                  text.startsWith(typed, Qt::CaseInsensitive))
            << i;
        // Qt's folding of a whole text puts a replacement character for a lone half after a
        // letter it changed; the comparison keeps the half as it is.
        if (!hasLoneHalf(text)) {
            ASSERT_EQ(TypeToFindIndex::folded(text), text.toCaseFolded()) << i;
        }
    }
}

TEST(TypeToFindIndexTest, FindsWhatAPlainPassFindsThroughEveryChangeOfTheRows)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        NameMaker maker(seed);
        std::vector<QString> names(static_cast<size_t>(150 + maker.pick(100)));
        for (QString& name : names) {
            name = maker.name();
        }
        TypeToFindIndex index;
        index.reset(names);
        expectTwins(index, names, maker, 200);
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(step);
            changeAtRandom(index, names, maker);
            expectTwins(index, names, maker, 25);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(TypeToFindIndexTest, NamesThatShareLongBeginningsAreFoundPastThem)
{
    std::vector<QString> names;
    for (int n = 0; n < 5000; ++n) {
        names.push_back(QStringLiteral("Project notes page %1").arg(n));
    }
    TypeToFindIndex index;
    index.reset(names);
    for (const auto& [typed, start, found] :
         {std::tuple{"project notes page 4999", 0, 4999}, std::tuple{"PROJECT NOTES PAGE 4", 5, 40},
          std::tuple{"project notes page 4", 4999, 4999}, std::tuple{"project notes page 4", 5000, 4},
          std::tuple{"project notes page 45", 460, 4500}, std::tuple{"project notes page 49990", 0, -1},
          std::tuple{"project notes page", 3000, 3000}}) {
        EXPECT_EQ(index.find(QString::fromUtf8(typed), start), found) << typed;
        EXPECT_EQ(plainFind(names, QString::fromUtf8(typed), start), found) << typed;
    }
}

// ---- The names read on a worker ----------------------------------------------------------

std::vector<QString> preorderNames(const std::vector<LinkItem>& items)
{
    std::vector<QString> out;
    for (const LinkItem& item : items) {
        out.push_back(item.name);
        if (item.children) {
            const std::vector<QString> members = preorderNames(*item.children);
            out.insert(out.end(), members.begin(), members.end());
        }
    }
    return out;
}

std::vector<LinkItem> sampleTree(NameMaker& maker)
{
    std::vector<LinkItem> tree;
    for (int g = 0; g < 6; ++g) {
        std::vector<LinkItem> members;
        for (int i = 0; i < 20; ++i) {
            members.push_back(test::webLink(maker.name()));
        }
        tree.push_back(test::group(maker.name(), std::move(members)));
        tree.push_back(test::webLink(maker.name()));
    }
    return tree;
}

// Changes made to both `names` (the worker's copy) and `rows` (the plain names).
void changeBoth(TypeToFindNames& names, std::vector<QString>& rows, NameMaker& maker, int changes)
{
    // `changeAtRandom` changes the plain names (and a scratch index, not looked at); the
    // worker's copy is told of it as the model would tell it.
    for (int i = 0; i < changes; ++i) {
        TypeToFindIndex scratch;
        scratch.reset(rows);
        const std::vector<QString> before = rows;
        changeAtRandom(scratch, rows, maker);
        // The same change, told as the model tells it: rows in, rows out, or rows changed.
        if (rows.size() > before.size()) {
            size_t first = 0;
            while (first < before.size() && before[first] == rows[first]) {
                ++first;
            }
            const size_t added = rows.size() - before.size();
            names.insertRows(static_cast<int>(first),
                             std::vector<QString>(rows.begin() + static_cast<qsizetype>(first),
                                                  rows.begin() + static_cast<qsizetype>(first + added)));
            names.changeRows(0, rows);
        } else if (rows.size() < before.size()) {
            size_t first = 0;
            while (first < rows.size() && before[first] == rows[first]) {
                ++first;
            }
            names.removeRows(static_cast<int>(first), static_cast<int>(before.size() - rows.size()));
            names.changeRows(0, rows);
        } else if (!rows.empty()) {
            names.changeRows(0, rows);
        }
    }
}

TEST(TypeToFindNamesTest, AKeyBeforeTheWorkerReadsTheTreeItselfAndTakesInTheChangesSince)
{
    NameMaker maker(11);
    const std::vector<LinkItem> tree = sampleTree(maker);
    std::vector<QString> rows = preorderNames(tree);
    // The pool's one thread is kept busy: the worker cannot start.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore gate;
    pool.start([&gate] { gate.acquire(); });
    QObject context;
    TypeToFindNames names;
    names.build(tree, &context, pool);
    changeBoth(names, rows, maker, 5);
    EXPECT_FALSE(names.isReady());
    expectTwins(names.index(), rows, maker, 300);
    EXPECT_TRUE(names.isReady());
    gate.release();
    pool.waitForDone();
    QCoreApplication::processEvents();
    // The worker found the reading done; the changes from now on go straight in.
    changeBoth(names, rows, maker, 5);
    EXPECT_TRUE(names.isReady());
    expectTwins(names.index(), rows, maker, 300);
}

TEST(TypeToFindNamesTest, TheWorkersReadingIsTakenInWithTheChangesThatCameMeanwhile)
{
    NameMaker maker(12);
    const std::vector<LinkItem> tree = sampleTree(maker);
    std::vector<QString> rows = preorderNames(tree);
    QThreadPool pool;
    QObject context;
    TypeToFindNames names;
    names.build(tree, &context, pool);
    changeBoth(names, rows, maker, 3);
    // Read, not yet taken in: the changes still wait.
    pool.waitForDone();
    changeBoth(names, rows, maker, 3);
    EXPECT_FALSE(names.isReady());
    QCoreApplication::processEvents();
    EXPECT_TRUE(names.isReady()) << "taken in at the event loop's next turn";
    expectTwins(names.index(), rows, maker, 300);
}

TEST(TypeToFindNamesTest, AKeyWhileTheWorkerReadsWaitsForIt)
{
    NameMaker maker(13);
    std::vector<LinkItem> tree;
    for (int i = 0; i < 40; ++i) {
        tree.push_back(sampleTree(maker).front());
    }
    std::vector<QString> rows = preorderNames(tree);
    QThreadPool pool;
    QObject context;
    TypeToFindNames names;
    names.build(tree, &context, pool);
    // Whether the worker has started, is reading or is done, the key finds the rows as they are.
    expectTwins(names.index(), rows, maker, 300);
    pool.waitForDone();
    QCoreApplication::processEvents();
    changeBoth(names, rows, maker, 5);
    expectTwins(names.index(), rows, maker, 300);
}

} // namespace
} // namespace marbletray
