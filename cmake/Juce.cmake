# JUCE from the unpacked Debian module sources, without juceaide (it does not run here):
# the module and utility scripts are included directly and each module is added by hand.
set(_juce_root "${SYLVERN_DEPS_DIR}/debian13")
set(_juce_cmake "${_juce_root}/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.0.6")
if(NOT EXISTS "${_juce_cmake}/JUCEUtils.cmake")
    message(FATAL_ERROR "JUCE is missing: run tools/setup.sh first")
endif()

set(JUCE_MODULES_DIR "${_juce_root}/usr/share/juce/modules" CACHE INTERNAL "The path to JUCE modules")
include("${_juce_cmake}/JUCEModuleSupport.cmake")
include("${_juce_cmake}/JUCEUtils.cmake")

foreach(_module IN ITEMS juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
                         juce_audio_processors juce_audio_utils juce_core juce_data_structures juce_dsp
                         juce_events juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
endforeach()

# The one place that lists the JUCE options every JUCE target of ours shares.
add_library(sylvern_juce_options INTERFACE)
target_compile_definitions(sylvern_juce_options INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=0)

# The Debian module sources use the system's codecs instead of bundled copies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYLVERN_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg libpng zlib libjpeg)
target_link_libraries(sylvern_juce_options INTERFACE PkgConfig::SYLVERN_CODECS)

# What a target of ours needs to compile against JUCE's module headers without compiling the
# modules: the headers as system headers (their warnings are JUCE's, not ours) and the definitions
# the modules named and every module they depend on give (settings, which modules exist).
function(sylvern_juce_headers target scope)
    set(_modules "")
    set(_pending ${ARGN})
    while(_pending)
        list(POP_FRONT _pending _module)
        string(REPLACE "juce::" "" _module "${_module}")
        if(_module IN_LIST _modules OR NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${_module}")
            continue()
        endif()
        list(APPEND _modules ${_module})
        get_target_property(_dependencies ${_module} INTERFACE_LINK_LIBRARIES)
        if(_dependencies)
            list(APPEND _pending ${_dependencies})
        endif()
    endwhile()
    target_include_directories(${target} SYSTEM ${scope} "${JUCE_MODULES_DIR}")
    foreach(_module IN LISTS _modules)
        target_compile_definitions(${target} ${scope} $<TARGET_PROPERTY:${_module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_link_libraries(${target} ${scope} sylvern_juce_options)
endfunction()

# JUCE's module sources for programs of ours other than the plug-in, as a static library of their
# own: compiled once, with JUCE's own warning flags and never ours. DEFINITIONS reach the modules
# and the programs alike; OPTIONS (a sanitizer) are the modules' alone, the programs set their own.
function(sylvern_add_juce_library name)
    cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "MODULES;DEFINITIONS;OPTIONS")
    add_library(${name} STATIC)
    list(TRANSFORM _arg_MODULES PREPEND "juce::" OUTPUT_VARIABLE _targets)
    target_link_libraries(${name} PRIVATE ${_targets} juce::juce_recommended_warning_flags)
    target_compile_definitions(${name} PUBLIC ${_arg_DEFINITIONS})
    target_compile_options(${name} PRIVATE ${_arg_OPTIONS})
    sylvern_juce_headers(${name} PUBLIC ${_arg_MODULES})
endfunction()
