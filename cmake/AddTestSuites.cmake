# Writes the CTest file of one test program: one test per suite of the program, each running
# that suite's tests in one process, and one test per test for the suites named in
# ISOLATED_SUITES. Run after each build of the program (see marbletray_test_suites).
#
# -D TEST_EXECUTABLE=<program> -D CTEST_FILE=<file to write> -D ISOLATED_SUITES=<a,b,…>
# -D TEST_ENVIRONMENT=<VAR=value,…> -D TIMEOUT=<seconds>
# (commas separate the items: a semicolon would not survive the build tool's command line)
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" ISOLATED_SUITES "${ISOLATED_SUITES}")
string(REPLACE "," ";" TEST_ENVIRONMENT "${TEST_ENVIRONMENT}")

execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE status
    TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${listing_errors}")
endif()

set(script "")
set(suite "")
string(REPLACE "\n" ";" lines "${listing}")
# A suite passes when its tests pass, some of them perhaps skipped; a test of its own is
# marked skipped when it skips.
macro(add_one name filter skip)
    string(APPEND script "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT ${TIMEOUT}"
        " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
    if(skip)
        string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES"
            " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    endif()
endmacro()
foreach(line IN LISTS lines)
    # Strip the "# GetParam() = …" remarks of parameterised tests.
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^ ")
        string(REGEX REPLACE "\\.$" "" suite "${line}")
        # The suite's name without a parameterised instance's prefix ("Table/").
        string(REGEX REPLACE "^.*/" "" plain "${suite}")
        if(plain IN_LIST ISOLATED_SUITES)
            set(isolated TRUE)
        else()
            set(isolated FALSE)
            add_one("${suite}" "${suite}.*" FALSE)
        endif()
    elseif(isolated)
        string(STRIP "${line}" test)
        add_one("${suite}.${test}" "${suite}.${test}" TRUE)
    endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
