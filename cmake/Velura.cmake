# velura_add_library(NAME [SUBDIRS ...] [EXCLUDE ...] LIBS ...): one static library per
# source folder, taking every unit of the folder and of the sub-folders named (the
# service holds one unit per action in actions/, and a list would only repeat the file
# names), less the files EXCLUDE names. Includes name their folder from one root
# ("core/settings.h"), so each include line shows the layer it reaches into.
function(velura_add_library name)
    cmake_parse_arguments(ARG "" "" "SUBDIRS;EXCLUDE;LIBS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "velura_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(sub ${ARG_SUBDIRS})
        list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    endforeach()
    set(sources)
    foreach(dir ${dirs})
        # Headers are listed too, so moc follows a header that joins the folder.
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
        list(APPEND sources ${found})
    endforeach()
    foreach(file ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    add_library(${name} STATIC ${sources})
    # The sandbox sits beside src/ and is named from the project root ("sandbox/...").
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# velura_add_test(NAME SOURCES ... LIBS ... [TIMEOUT s]): one Qt Test executable run
# by ctest offscreen. Tests call UseScratchHome() so they never touch the files of
# whoever runs them, from ctest or by hand.
function(velura_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    add_dependencies(${name} velura_resources velura-sms)
    target_link_libraries(${name} PRIVATE Qt6::Test velura_testsupport ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if(VELURA_TSAN)
        # ThreadSanitizer runs code some five to fifteen times slower.
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    # Code that hands work to threads: the ThreadSanitizer run takes these.
    if(name IN_LIST VELURA_WORKER_TESTS)
        set_tests_properties(${name} PROPERTIES LABELS workers)
        add_dependencies(velura_worker_tests ${name})
    endif()
    # Tests that start the program find it the same way from ctest or by hand.
    target_compile_definitions(${name} PRIVATE VELURA_APP_PATH="$<TARGET_FILE:velura-sms>")
endfunction()

# Language and help folders sit beside the executables in the build tree, as in
# an install, so the program runs from either.
function(velura_add_resources)
    set(src ${PROJECT_SOURCE_DIR}/resources)
    # Tests find them beside themselves too, as the program does.
    set(tests_dir ${CMAKE_BINARY_DIR}/tests)
    add_custom_target(velura_resources ALL
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${src}/veluralng ${VELURA_RUNTIME_DIR}/veluralng
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${src}/Help ${VELURA_RUNTIME_DIR}/Help
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${src}/veluralng ${tests_dir}/veluralng
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${src}/Help ${tests_dir}/Help
        COMMENT "Copying language and help files")
    install(DIRECTORY ${src}/veluralng ${src}/Help DESTINATION ${VELURA_INSTALL_DIR})
endfunction()

# velura_add_tests(LIBS ...): one test per tst_*.cpp of the folder.
function(velura_add_tests)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(file ${tests})
        get_filename_component(name ${file} NAME_WE)
        velura_add_test(${name} SOURCES ${file} LIBS ${ARG_LIBS})
    endforeach()
endfunction()

# velura_add_plugin(NAME SOURCES ... LIBS ...): a module the program loads on first
# use (core/plugins.h), NAME.so, for a part that needs a large library of its own.
# It lands beside the executables (and the tests and fuzz targets) in the build tree, and in
# ${VELURA_PLUGIN_INSTALL_DIR} in an install. Only its entry is exported: its copies
# of the project's units stay its own, and the language texts are the program's
# (core/plugin/pluginlang.cpp).
function(velura_add_plugin name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/src/core/plugin/pluginlang.cpp)
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${VELURA_RUNTIME_DIR})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
    # A symbol left for the program to provide would bind to nothing it exports.
    # Not under the sanitizers: their runtime may be linked into executables only.
    if(NOT (VELURA_SANITIZE OR VELURA_TSAN OR VELURA_BUILD_FUZZ))
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set(beside ${CMAKE_BINARY_DIR}/tests)
    if(VELURA_BUILD_FUZZ)
        list(APPEND beside ${CMAKE_BINARY_DIR}/fuzz)
    endif()
    foreach(dir ${beside})
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${dir}/)
    endforeach()
    install(TARGETS ${name} LIBRARY DESTINATION ${VELURA_PLUGIN_INSTALL_DIR})
    add_dependencies(velura_plugins ${name})
endfunction()
