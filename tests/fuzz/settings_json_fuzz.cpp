// The settings document's JSON reader against nlohmann's parser, which it stands in for.
//
// We read JSON text with our own reader, not nlohmann's parser, because a saved link tree is
// megabytes of Base64 inside one string: nlohmann's lexer takes such a string byte by byte,
// ours checks and copies it in bulk, and it can refuse deep nesting while it reads. Standing
// in for the parser means agreeing with it on every input: both accept or both refuse, and
// an accepted text reads as the same value. The depth cap must refuse exactly the texts
// nested deeper than asked. The ordered index that large objects whose keys collide switch
// to is reached here on every input, at a point the input sets.
#include "platform/json/JsonReader.h"
#include "platform/json/JsonReaderTesting.h"

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using marbletray::JsonReader;
namespace JsonReaderTesting = marbletray::JsonReaderTesting;

constexpr int cappedDepth = 64;

[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "settings_json: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Same kinds of values (1 and 1.0, unsigned and signed kept apart, doubles bit for bit),
// same members in the same order.
template <typename JsonValue> bool same(const JsonValue& a, const JsonValue& b)
{
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_number_float()) {
        const double x = a.template get<double>();
        const double y = b.template get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.is_array() || a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        auto ia = a.begin();
        for (auto ib = b.begin(); ib != b.end(); ++ia, ++ib) {
            if ((a.is_object() && ia.key() != ib.key()) || !same(*ia, *ib)) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

template <typename JsonValue> int depth(const JsonValue& value)
{
    int deepest = 0;
    if (value.is_array() || value.is_object()) {
        for (const JsonValue& child : value) {
            deepest = std::max(deepest, depth(child));
        }
        return deepest + 1;
    }
    return 0;
}

// The reader's tuning for as long as it lives.
class ReaderTuning
{
public:
    explicit ReaderTuning(const JsonReaderTesting::MemberIndexTuning& tuning)
    {
        JsonReaderTesting::setMemberIndexTuning(tuning);
    }
    ~ReaderTuning() { JsonReaderTesting::setMemberIndexTuning(std::nullopt); }
    ReaderTuning(const ReaderTuning&) = delete;
    ReaderTuning& operator=(const ReaderTuning&) = delete;
};

template <typename JsonValue> void check(QByteArrayView text)
{
    std::optional<JsonValue> expected;
    try {
        expected = JsonValue::parse(text.begin(), text.end());
    } catch (const typename JsonValue::exception&) {
        // Syntax errors and numbers out of range alike.
    }
    JsonValue actual;
    QString error;
    const bool read = JsonReader::read(text, actual, error, JsonReader::unlimitedDepth, JsonReader::oneThread);
    if (read != expected.has_value()) {
        fault(read ? "accepted what nlohmann refuses" : "refused what nlohmann accepts", error);
    }
    if (!read && error.isEmpty()) {
        fault("refused without a reason");
    }
    if (read && !same(actual, *expected)) {
        fault("read another value than nlohmann");
    }

    // The index of every large object switched to its ordered form early: after a number of
    // slots passed over that the input sets, so the switch falls at every point of a read;
    // hashes cut to eight bits, so distinct keys meet there with equal hashes. The same value,
    // or the same error.
    {
        const ReaderTuning early({.fixedSeed = true,
                                  .hashMask = 0xff,
                                  .probeSlack = size_t(text.size()) % 64,
                                  .probesPerLookUp = 0});
        JsonValue switched;
        QString switchedError;
        if (JsonReader::read(text, switched, switchedError, JsonReader::unlimitedDepth,
                             JsonReader::oneThread) != read ||
            (read ? !same(switched, actual) : switchedError != error)) {
            fault("with the ordered index, another verdict, value or error", switchedError);
        }
    }

    // Every array read in pieces on several threads where it may be: the same value, or the
    // same error.
    JsonValue inPieces;
    QString piecesError;
    if (JsonReader::read(text, inPieces, piecesError, JsonReader::unlimitedDepth, 0) != read) {
        fault("read in pieces, another verdict", piecesError);
    }
    if (read ? !same(inPieces, actual) : piecesError != error) {
        fault("read in pieces, another value or error", piecesError);
    }

    JsonValue capped;
    const bool readCapped = JsonReader::read(text, capped, error, cappedDepth);
    const bool withinCap = read && depth(actual) <= cappedDepth;
    if (readCapped != withinCap) {
        fault("the depth cap disagrees with the depth", error);
    }
    if (readCapped && !same(capped, actual)) {
        fault("the capped read built another value");
    }
    JsonValue cappedInPieces;
    QString cappedPiecesError;
    if (JsonReader::read(text, cappedInPieces, cappedPiecesError, cappedDepth, 0) != readCapped ||
        (!readCapped && cappedPiecesError != error)) {
        fault("the capped read in pieces disagrees", cappedPiecesError);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check<nlohmann::json>(text);
    check<nlohmann::ordered_json>(text);
    return 0;
}
