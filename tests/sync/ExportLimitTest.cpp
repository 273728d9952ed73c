#include "sync/ExportLimit.h"

#include "support/InstalledStrings.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

constexpr qint64 mebibyte = qint64(1) << 20;
constexpr qint64 gibibyte = qint64(1) << 30;
constexpr qint64 tebibyte = qint64(1) << 40;

/// A size and how each table says it.
struct SizeCase
{
    const char* name;
    qint64 bytes;
    const char* english;
    const char* french;
};

class ExportLimitSizeTest : public ::testing::TestWithParam<SizeCase>
{};

// Rounded up, so that a size past a limit never reads as the limit; each unit up to 1023 of
// it, then the next one, with one decimal where it is not whole.
TEST_P(ExportLimitSizeTest, IsSaidInTheUnitThatFitsAndNeverBelowItself)
{
    for (const QLocale::Language language : test::tableLanguages) {
        const test::InstalledStrings strings(language);
        ASSERT_TRUE(strings.isInstalled());
        const char* expected = language == QLocale::French ? GetParam().french : GetParam().english;
        EXPECT_EQ(ExportLimit::sizeText(GetParam().bytes), QString::fromUtf8(expected))
            << (language == QLocale::French ? "French" : "English");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLimitSizeTest,
    ::testing::Values(SizeCase{"OneByte", 1, "1 MiB", "1 Mio"},
                      SizeCase{"TheLimit", 64 * mebibyte, "64 MiB", "64 Mio"},
                      SizeCase{"OneBytePastTheLimit", 64 * mebibyte + 1, "65 MiB", "65 Mio"},
                      SizeCase{"TheBoundOfACopy", 256 * mebibyte, "256 MiB", "256 Mio"},
                      SizeCase{"JustUnderAGibibyte", 1023 * mebibyte, "1023 MiB", "1023 Mio"},
                      SizeCase{"OneByteShortOfAGibibyte", gibibyte - 1, "1 GiB", "1 Gio"},
                      SizeCase{"OneByteOverAGibibyte", gibibyte + 1, "1.1 GiB", "1,1 Gio"},
                      SizeCase{"AGibibyteAndAHalf", gibibyte + gibibyte / 2, "1.5 GiB", "1,5 Gio"},
                      SizeCase{"AThousandGibibytes", 1000 * gibibyte, "1000 GiB", "1000 Gio"},
                      SizeCase{"OneTebibyte", tebibyte, "1 TiB", "1 Tio"},
                      SizeCase{"ThreeTebibytesAndABit", 3 * tebibyte + 1, "3.1 TiB", "3,1 Tio"},
                      SizeCase{"TwoThousandTebibytes", 2000 * tebibyte, "2000 TiB", "2000 Tio"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sync file is said with what can be done about it: replaced after a copy up to the bound
// of a copy, moved out by hand past it.
TEST(ExportLimitTest, ASyncFilePastTheBoundOfACopyIsToBeMovedOutNotReplaced)
{
    const test::InstalledStrings strings;
    const QString copied = ExportLimit::fileTooLargeText(ExportLimit::maxKeptCopyBytes);
    EXPECT_TRUE(copied.contains(QStringLiteral("The sync file takes 256 MiB, more than the 64 MiB")))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("“Sync Now” can replace it"))) << copied.toStdString();

    const QString moved = ExportLimit::fileTooLargeText(ExportLimit::maxKeptCopyBytes + 1);
    for (const QString& words :
         {QStringLiteral("The sync file takes 257 MiB, more than the 64 MiB"),
          QStringLiteral("too large for marbleTray to keep a copy of (more than 256 MiB)"),
          QStringLiteral("Move it out of the sync folder yourself")}) {
        EXPECT_TRUE(moved.contains(words)) << moved.toStdString();
    }
    EXPECT_FALSE(moved.contains(QStringLiteral("Sync Now"))) << moved.toStdString();
}

} // namespace
} // namespace marbletray
