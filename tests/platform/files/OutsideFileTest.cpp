/*
 * Checks that OutsideFile::read() returns the content of regular files only, also through links,
 * and reports why anything else was refused. Each case makes one kind of entry, and the read runs
 * on a second thread, so that a blocked open shows up as a failure after a time limit. Further
 * tests cover the size limit, a missing file and a name with a NUL inside.
 */
#include "platform/files/OutsideFile.h"

#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

struct OutsideEntryCase
{
    const char* name;
    /// Makes the entry at `path`; `fifo` is a spare place for a FIFO.
    bool (*make)(const QString& path, const QString& fifo);
    /// What is read: the text, or none when the entry is refused as no regular file.
    std::optional<QByteArray> read;
};

bool outsideRegular(const QString& path, const QString&)
{
    // write() returns the number of bytes written, and "the calendar" has 12, so a short write
    // makes the setup fail.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("the calendar") == 12;
}

bool outsideLinkToRegular(const QString& path, const QString& fifo)
{
    // The spare place is used only as a stem here: the real file is spare.target and the entry is
    // a link to it.
    return outsideRegular(fifo + QStringLiteral(".target"), {}) &&
           QFile::link(fifo + QStringLiteral(".target"), path);
}

bool outsideFifo(const QString& path, const QString&)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool outsideLinkToFifo(const QString& path, const QString& spare)
{
    // The FIFO sits at the spare place, which the test knows, so it can open it there to release a
    // blocked reader.
    return outsideFifo(spare, {}) && QFile::link(spare, path);
}

bool outsideLinkToDevice(const QString& path, const QString&)
{
    // /dev/zero never reaches an end, so a read that followed the link and waited for one would
    // not return.
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

bool outsideFolder(const QString& path, const QString&)
{
    return QDir().mkpath(path);
}

class OutsideFileTest : public ::testing::TestWithParam<OutsideEntryCase>
{
protected:
    test::TempEnvironment m_env;
};

TEST_P(OutsideFileTest, OnlyARegularFileIsReadAndNothingBlocks)
{
    const QString path = m_env.filesDir() + QStringLiteral("/entry.ics");
    const QString spare = m_env.filesDir() + QStringLiteral("/spare");
    ASSERT_TRUE(GetParam().make(path, spare));
    std::packaged_task<OutsideFile::Read()> task([path] { return OutsideFile::read(path, 1000); });
    // Taken before the task is moved into the thread; afterwards the local task has no state left
    // to ask.
    auto result = task.get_future();
    std::thread thread(std::move(task));
    const bool finished =
        result.wait_for(std::chrono::milliseconds(test::waitMs)) == std::future_status::ready;
    if (!finished) {
        // Blocked on a FIFO: a writer lets it go, so that the test fails instead of hanging.
        for (const QString& pipe : {path, spare}) {
            // With O_NONBLOCK, opening a FIFO that nobody reads fails at once, so this loop cannot
            // block in turn. Nothing is written: opening and closing is enough to wake the reader.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Comes before the assertion, which may leave the test: destroying a thread that is still
    // joinable ends the whole program.
    thread.join();
    ASSERT_TRUE(finished) << "blocked";
    const OutsideFile::Read read = result.get();
    if (GetParam().read) {
        EXPECT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.data, *GetParam().read);
    } else {
        EXPECT_FALSE(read.ok());
        // The reason has its own flag, so a refused kind of entry can be told from a file that is
        // missing, and the message names the path.
        EXPECT_TRUE(read.notRegular);
        EXPECT_TRUE(read.data.isEmpty());
        EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OutsideFileTest,
    ::testing::Values(OutsideEntryCase{"Regular", outsideRegular, QByteArray("the calendar")},
                      OutsideEntryCase{"LinkToRegular", outsideLinkToRegular, QByteArray("the calendar")},
                      OutsideEntryCase{"Fifo", outsideFifo, std::nullopt},
                      OutsideEntryCase{"LinkToFifo", outsideLinkToFifo, std::nullopt},
                      OutsideEntryCase{"LinkToDevice", outsideLinkToDevice, std::nullopt},
                      OutsideEntryCase{"Folder", outsideFolder, std::nullopt}),
    [](const ::testing::TestParamInfo<OutsideEntryCase>& info) { return std::string(info.param.name); });

TEST(OutsideFileSizeTest, MoreThanAllowedIsRefusedAndAMissingFileSaysWhy)
{
    test::TempEnvironment env;
    const QString path = env.writeFile(QStringLiteral("big.mtexport"), QByteArray(11, 'x'));
    // The limit is inclusive: 11 bytes pass with a limit of 11. With 10 the read is refused and
    // gives no data, not the first 10 bytes.
    EXPECT_EQ(OutsideFile::read(path, 11).data, QByteArray(11, 'x'));
    const OutsideFile::Read big = OutsideFile::read(path, 10);
    EXPECT_TRUE(big.tooLarge);
    EXPECT_TRUE(big.data.isEmpty());
    const OutsideFile::Read missing = OutsideFile::read(env.filesDir() + QStringLiteral("/none"), 10);
    EXPECT_FALSE(missing.ok());
    // A missing file is an error of its own and must not be reported as an entry of the wrong
    // kind.
    EXPECT_FALSE(missing.notRegular);
    EXPECT_TRUE(missing.error.contains(QLatin1String("none")));
}

// The system reads a path up to its first NUL: what comes before it is another file.
TEST(OutsideFileNameTest, ANameHoldingANulIsRefusedNotCutShort)
{
    test::TempEnvironment env;
    const QString real = env.writeFile(QStringLiteral("links.mtexport"), "the links");
    // Up to the NUL this is the path of a file that exists, so a read that passed it on unchecked
    // would succeed and return "the links".
    const QString cut = real + QChar(u'\0') + QStringLiteral(".mtexport");
    const OutsideFile::Read read = OutsideFile::read(cut, 100);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.data.isEmpty());
    EXPECT_TRUE(read.error.contains(QLatin1String("NUL"))) << read.error.toStdString();
}

} // namespace
} // namespace marbletray
