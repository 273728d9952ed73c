/*
 * Shows one feature row with a title that looks like markup and a subtitle far too long for it,
 * and checks that both stay plain text and that the subtitle is cut to two lines.
 */
#include "views/WelcomeFeatureRow.h"
#include "support/Waits.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(WelcomeFeatureRowTest, PlainTextsAndATwoLineSubtitle)
{
    const QString longText = QStringLiteral("word ").repeated(80).trimmed();
    WelcomeFeatureRow row(QStringLiteral("link"), Qt::blue, QStringLiteral("<b>edit.icon</b>"), longText);
    row.resize(300, 200);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row, marbletray::test::waitMs));
    EXPECT_EQ(row.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("<b>edit.icon</b>"));
    EXPECT_EQ(row.subtitleLabel()->textFormat(), Qt::PlainText);
    const QStringList lines = row.subtitleLabel()->text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 2);
    // The cut is marked by an ellipsis at the end of the last line.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("featureBadgeLabel"))->size(), QSize(32, 32));

    const QFont font = row.subtitleLabel()->font();
    EXPECT_EQ(WelcomeFeatureRow::elided(QStringLiteral("short"), font, 300, 2), QStringLiteral("short"));
    const QFontMetrics metrics(font);
    // The ellipsis counts towards the width too, so each line is measured as it would be drawn.
    for (const QString& line : WelcomeFeatureRow::elided(longText, font, 120, 2).split(QLatin1Char('\n'))) {
        EXPECT_LE(metrics.horizontalAdvance(line), 120);
    }
}

} // namespace
} // namespace marbletray
