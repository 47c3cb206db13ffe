# The warnings our own code is held to: one interface target, linked PRIVATE to every target that
# compiles our sources (engine, platform, kit, the plug-in's shared code, tests, benchmarks, tools),
# so the flags never travel on to a consumer. JUCE's module sources compile in targets of their own
# without these flags, and our sources see JUCE's headers as system headers (cmake/Juce.cmake).
#
# -Wfloat-equal: a comparison meant to be exact (a cache keyed on the exact argument, a setting that is
# exactly zero) says so with qmx::exactlyEqual (engine/dsp/ExactlyEqual.h) or juce::exactlyEqual.
#
# Left out on purpose: -Wswitch-enum (a default case is a fine answer; -Wall still reports an
# enumerator missing from a switch without one) and -Wconversion / -Wold-style-cast (the code states
# its narrowing float arithmetic and casts in its own way).
add_library(sylvern_warnings INTERFACE)
target_compile_options(sylvern_warnings INTERFACE
    -Wall
    -Wextra
    -Wpedantic
    -Wshadow
    -Wfloat-equal
    -Wsign-conversion
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wzero-as-null-pointer-constant
    -Wextra-semi
    -Wcast-align
    -Wcast-qual
    -Wredundant-decls
    -Wmissing-declarations
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>
    # The note that a 32-byte vector passed or returned by value has another calling convention
    # where AVX is enabled. Ours (engine/dsp/Fft.cpp, engine/dsp/Tanh.h) live only in always-inline
    # functions inside the engine and never cross a call, let alone a library boundary.
    -Wno-psabi)

# tools/build.sh, and with it CI, turns a warning of ours into an error.
option(SYLVERN_WARNINGS_AS_ERRORS "Treat a warning in our own code as an error" OFF)
if(SYLVERN_WARNINGS_AS_ERRORS)
    target_compile_options(sylvern_warnings INTERFACE -Werror)
endif()
