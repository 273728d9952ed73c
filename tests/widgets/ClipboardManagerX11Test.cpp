/*
 * Checks on a real X server that the clipboard history records texts copied by another program,
 * with no menu open and no polling. The fixture starts each clipboard owner as a process of its
 * own and keeps it running, because on X11 the owner itself serves the content to whoever asks.
 * The test waits for the history to grow after each copy, then checks the order of the entries.
 * Timings are shared by the whole process, so the fixture saves them before it changes them and
 * puts them back at the end.
 */
#include "widgets/ClipboardManager.h"

#include "platform/Timings.h"
#include "platform/desktop/Clipboard.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

class ClipboardManagerX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty())
            GTEST_SKIP() << "No X server for this test: " << why.toStdString();
        // The owner is another process: on a busy machine its answers come late.
        m_savedTimings = Timings::current();
        Timings::current().clipboardOwnerTimeoutMs = waitMs;
    }

    void TearDown() override
    {
        // Empty when SetUp skipped the test: TearDown runs then too, and there is nothing to put
        // back.
        if (m_savedTimings)
            Timings::current() = *m_savedTimings;
        for (const auto& owner : m_owners) {
            owner->terminate();
            owner->waitForFinished(waitMs);
        }
    }

    /// Another application copies `text`: it owns the clipboard from then on.
    ::testing::AssertionResult copyInAnotherApplication(const QString& text)
    {
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral(MARBLETRAY_CLIPBOARD_OWNER), {text, QStringLiteral("0")});
        // The owner must print "ready" as its first line. On failure the local pointer destroys
        // the process, and its error output goes into the message.
        if (!owner->waitForReadyRead(waitMs) || owner->readLine().trimmed() != "ready")
            return ::testing::AssertionFailure() << owner->readAllStandardError().toStdString();
        // Destroying a QProcess kills its program, so the owner has to stay here for its text to
        // remain on the clipboard.
        m_owners.push_back(std::move(owner));
        return ::testing::AssertionSuccess();
    }

    static QStringList ids(const ClipboardManager& manager)
    {
        QStringList list;
        for (const ClipboardEntry& entry : manager.clipboardHistory())
            list << entry.id;
        return list;
    }

    test::TempEnvironment env;

private:
    std::vector<std::unique_ptr<QProcess>> m_owners;
    std::optional<Timings> m_savedTimings;
};

TEST_F(ClipboardManagerX11Test, TwoTextsCopiedThreeSecondsApartAreBothRecorded)
{
    Defaults::instance().setValue(QString::fromLatin1(ClipboardManager::baseEnabledKey), true);
    QTemporaryDir runtime;
    Clipboard clipboard;
    ASSERT_TRUE(clipboard.reportsChanges()) << "X11 reports each change of the clipboard";
    ClipboardManager manager(Defaults::instance(), clipboard,
                             ClipboardImageCache(runtime.filePath(QStringLiteral("clipboard"))));
    manager.startMonitoring();

    ASSERT_TRUE(copyInAnotherApplication(QStringLiteral("first copy")));
    // The first text must be in the history before the next owner takes the clipboard, or it could
    // be replaced unread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ids(manager).size() == 1; }, waitMs));
    // No menu is opened in between, so nothing looks but the clipboard's own report.
    QTest::qWait(3000);
    ASSERT_TRUE(copyInAnotherApplication(QStringLiteral("second copy")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ids(manager).size() == 2; }, waitMs));
    // The newest entry comes first, and the id of a text is "plain:" followed by the text.
    EXPECT_EQ(ids(manager),
              (QStringList{QStringLiteral("plain:second copy"), QStringLiteral("plain:first copy")}));
    EXPECT_FALSE(manager.isPolling());
}

} // namespace
} // namespace marbletray
