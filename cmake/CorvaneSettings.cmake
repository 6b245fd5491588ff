# The build settings every target of the project shares, as one INTERFACE target that each target links:
# the language level, strict warnings and Qt's strictness defines. CORVANE_WERROR turns warnings into
# errors (CI builds with it).
option(CORVANE_WERROR "Treat compiler warnings as errors" OFF)

add_library(corvane_settings INTERFACE)
target_compile_features(corvane_settings INTERFACE cxx_std_20)
target_compile_options(corvane_settings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -pedantic
    $<$<BOOL:${CORVANE_WERROR}>:-Werror>)
target_compile_definitions(corvane_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# corvane_expose_headers(target folder): lets the users of target include its headers as
# "folder/Header.h", and nobody else. Each library gets an include root of its own in the build tree
# that holds one link to its source folder, so a layer that includes another's header without linking
# that layer fails to build.
function(corvane_expose_headers target folder)
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${folder}")
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# The tests keep the warnings but may build QStrings from plain literals: their tables of texts read
# better that way, and they are not shipped.
add_library(corvane_test_settings INTERFACE)
target_compile_features(corvane_test_settings INTERFACE cxx_std_20)
target_compile_options(corvane_test_settings INTERFACE $<TARGET_PROPERTY:corvane_settings,INTERFACE_COMPILE_OPTIONS>)
target_compile_definitions(corvane_test_settings INTERFACE QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
