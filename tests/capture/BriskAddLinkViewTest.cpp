/*
 * Exercises the add-link view twice over: first its static text rules alone, then the whole
 * widget, driven by key presses, synthetic drag events and clipboard pastes. Results are read back
 * from the view, from a LinkStore and from a count of dismissals. Paths are judged against files
 * made under a temporary root, and their answers come asynchronously, so the helpers that type or
 * drop end by waiting until no answer is pending. One test swaps in a checker that holds its
 * answers, to control the order in which they arrive. The drop and paste tests build on the same
 * fixture and add helpers for drag events and MIME data.
 */
#include "capture/BriskAddLinkView.h"
#include "platform/look/Motion.h"

#include "capture/BriskAddDropZone.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace marbletray {
namespace {

using test::group;
using test::names;

/// An existence checker whose answers wait until the test gives them.
class HeldChecker final : public ExistenceChecker
{
public:
    struct Request
    {
        QString path;
        // Turns null once the asking object is destroyed, which is how answer() knows there is
        // nobody left to call.
        QPointer<QObject> context;
        std::function<void(PathKind)> done;
    };
    void inspect(const QString& path, QObject* context, std::function<void(PathKind)> done) override
    {
        requests.push_back(Request{path, context, std::move(done)});
    }
    // Requests are numbered from 0 in the order they were made. An answered one stays in the list,
    // so the numbers remain valid and answers can be given in any order.
    void answer(size_t i, PathKind kind)
    {
        if (requests.at(i).context) {
            requests.at(i).done(kind);
        }
    }
    std::vector<Request> requests;
};

/// The real checker, counting the answers still to come, so that a test can wait for them.
class CountingChecker final : public ExistenceChecker
{
public:
    // The base gets this checker as the context instead of the caller's, so the count still goes
    // down when the view that asked is already gone. The caller's own context is tracked
    // separately and tested just before its callback would run.
    void inspect(const QString& path, QObject* context, std::function<void(PathKind)> done) override
    {
        // Raised before the base is called, so the count stays balanced however soon the answer
        // comes.
        ++pending;
        ExistenceChecker::inspect(
            path, this, [this, context = QPointer<QObject>(context), done = std::move(done)](PathKind kind) {
                // Lowered before the callback runs. If the callback asks about another path, that
                // request raises the count again and settle() goes on waiting for it.
                --pending;
                if (context) {
                    done(kind);
                }
            });
    }
    int pending = 0;
};

class BriskAddLinkViewTest : public ::testing::Test
{
protected:
    // The dots in the names matter: a folder that seems to have an extension, a file with two
    // dots, and a file whose only dot comes first. Tests reach them both by full path and through
    // the tilde.
    void SetUp() override
    {
        QDir().mkpath(env.root() + QStringLiteral("/home/Projects/site.v2"));
        QDir().mkpath(env.root() + QStringLiteral("/home/docs"));
        writeFile(QStringLiteral("/home/docs/report.final.pdf"));
        writeFile(QStringLiteral("/home/.bashrc"));
    }

    // The path is appended to the root as it stands, so it must begin with a slash, and its folder
    // must exist because QFile creates none. A failed ASSERT leaves only this function; the
    // calling SetUp() carries on with the failure recorded.
    void writeFile(const QString& relative) const
    {
        QFile file(env.root() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The dismiss callback only counts, so the view outlives an add or a cancel and a test can
    // keep pressing keys on it. It is shown because isVisible() on a child widget is false while
    // its window is hidden.
    std::unique_ptr<BriskAddLinkView> makeView(std::optional<QUuid> group = std::nullopt)
    {
        auto view = std::make_unique<BriskAddLinkView>(
            store, group, [this] { ++dismissals; }, checker);
        view->show();
        return view;
    }

    /// Types into the address field and waits for the path (if any) to be looked at.
    void type(BriskAddLinkView& view, const QString& text)
    {
        // Some tests reuse one view for many texts, and key clicks would otherwise add to what is
        // already there.
        view.urlField()->clear();
        // A text with a line break is set whole, which keeps the break from being sent as a key
        // press of its own. Other texts grow key by key, so the view passes through each prefix:
        // "~", "~/", "~/d" and so on.
        if (text.contains(QLatin1Char('\n'))) {
            view.urlField()->setText(text);
        } else {
            QTest::keyClicks(view.urlField(), text);
        }
        settle();
    }

    /// Waits for the answers of the real checker, which arrive through the event loop.
    void settle()
    {
        // A drop or a paste is taken in from the event loop, and only then are its paths
        // looked at.
        QCoreApplication::sendPostedEvents();
        // The condition is tested before any waiting, so with nothing pending this returns at
        // once; that is why posted events are delivered first. A timeout is recorded as a failure
        // but does not end the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return checker.pending == 0; }, test::waitMs));
    }

    QString home() const { return env.root() + QStringLiteral("/home"); }

    // Declared first, so it is in place before the store is built from the defaults and is torn
    // down after it.
    test::TempEnvironment env;
    LinkStore store{Defaults::instance()};
    CountingChecker checker;
    // Runs on across all the views of one test, so a test with several views compares against the
    // total or an earlier value.
    int dismissals = 0;
};

TEST(BriskAddRulesTest, NameWithoutExtension)
{
    // Only the last dot counts, and only with something on both sides of it. "archive.tar.gz" thus
    // loses just ".gz", while ".bashrc" has nothing before its dot and "ends." nothing after it,
    // so both stay whole.
    const std::pair<QString, QString> cases[] = {
        {"archive.tar.gz", "archive.tar"},
        {"Calculator.app", "Calculator"},
        {"report.final.pdf", "report.final"},
        {"README", "README"},
        {".bashrc", ".bashrc"},
        {"ends.", "ends."},
        {"..", ".."},
        {QString::fromUtf8("caf\u00e9.txt"), QString::fromUtf8("caf\u00e9")},
        {QString::fromUtf8("note.\U0001F600"), "note"},
        // A combining mark on the dot makes it no dot: no extension.
        {QString::fromUtf8("x.\u0301y"), QString::fromUtf8("x.\u0301y")},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(BriskAddLinkView::nameWithoutExtension(name), expected) << name.toStdString();
    }
}

TEST(BriskAddRulesTest, LastPathComponentIgnoresTrailingSlashes)
{
    // Works on plain text, so a share address gives its last part just as a folder path does. The
    // root has nothing left once its slash is ignored, and the slash itself is then the name.
    EXPECT_EQ(BriskAddLinkView::lastPathComponent("/a/b/"), "b");
    EXPECT_EQ(BriskAddLinkView::lastPathComponent("/a/b.txt"), "b.txt");
    EXPECT_EQ(BriskAddLinkView::lastPathComponent("/"), "/");
    EXPECT_EQ(BriskAddLinkView::lastPathComponent("smb://host/share/"), "share");
}

TEST(BriskAddRulesTest, AcceptedAddresses)
{
    // The scheme decides, in upper or lower case, and a space further on does no harm.
    // "localhost:8080" is refused because the part before the colon reads as a scheme,
    // "localhost", that is not among the accepted ones.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/a b", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"ftp://h/x", true},
        {"ftps://h", true},
        {"mailto:a@b.c", true},
        {"tel:+331234", true},
        {"file:///tmp/x", true},
        {"smb://nas/share", true},
        {"afp://mac/vol", true},
        {"nfs://srv/export", true},
        {"vnc://screen", true},
        {"example.org", false},
        {"javascript:alert(1)", false},
        {"ssh://host", false},
        {"/tmp", false},
        {"~/x", false},
        {"", false},
        {"localhost:8080", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(BriskAddLinkView::isAcceptedAddress(QString::fromUtf8(text)), accepted) << text;
    }
}

TEST(BriskAddRulesTest, OnlyTildeAndTildeUserExpand)
{
    // Set up before the home folder is read, so that the expected values and the expansion see the
    // same environment.
    test::TempEnvironment env;
    const QString home = QDir::homePath();
    EXPECT_EQ(BriskAddLinkView::expandTilde("~"), home);
    EXPECT_EQ(BriskAddLinkView::expandTilde("~/docs"), home + "/docs");
    EXPECT_EQ(BriskAddLinkView::expandTilde("/a/~b"), "/a/~b");
    EXPECT_EQ(BriskAddLinkView::expandTilde("~no-such-user-here/x"), "~no-such-user-here/x");
    EXPECT_EQ(BriskAddLinkView::expandTilde("$HOME/x"), "$HOME/x");
    // A named user's folder comes from the user database, not from the environment, so the
    // expected value is pw_dir and may differ from the home used above.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(BriskAddLinkView::expandTilde(QStringLiteral("~%1/x").arg(QString::fromLocal8Bit(me->pw_name))),
              QString::fromLocal8Bit(me->pw_dir) + "/x");
}

TEST_F(BriskAddLinkViewTest, KindSymbolAndValidityFollowTheText)
{
    auto view = makeView();
    struct Case
    {
        QString text;
        LinkType kind;
        QString symbol;
        bool canAdd;
    };
    const Case cases[] = {
        {"", LinkType::Url, "globe", false},
        {"   ", LinkType::Url, "globe", false},
        {"  https://example.org  ", LinkType::Url, "globe", true},
        {"example.org", LinkType::Url, "globe", false},
        {"~/Projects/site.v2", LinkType::Folder, "folder.fill", true},
        {home() + "/docs/report.final.pdf", LinkType::File, "doc.fill", true},
        {"~/.bashrc", LinkType::File, "doc.fill", true},
        {"~/missing", LinkType::Url, "globe", false},
        {"file://" + home() + "/docs", LinkType::Url, "globe", true},
    };
    // One view takes the cases in turn, so each also checks that the previous result is replaced:
    // "~/missing" must fall back to the globe after "~/.bashrc" showed a document.
    for (const Case& c : cases) {
        type(*view, c.text);
        EXPECT_EQ(view->detectedType(), c.kind) << c.text.toStdString();
        EXPECT_EQ(view->dropZone()->iconName(), c.symbol) << c.text.toStdString();
        EXPECT_EQ(view->canAdd(), c.canAdd) << c.text.toStdString();
        EXPECT_EQ(view->addButton()->isEnabled(), c.canAdd) << c.text.toStdString();
    }
}

TEST_F(BriskAddLinkViewTest, AddBuildsTheLinkFromTheText)
{
    struct Case
    {
        QString typed;
        QString name;
        LinkType type;
        QString path;
        QString storedName;
    };
    // With no name given, a web address is named after its host without the port, and a mailto
    // address, having no host, after its whole text. Files and folders lose their last extension:
    // "site.v2/" becomes "site", though its stored path keeps the slash. A name of spaces counts
    // as none, and a real one is trimmed.
    const Case cases[] = {
        {"  http://127.0.0.1:9/page?q=a b ", "", LinkType::Url, "http://127.0.0.1:9/page?q=a b", "127.0.0.1"},
        {"HTTP://127.0.0.1:9/X", "", LinkType::Url, "HTTP://127.0.0.1:9/X", "127.0.0.1"},
        {"mailto:someone@example.org", "", LinkType::Url, "mailto:someone@example.org",
         "mailto:someone@example.org"},
        {"~/docs/report.final.pdf", "", LinkType::File, home() + "/docs/report.final.pdf", "report.final"},
        {"~/Projects/site.v2/", "", LinkType::Folder, home() + "/Projects/site.v2/", "site"},
        {"~/.bashrc", "  My rc  ", LinkType::File, home() + "/.bashrc", "My rc"},
        {"~/.bashrc", "   ", LinkType::File, home() + "/.bashrc", ".bashrc"},
    };
    for (const Case& c : cases) {
        auto view = makeView();
        view->nameField()->setText(c.name);
        type(*view, c.typed);
        const int before = dismissals;
        view->addLink();
        // Lets any answer that the add itself asked for arrive before the dismissal is checked.
        settle();
        // Must stop the test on failure: with nothing added, back() below would read the link of
        // an earlier case, or an empty list.
        ASSERT_EQ(dismissals, before + 1) << c.typed.toStdString();
        const LinkItem& added = store.links().back();
        EXPECT_EQ(added.type, c.type) << c.typed.toStdString();
        EXPECT_EQ(added.path, c.path) << c.typed.toStdString();
        EXPECT_EQ(added.name, c.storedName) << c.typed.toStdString();
        EXPECT_EQ(added.bookmarkData.has_value(), c.type != LinkType::Url) << c.typed.toStdString();
    }
    // The store is shared by all the cases, so the total shows that each one added exactly one
    // link.
    EXPECT_EQ(store.links().size(), std::size(cases));
}

TEST_F(BriskAddLinkViewTest, InvalidTextAddsNothing)
{
    for (const QString& text : {QString(), QStringLiteral(" \n "), QStringLiteral("example.org"),
                                QStringLiteral("ssh://host"), QStringLiteral("~/missing")}) {
        auto view = makeView();
        type(*view, text);
        // Calling the method directly passes by the disabled button, so the view itself has to
        // refuse. The Return key is then tried as a second way in.
        view->addLink();
        QTest::keyClick(view->urlField(), Qt::Key_Return);
        settle();
    }
    EXPECT_TRUE(store.links().empty());
    EXPECT_EQ(dismissals, 0);
}

TEST_F(BriskAddLinkViewTest, APathDeletedAfterTypingIsNotAdded)
{
    auto view = makeView();
    type(*view, "~/docs/report.final.pdf");
    ASSERT_TRUE(view->canAdd());
    // Removed after the answer came in, so canAdd() still rests on the old one. The add has to
    // look at the path again, and the new answer also turns canAdd() off.
    ASSERT_TRUE(QFile::remove(home() + "/docs/report.final.pdf"));
    view->addLink();
    settle();
    EXPECT_TRUE(store.links().empty());
    EXPECT_FALSE(view->canAdd());
}

TEST_F(BriskAddLinkViewTest, ReturnAddsOnceFromEitherField)
{
    for (const bool inName : {false, true}) {
        auto view = makeView();
        type(*view, "http://127.0.0.1:9/");
        QLineEdit* field = inName ? view->nameField() : view->urlField();
        QTest::keyClick(field, Qt::Key_Return);
        // The view is still alive here, since dismissing only counts. This second Return and the
        // click on the button must both do nothing after the first add.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        settle();
    }
    // Six attempts, three on each of two views, leave one link per view. The same address in two
    // views gives two links, as duplicates are not merged.
    EXPECT_EQ(store.links().size(), 2u);
    EXPECT_EQ(dismissals, 2);
}

TEST_F(BriskAddLinkViewTest, EscapeAndCancelDismissWithoutAdding)
{
    auto view = makeView();
    type(*view, "http://127.0.0.1:9/");
    QTest::keyClick(view->urlField(), Qt::Key_Escape);
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    // Both ways out are tried on the same view, and each calls the callback once.
    EXPECT_EQ(dismissals, 2);
    EXPECT_TRUE(store.links().empty());
}

TEST_F(BriskAddLinkViewTest, AddGoesToTheChosenGroupOrTheTopLevelWhenItVanished)
{
    const LinkItem outer = group("Outer", {group("Inner")});
    store.addLink(outer);
    const QUuid inner = (*outer.children)[0].id;
    {
        auto view = makeView(inner);
        type(*view, "http://127.0.0.1:9/a");
        view->addLink();
        ASSERT_EQ(store.links().size(), 1u);
        // Reads the children of Inner, which is the first child of Outer, the only item at the top
        // level.
        EXPECT_EQ(names(*(*store.links()[0].children)[0].children), QStringList{"127.0.0.1"});
    }
    {
        auto view = makeView(inner);
        type(*view, "http://127.0.0.1:9/b");
        // Removing Outer takes Inner with it while the view still has Inner selected. The add must
        // then land at the top level instead of being lost.
        store.removeLink(store.links()[0]);
        view->addLink();
        // One dismissal from each block, as the count is shared.
        EXPECT_EQ(dismissals, 2);
        ASSERT_EQ(store.links().size(), 1u);
        EXPECT_EQ(store.links()[0].path, "http://127.0.0.1:9/b");
    }
}

TEST_F(BriskAddLinkViewTest, PickerListsGroupsInPreOrderWithIndentedIcons)
{
    // A plain link is not a group, so with nothing else in the store there is nothing to pick and
    // the picker stays hidden.
    store.addLink(test::webLink("plain", "http://127.0.0.1:9/"));
    {
        auto view = makeView();
        EXPECT_FALSE(view->groupPicker()->isVisible());
    }
    const LinkItem a = group("A", {group("B", {group("C")})});
    const LinkItem d = group("D");
    store.addLink(a);
    store.addLink(d);
    const QUuid c = (*(*a.children)[0].children)[0].id;
    auto view = makeView(c);
    QComboBox* picker = view->groupPicker();
    EXPECT_TRUE(picker->isVisible());
    ASSERT_EQ(picker->count(), 6); // top level, separator, A, B, C, D
    EXPECT_EQ(picker->itemText(0), qtTrId("briskAdd.selectFolder"));
    QStringList shown;
    QList<int> iconWidths;
    // Starts at 2 to skip the top-level entry and the separator.
    for (int i = 2; i < picker->count(); ++i) {
        shown << picker->itemText(i);
        iconWidths << picker->itemIcon(i).availableSizes().value(0).width();
    }
    EXPECT_EQ(shown, (QStringList{"A", "B", "C", "D"}));
    // Each level of nesting adds 16 pixels: A at the top has 16, B inside it 32, C inside B 48,
    // and D, back at the top, 16 again.
    EXPECT_EQ(iconWidths, (QList<int>{16, 32, 48, 16}));
    EXPECT_EQ(picker->currentText(), "C");
    EXPECT_EQ(view->selectedGroupId(), c);

    picker->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the signal is sent by hand.
    Q_EMIT picker->activated(0);
    EXPECT_EQ(view->selectedGroupId(), std::nullopt);
}

TEST_F(BriskAddLinkViewTest, LateAnswersForAnEarlierTextAreIgnored)
{
    // Hides the fixture's checker of the same name, and is declared before the view so that it
    // outlives it.
    HeldChecker checker;
    BriskAddLinkView view(
        store, std::nullopt, [] {}, checker);
    QTest::keyClicks(view.urlField(), "/one");
    // Typing key by key may also ask about shorter prefixes, so the newest request is taken as the
    // one for "/one".
    const size_t first = checker.requests.size() - 1;
    view.urlField()->setText("/two");
    // The field already holds "/two", so this answer must not turn the link into a folder. Only
    // the newest request, answered next, may change the kind.
    checker.answer(first, PathKind::Directory);
    EXPECT_EQ(view.detectedType(), LinkType::Url);
    EXPECT_FALSE(view.canAdd());
    checker.answer(checker.requests.size() - 1, PathKind::File);
    EXPECT_EQ(view.detectedType(), LinkType::File);
    EXPECT_TRUE(view.canAdd());
}

TEST_F(BriskAddLinkViewTest, CaptionShowsTheHintOrTheAddressOnTwoLines)
{
    auto view = makeView();
    // Gives the caption its natural width before a long text has to be shortened to fit it.
    view->resize(view->sizeHint());
    EXPECT_EQ(view->captionLabel()->text(), qtTrId("briskAdd.dropHint"));
    EXPECT_EQ(view->captionLabel()->textFormat(), Qt::PlainText);
    // 426 characters in all: 2 spaces, 20 for the start of the address, 400 letters and 4 for the
    // end. One line break in the caption means two lines, and the ellipsis must fall between the
    // two ends, which both stay readable. The leading spaces show that the caption is not trimmed.
    const QString longAddress = "  https://example.org/" + QString(400, QLatin1Char('a')) + "/end";
    view->urlField()->setText(longAddress);
    const QString caption = view->captionLabel()->text();
    EXPECT_EQ(caption.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(caption.contains(QChar(0x2026)));
    EXPECT_TRUE(caption.startsWith("  https://"));
    EXPECT_TRUE(caption.endsWith("/end"));
    view->urlField()->setText("<b>bold</b>");
    EXPECT_EQ(view->captionLabel()->text(), "<b>bold</b>");
}

// ---- Drops ------------------------------------------------------------------------------

class BriskAddDropTest : public BriskAddLinkViewTest
{
protected:
    /// Drags `data` over the drop zone and drops it there; returns whether it was accepted.
    bool drop(BriskAddLinkView& view, QMimeData* data)
    {
        QWidget* zone = view.dropZone();
        const QPoint at = zone->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &dropEvent);
        const bool accepted = dropEvent.isAccepted();
        // Deleted before settle(), although the view takes the drop in later from the event loop.
        // What it needs must therefore be read from the data during the drop event itself.
        delete data;
        settle();
        return accepted;
    }

    // The caller owns the result: drop() deletes it, and the clipboard takes it over. The bytes
    // are stored as given, so each case supplies the encoding its format calls for.
    static QMimeData* mime(std::initializer_list<std::pair<const char*, QByteArray>> formats)
    {
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : formats) {
            data->setData(QString::fromLatin1(format), bytes);
        }
        return data;
    }
};

TEST_F(BriskAddDropTest, FileManagerAndBrowserDrops)
{
    const QByteArray report = QUrl::fromLocalFile(home() + "/docs/report.final.pdf").toEncoded();
    const QByteArray folder = QUrl::fromLocalFile(home() + "/Projects/site.v2").toEncoded();
    struct Case
    {
        const char* what;
        QMimeData* data;
        QString typedName;
        QString url;
        QString name;
    };
    // The data objects are all made here, and drop() deletes each one, so a case can run only
    // once. From a list, the first address is taken and the "#" line is skipped. A name already
    // present is kept, even a single space. A mailto address or a path dropped as text leaves the
    // name empty.
    const Case cases[] = {
        {"file", mime({{"text/uri-list", report + "\r\n"}}), "", home() + "/docs/report.final.pdf",
         "report.final"},
        {"folder", mime({{"text/uri-list", folder + "\r\n"}}), "", home() + "/Projects/site.v2", "site"},
        {"several files", mime({{"text/uri-list", "# comment\r\n" + folder + "\r\n" + report + "\r\n"}}), "",
         home() + "/Projects/site.v2", "site"},
        {"named already", mime({{"text/uri-list", report}}), " ", home() + "/docs/report.final.pdf", " "},
        {"browser",
         mime({{"text/uri-list", "https://example.org/page"}, {"text/plain", "https://example.org/page"}}),
         "", "https://example.org/page", "example.org"},
        {"mailto", mime({{"text/uri-list", "mailto:a@example.org"}}), "", "mailto:a@example.org", ""},
        {"text path", mime({{"text/plain", "\n  " + home().toUtf8() + "/docs  \n"}}), "", home() + "/docs",
         ""},
    };
    for (const Case& c : cases) {
        auto view = makeView();
        view->nameField()->setText(c.typedName);
        EXPECT_TRUE(drop(*view, c.data)) << c.what;
        EXPECT_EQ(view->linkURL(), c.url) << c.what;
        EXPECT_EQ(view->linkName(), c.name) << c.what;
    }
}

TEST_F(BriskAddDropTest, RefusedDropsChangeNothing)
{
    auto view = makeView();
    view->urlField()->setText("typed");
    EXPECT_FALSE(drop(*view, mime({{"image/png", QByteArray("\x89PNG", 4)}})));
    // One byte over the limit, so it is refused at the drop itself, as the image is for its
    // format.
    EXPECT_FALSE(drop(*view, mime({{"text/plain", QByteArray(BriskAddLinkView::maxIntakeBytes + 1, 'a')}})));
    // Offered, taken, but not valid: the fields stay.
    EXPECT_TRUE(drop(*view, mime({{"text/plain", "just words"}})));
    EXPECT_TRUE(drop(*view, mime({{"text/uri-list", "javascript:alert(1)"}})));
    // A well-formed address of a file that does not exist. The drop is accepted all the same, as
    // acceptance does not depend on whether the path is there; the fields simply stay as they
    // were.
    EXPECT_TRUE(drop(*view, mime({{"text/uri-list", QUrl::fromLocalFile(home() + "/gone").toEncoded()}})));
    EXPECT_EQ(view->linkURL(), "typed");
    EXPECT_EQ(view->linkName(), "");
}

TEST_F(BriskAddDropTest, TheZoneAnimatesOnlyWhileTargeted)
{
    auto view = makeView();
    BriskAddDropZone* zone = view->dropZone();
    EXPECT_FALSE(zone->isAnimating());
    // Lives on the stack because the events are sent by hand here and nothing takes it over. The
    // drop() helper would not do, since it ends the drag before the targeted state can be looked
    // at.
    QMimeData data;
    data.setText("https://example.org");
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->isDropTargeted());
    EXPECT_TRUE(zone->isAnimating());
    QDragLeaveEvent leave;
    QApplication::sendEvent(zone, &leave);
    EXPECT_FALSE(zone->isDropTargeted());
    EXPECT_FALSE(zone->isAnimating());
    // Leaving also puts the dashes back to their starting position instead of freezing them
    // midway.
    EXPECT_EQ(zone->dashPhase(), 0);

    QMimeData image;
    image.setData("image/png", "x");
    QDragEnterEvent refused(zone->rect().center(), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &refused);
    EXPECT_FALSE(zone->isDropTargeted());
    EXPECT_FALSE(zone->isAnimating());
}

TEST_F(BriskAddDropTest, WithLessMotionTheDashesStandStill)
{
    // A setting outside the view, so it is made before the view exists and must be undone at the
    // end, or later tests would run with it. The checks in between are EXPECTs, which do not leave
    // early, so the reset is reached even after a failure.
    Motion::setReducedForTesting(true);
    auto view = makeView();
    BriskAddDropZone* zone = view->dropZone();
    QMimeData data;
    data.setText("https://example.org");
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(zone->isDropTargeted()) << "the accent colour still says where the drop goes";
    EXPECT_FALSE(zone->isAnimating());
    EXPECT_EQ(zone->dashPhase(), 0);
    Motion::setReducedForTesting(std::nullopt);
}

// ---- Pastes through the clipboard ---------------------------------------------------------

TEST_F(BriskAddDropTest, PastesTakeTheFirstValidSource)
{
    const QByteArray report = QUrl::fromLocalFile(home() + "/docs/report.final.pdf").toEncoded();
    struct Case
    {
        const char* what;
        // A function rather than a ready object, because the clipboard takes ownership of what it
        // is given; each case makes its data only when its turn comes.
        std::function<QMimeData*()> content;
        QString expected;
    };
    // Packs the text as raw UTF-16 in the machine's byte order, two bytes per unit and without a
    // byte order mark. The address comes first and the page title after the line break.
    const auto moz = [](const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    const Case cases[] = {
        {"address list wins over text",
         [] {
             return mime(
                 {{"text/uri-list", "https://example.org/a"}, {"text/plain", "https://example.org/b"}});
         },
         "https://example.org/a"},
        {"browser address",
         [&] {
             return mime({{"text/x-moz-url", moz("https://example.org/m\nTitle")}});
         },
         "https://example.org/m"},
        {"copied file gives its path",
         [&] {
             return mime({{"text/uri-list", report}});
         },
         home() + "/docs/report.final.pdf"},
        {"GNOME copied files",
         [&] {
             return mime({{"x-special/gnome-copied-files", "copy\n" + report}});
         },
         home() + "/docs/report.final.pdf"},
        {"invalid address, valid text",
         [] {
             return mime({{"text/uri-list", "ssh://x"}, {"text/plain", "\n https://example.org/t \n"}});
         },
         "https://example.org/t"},
        {"text path",
         [&] {
             return mime({{"text/plain", "  ~/docs\n"}});
         },
         "~/docs"},
        {"nothing valid",
         [] {
             return mime({{"text/plain", "words"}});
         },
         "before"},
        {"empty", [] { return new QMimeData; }, "before"},
        {"too large",
         [] {
             // The address is valid in itself, but the 20 characters before the padding push it
             // over the limit, so the size alone rules it out.
             return mime({{"text/plain",
                           "https://example.org/" + QByteArray(BriskAddLinkView::maxIntakeBytes, 'a')}});
         },
         "before"},
    };
    for (const Case& c : cases) {
        auto view = makeView();
        // Not an address the view accepts, only a marker: finding it afterwards shows that the
        // paste changed nothing.
        view->urlField()->setText("before");
        QApplication::clipboard()->setMimeData(c.content());
        QTest::mouseClick(view->pasteButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(view->linkURL(), c.expected) << c.what;
        // Unlike a drop, a paste fills in no name: the same report file gives "report.final" when
        // dropped and nothing here.
        EXPECT_EQ(view->linkName(), "") << c.what;
    }
}

} // namespace
} // namespace marbletray
