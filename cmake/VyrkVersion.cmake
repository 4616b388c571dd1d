# VYRK_VERSION: the build's version, read once at configure time.
#   release tag v1.2 at HEAD           -> 1.2
#   3 commits after v1.2               -> 1.2+3.gabc1234
#   no release tag                     -> <project version>+gabc1234
#   not a git checkout                 -> <project version>
# A tree with uncommitted changes adds ".dirty". The text is also a valid Debian version.
# VYRK_SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH, else the time of the last commit, else now; the
# date of the manual pages, the release and the package's changelog.
set(VYRK_VERSION ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(
        COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --dirty
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE tagFound ERROR_QUIET)
    if(tagFound EQUAL 0)
        string(REGEX REPLACE "^v" "" described "${described}")
        # The first separator becomes "+", the others ".".
        string(FIND "${described}" "-" first)
        if(first LESS 0)
            set(VYRK_VERSION "${described}")
        else()
            string(SUBSTRING "${described}" 0 ${first} release)
            math(EXPR first "${first} + 1")
            string(SUBSTRING "${described}" ${first} -1 rest)
            string(REPLACE "-" "." rest "${rest}")
            set(VYRK_VERSION "${release}+${rest}")
        endif()
    else()
        execute_process(
            COMMAND ${GIT_EXECUTABLE} describe --always --abbrev=7 --dirty
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE commitFound ERROR_QUIET)
        if(commitFound EQUAL 0 AND described MATCHES "^[0-9a-f]+(-dirty)?$")
            string(REPLACE "-" "." described "${described}")
            set(VYRK_VERSION "${PROJECT_VERSION}+g${described}")
        endif()
    endif()
endif()
set(VYRK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(VYRK_SOURCE_DATE_EPOCH STREQUAL "" AND GIT_FOUND)
    execute_process(
        COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE VYRK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT VYRK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP VYRK_SOURCE_DATE_EPOCH "%s" UTC)
endif()
if(NOT VYRK_VERSION MATCHES "^[0-9][0-9A-Za-z.+~]*$")
    message(FATAL_ERROR "unusable version text \"${VYRK_VERSION}\"")
endif()
message(STATUS "VYRKIOLinkTool version ${VYRK_VERSION}")
