# How long ctest lets a test run before it stops it: the last guard against a hang, above the limits
# the tests put on their own waits (tests/support/WaitLimits.h, tests/standalone/session.sh). Both are
# written for an optimised build and stretched by the same factors for the builds that run slower.
set(SYLVERN_SANITIZER_SLOWDOWN 4)
set(SYLVERN_UNOPTIMISED_SLOWDOWN 8)
set(SYLVERN_TEST_SLOWDOWN 1)
if(SYLVERN_SANITIZER)
    math(EXPR SYLVERN_TEST_SLOWDOWN "${SYLVERN_TEST_SLOWDOWN} * ${SYLVERN_SANITIZER_SLOWDOWN}")
endif()
if(NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    math(EXPR SYLVERN_TEST_SLOWDOWN "${SYLVERN_TEST_SLOWDOWN} * ${SYLVERN_UNOPTIMISED_SLOWDOWN}")
endif()

# Sets `var` to a TIMEOUT of `seconds` in an optimised build, stretched for this tree; SANITIZED
# stretches it for a program built with a sanitizer of its own in a tree without one.
function(sylvern_test_timeout var seconds)
    cmake_parse_arguments(arg "SANITIZED" "" "" ${ARGN})
    set(factor ${SYLVERN_TEST_SLOWDOWN})
    if(arg_SANITIZED AND NOT SYLVERN_SANITIZER)
        math(EXPR factor "${factor} * ${SYLVERN_SANITIZER_SLOWDOWN}")
    endif()
    math(EXPR timeout "${seconds} * ${factor}")
    set(${var} ${timeout} PARENT_SCOPE)
endfunction()
