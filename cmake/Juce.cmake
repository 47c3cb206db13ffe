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
