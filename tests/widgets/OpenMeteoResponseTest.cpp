/*
 * Pins down both ends of the weather exchange: the request text that goes out and the JSON body
 * that comes back. Numbers are formatted first on their own and then inside a full request, so a
 * formatting change shows up in both places. Decoding yields an optional, and the tests treat a
 * body as either wholly usable or refused.
 */
#include "widgets/OpenMeteoResponse.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(OpenMeteoResponseTest, NumbersInShortestRoundTripForm)
{
    // Whole values keep one decimal, and the exponent form starts between 0.0001, written plainly,
    // and 0.00001, written 1e-05. The last row needs 17 significant digits, so cutting to fewer
    // would turn it into 0.3.
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},
        {48.8566, "48.8566"},
        {-0.1276, "-0.1276"},
        {45.0, "45.0"},
        {0.0, "0.0"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {-180.0, "-180.0"},
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(OpenMeteoResponse::formatNumber(value), QLatin1String(text)) << value;
}

TEST(OpenMeteoResponseTest, RequestTextIsTheSameUnderACommaDecimalLocale)
{
    // The default locale is process-wide, so it is put back right after the text is built; later
    // tests would otherwise run under French rules.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString text = OpenMeteoResponse::requestText(QStringLiteral("http://h"), 45.0, 0.00001);
    QLocale::setDefault(saved);
    EXPECT_EQ(text,
              QStringLiteral("http://h/v1/forecast?latitude=45.0&longitude=1e-05&daily=temperature_2m_min,"
                             "temperature_2m_max&current=temperature_2m,weather_code,is_day&timezone=auto&"
                             "forecast_days=1"));
}

TEST(OpenMeteoResponseTest, DecodesTheExpectedShape)
{
    // Keys the structure has no use for, such as latitude and time, do not stop decoding, and the
    // integer 15 is accepted where a double is expected.
    const auto decoded = OpenMeteoResponse::decode(
        R"({"latitude":1,"current":{"time":"x","temperature_2m":12.5,"weather_code":3,"is_day":1},)"
        R"("daily":{"time":["d"],"temperature_2m_min":[8.1],"temperature_2m_max":[15]}})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->current.temperature_2m, 12.5);
    EXPECT_EQ(decoded->current.weather_code, 3);
    EXPECT_EQ(decoded->current.is_day, 1);
    EXPECT_EQ(decoded->daily.temperature_2m_min, std::vector<double>{8.1});
    EXPECT_EQ(decoded->daily.temperature_2m_max, std::vector<double>{15.0});
}

TEST(OpenMeteoResponseTest, RefusesOtherShapes)
{
    const char* current = R"("current":{"temperature_2m":1,"weather_code":3,"is_day":1})";
    // The rows break one thing at a time: empty body, missing sections, a missing array, null
    // inside an array, a number sent as a string, a fractional weather code, a non-object root and
    // truncated JSON.
    const QByteArray bodies[] = {
        "",
        "{}",
        QByteArray("{") + current + "}",
        QByteArray("{") + current + R"(,"daily":{"temperature_2m_min":[1]}})",
        QByteArray("{") + current + R"(,"daily":{"temperature_2m_min":[null],"temperature_2m_max":[1]}})",
        R"({"current":{"temperature_2m":"1","weather_code":3,"is_day":1},"daily":{"temperature_2m_min":[],"temperature_2m_max":[]}})",
        R"({"current":{"temperature_2m":1,"weather_code":3.5,"is_day":1},"daily":{"temperature_2m_min":[],"temperature_2m_max":[]}})",
        "[1,2]",
        "{\"current\":",
    };
    for (const QByteArray& body : bodies)
        EXPECT_FALSE(OpenMeteoResponse::decode(body)) << body.constData();
}

TEST(OpenMeteoResponseTest, EmptyDailyArraysDecode)
{
    // Empty arrays count as a valid shape, so a caller has to check for emptiness before reading
    // the first minimum or maximum.
    const auto decoded = OpenMeteoResponse::decode(
        R"({"current":{"temperature_2m":1,"weather_code":0,"is_day":0},"daily":{"temperature_2m_min":[],"temperature_2m_max":[]}})");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->daily.temperature_2m_min.empty());
}

} // namespace
} // namespace marbletray
