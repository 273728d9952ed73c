#pragma once

// QTest's assertion macros only log and return from the function they are in: inside a
// gtest test, a failure (or a wait that runs out) leaves the test passing. Force-included
// into every test, so that using one does not compile; wait with test::waitFor inside
// ASSERT_TRUE/EXPECT_TRUE instead.

#include <QtTest/qtestcase.h>

#define MARBLETRAY_NO_QTEST_ASSERTION                                                                        \
    static_assert(false, "QTest assertions pass silently in gtest: use ASSERT_/EXPECT_ with "                \
                         "test::waitFor (support/Waits.h)")

#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QFAIL
#undef QSKIP
#undef QEXPECT_FAIL
#undef QVERIFY_THROWS_EXCEPTION
#undef QVERIFY_THROWS_NO_EXCEPTION
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_IMPL
#undef QTRY_LOOP_IMPL
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QVERIFY(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QVERIFY2(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QCOMPARE(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QFAIL(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QSKIP(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QEXPECT_FAIL(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QVERIFY_THROWS_EXCEPTION(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QVERIFY_THROWS_NO_EXCEPTION(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QTRY_VERIFY(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QTRY_VERIFY2(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QTRY_COMPARE(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QTRY_VERIFY_WITH_TIMEOUT(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QTRY_VERIFY2_WITH_TIMEOUT(...) MARBLETRAY_NO_QTEST_ASSERTION
#define QTRY_COMPARE_WITH_TIMEOUT(...) MARBLETRAY_NO_QTEST_ASSERTION
