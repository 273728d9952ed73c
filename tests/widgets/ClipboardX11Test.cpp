// The clipboard history on a real X server, with another program owning the clipboard: a
// huge copy is read only up to the cap, and never on the main thread.

#include "platform/desktop/Clipboard.h"
#include "platform/Timings.h"
#include "platform/desktop/X11ClipboardReader.h"
#include "platform/settings/Defaults.h"
#include "support/ClipboardOwnerProcess.h"
#include "support/TempEnvironment.h"
#include "support/X11Server.h"
#include "widgets/ClipboardDetection.h"
#include "widgets/ClipboardManager.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace marbletray {
namespace {

constexpr int clipboardWaitMs = 20000;

using Owner = test::ClipboardOwnerProcess;

class ClipboardX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty())
            GTEST_SKIP() << "no X server: " << why.toStdString();
        ASSERT_TRUE(X11ClipboardReader::available());
        // The owner is another process: on a busy machine its answers come late, and a
        // reader that gave up would miss what these tests look for.
        m_savedTimings = Timings::current();
        Timings::current().clipboardOwnerTimeoutMs = clipboardWaitMs;
        manager = std::make_unique<ClipboardManager>(
            Defaults::instance(), Clipboard::system(),
            ClipboardImageCache(env.root() + QStringLiteral("/runtime/marbletray/clipboard")));
        manager->setIsEnabled(true);
    }

    void TearDown() override
    {
        manager.reset();
        if (m_savedTimings)
            Timings::current() = *m_savedTimings;
    }

    /// Waits until the clipboard has changed hands (the X server tells every client).
    bool waitForChange(qint64 before) const
    {
        return QTest::qWaitFor([&] { return Clipboard::system().changeCount() != before; }, clipboardWaitMs);
    }

    bool waitForEntry(const QString& id) const
    {
        return QTest::qWaitFor(
            [&] {
                const std::vector<ClipboardEntry>& history = manager->clipboardHistory();
                return !history.empty() && history.front().id == id;
            },
            clipboardWaitMs);
    }

    test::TempEnvironment env;
    std::unique_ptr<ClipboardManager> manager;
    std::optional<Timings> m_savedTimings;
};

TEST_F(ClipboardX11Test, AHugeImageIsReadNoFurtherThanTheCap)
{
    const qint64 before = Clipboard::system().changeCount();
    Owner owner(QStringLiteral("beside the image"),
                ClipboardDetection::maxClipboardPayloadBytes + 10 * 1024 * 1024);
    ASSERT_TRUE(owner.isReady());
    ASSERT_TRUE(waitForChange(before));
    manager->checkNow();
    ASSERT_TRUE(waitForEntry(QStringLiteral("plain:beside the image")));
    EXPECT_EQ(owner.quit(), 0) << "image bytes were fetched past the cap";
}

// Copied text is kept as it was copied: a U+FEFF at its start is part of it.
TEST_F(ClipboardX11Test, TextIsReadAsCopied)
{
    const qint64 before = Clipboard::system().changeCount();
    Owner owner(QStringLiteral("\ufeffmarked words"), 0);
    ASSERT_TRUE(owner.isReady());
    ASSERT_TRUE(waitForChange(before));
    manager->checkNow();
    EXPECT_TRUE(waitForEntry(QStringLiteral("plain:\ufeffmarked words")));
    EXPECT_EQ(owner.quit(), 0);
}

TEST_F(ClipboardX11Test, ASlowOwnerDoesNotHoldTheMainThread)
{
    const qint64 before = Clipboard::system().changeCount();
    Owner owner(QStringLiteral("slow words"), 0, {QStringLiteral("--stall")});
    ASSERT_TRUE(owner.isReady());
    ASSERT_TRUE(waitForChange(before));
    // The owner answers nothing until told: a check that read here would wait for it (and
    // give up empty-handed), so the owner is let go only once the check has returned. No
    // later poll makes up for a read that gave up.
    manager->setPollInterval(60 * 60 * 1000);
    manager->checkNow();
    owner.go();
    EXPECT_TRUE(waitForEntry(QStringLiteral("plain:slow words")));
    EXPECT_EQ(owner.quit(), 0);
}

TEST_F(ClipboardX11Test, TheReaderStopsAnIncrementalTransferAtTheCap)
{
    // The reader alone: a history would read the new image too, as the clipboard reports it.
    manager.reset();
    const qint64 before = Clipboard::system().changeCount();
    // Announced as small: the size shows only as the data comes.
    Owner owner(QStringLiteral("x"), 3 * 1024 * 1024, {QStringLiteral("--low-bound")});
    ASSERT_TRUE(owner.isReady());
    ASSERT_TRUE(waitForChange(before));
    // On a worker, as the history reads; this thread serves nothing the reader needs.
    qint64 oversized = -1;
    std::optional<QByteArray> within;
    std::optional<QByteArray> past;
    std::atomic<bool> done = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        X11ClipboardReader reader;
        within = reader.data(QStringLiteral("image/png"), 4 * 1024 * 1024);
        X11ClipboardReader again;
        past = again.data(QStringLiteral("image/png"), 1024 * 1024 + 100, &oversized);
        done = true;
    }));
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, clipboardWaitMs));
    worker->wait();
    ASSERT_TRUE(within.has_value());
    EXPECT_EQ(within->size(), 3 * 1024 * 1024);
    EXPECT_FALSE(past.has_value());
    EXPECT_GT(oversized, 1024 * 1024 + 100);
    // The whole image once, and the second transfer given up within a chunk of the cap.
    const qint64 sent = owner.quit();
    EXPECT_GE(sent, 3 * 1024 * 1024 + 1024 * 1024);
    EXPECT_LE(sent, 3 * 1024 * 1024 + 1024 * 1024 + 100 + 64 * 1024);
}

} // namespace
} // namespace marbletray
