/*
 * Compares two stored values strictly, by type as well as content, and gives the first difference
 * as a gtest result. `sameStored` calls itself for the elements of lists and maps. A failure
 * inside one travels back up, and each level adds its own index or key.
 */
#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace marbletray::test {

// Same type and same value, all the way down (QVariant's == calls 1 and 1.0 equal).
inline ::testing::AssertionResult sameStored(const QVariant& actual, const QVariant& expected)
{
    // Comes before any comparison of values: int 1 against double 1.0 fails here.
    if (actual.typeId() != expected.typeId()) {
        return ::testing::AssertionFailure()
               << "type " << actual.metaType().name() << " instead of " << expected.metaType().name();
    }
    switch (expected.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        if (a.size() != e.size()) {
            return ::testing::AssertionFailure() << "list of " << a.size() << " instead of " << e.size();
        }
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (auto r = sameStored(a.at(i), e.at(i)); !r) {
                return r << " at [" << i << "]";
            }
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // QVariantMap keeps its keys sorted, so equal lists mean the same set of keys, and the
        // lookups below find each one.
        if (a.keys() != e.keys()) {
            return ::testing::AssertionFailure() << "keys " << a.keys().join(u',').toStdString();
        }
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (auto r = sameStored(a.value(it.key()), it.value()); !r) {
                // Places are added from the inside out: a wrong second element under key a ends in
                // "at [1] at .a".
                return r << " at ." << it.key().toStdString();
            }
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QDateTime:
        // QDateTime's == compares instants, whatever the zone, so the UTC form of the actual value
        // is checked apart.
        if (actual.toDateTime() != expected.toDateTime() || actual.toDateTime().timeSpec() != Qt::UTC) {
            return ::testing::AssertionFailure()
                   << actual.toDateTime().toString(Qt::ISODateWithMs).toStdString() << " instead of "
                   << expected.toDateTime().toString(Qt::ISODateWithMs).toStdString();
        }
        return ::testing::AssertionSuccess();
    default:
        if (actual != expected) {
            return ::testing::AssertionFailure()
                   << actual.toString().toStdString() << " instead of " << expected.toString().toStdString();
        }
        return ::testing::AssertionSuccess();
    }
}

} // namespace marbletray::test
