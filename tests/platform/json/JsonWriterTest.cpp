#include "platform/json/JsonWriter.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace marbletray {
namespace {

using Json = nlohmann::json;

// Nested `levels` deep, with a string in the innermost array.
std::string deep(int levels)
{
    std::string text(static_cast<size_t>(levels), '[');
    text += "\"x\"";
    text.append(static_cast<size_t>(levels), ']');
    return text;
}

// The indented form is what nlohmann writes with dump(2), nested as deep as asked, and is
// appended after what the output already holds.
TEST(JsonWriterTest, IndentedIsWhatDumpWritesAndIsAppended)
{
    const std::string cases[] = {
        R"({})",
        R"([])",
        R"({"a":[],"b":{},"c":[1,2.5,-3e-05,true,false,null]})",
        R"({"k:,{[":"]}","quote \" and \\":"a \\\" b \\\\","u":"\u0001\n"})",
        R"([{"a":{"b":{"c":[[],[{}],["x",1]]}}},"end"])",
        deep(3),
        deep(200), // lines longer than any fixed run of spaces
    };
    for (const std::string& compact : cases) {
        SCOPED_TRACE(compact.substr(0, 60));
        const Json value = Json::parse(compact);
        ASSERT_EQ(value.dump(), compact) << "the case must be compact JSON";
        for (int depth : {0, 1, 3}) {
            Json nested = value;
            for (int i = 0; i < depth; ++i) {
                nested = Json::array({nested});
            }
            // The value's own lines inside its containers: the text between their brackets.
            const std::string whole = nested.dump(2);
            std::string inner = whole;
            for (int i = 0; i < depth; ++i) {
                // "[\n" + 2 * (i + 1) spaces at the front, "\n" + 2 * i spaces + "]" at the end
                inner = inner.substr(2 + 2 * static_cast<size_t>(i + 1));
                inner = inner.substr(0, inner.size() - (2 + 2 * static_cast<size_t>(i)));
            }
            QByteArray out("prefix:");
            JsonWriter::appendIndented(out, QByteArrayView(compact.data(), qsizetype(compact.size())), depth);
            EXPECT_EQ(out.toStdString(), "prefix:" + inner);
            EXPECT_EQ(JsonWriter::indented(QByteArrayView(compact.data(), qsizetype(compact.size())), depth)
                          .toStdString(),
                      inner);
        }
    }
}

// Each character that must be escaped, at every place of a text long enough to be copied a
// word at a time, in both string forms: what nlohmann writes (and "\/" for slashes when asked).
TEST(JsonWriterTest, StringsAreEscapedAsNlohmannEscapesThemAtEveryPlace)
{
    const std::string specials[] = {"\"", "\\", "/", std::string(1, '\0'), "\n", "\x1f", "\x7f", "\xc3\xa9", "\xe2\x82\xac"};
    for (const std::string& special : specials) {
        for (size_t at = 0; at <= 19; ++at) {
            std::string text(19, 'x');
            text.insert(at, special);
            SCOPED_TRACE(Json(text).dump() + " at " + std::to_string(at));
            const std::string expected = Json(text).dump();
            std::string slashed;
            for (const char c : expected) {
                slashed += c == '/' ? std::string("\\/") : std::string(1, c);
            }
            for (const bool slashes : {false, true}) {
                JsonWriter bytes(slashes);
                bytes.string(std::string_view(text));
                EXPECT_EQ(bytes.take().toStdString(), slashes ? slashed : expected);
                JsonWriter utf16(slashes);
                utf16.string(QString::fromStdString(text));
                EXPECT_EQ(utf16.take().toStdString(), slashes ? slashed : expected);
            }
        }
    }
}

} // namespace
} // namespace marbletray
