# vyrk_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Every test runs offscreen; labels let scripts pick the link tests for the TSan run.
function(vyrk_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    qt_add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 300
        LABELS "${ARG_LABELS}")
endfunction()
