# Nothing outside src/database asks which engine keeps the roll or talks to Qt's SQL layer itself: the
# engine checks and the driver's classes stay behind Connection, Query and the database layer's named
# questions. Run by CTest: cmake -DSOURCE_DIR=<repository> -P engine_seam.cmake
#
# The files still allowed a use, each until its statements no longer need it. Remove a line once its
# file is clean; never add one.
set(allowed
)

set(forbidden "isServer|isServerLocation|QSqlQuery|QSqlDatabase")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*")
set(offences "")
set(stale "")
foreach(source IN LISTS sources)
    if(source MATCHES "^src/database/" OR NOT source MATCHES "\\.(cpp|h|hpp|cc)$")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "${forbidden}")
    list(FIND allowed "${source}" allowedAt)
    if(lines AND allowedAt EQUAL -1)
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            string(APPEND offences "\n  ${source}: ${line}")
        endforeach()
    endif()
endforeach()
foreach(source IN LISTS allowed)
    set(lines "")
    if(EXISTS "${SOURCE_DIR}/${source}")
        file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "${forbidden}")
    endif()
    if(NOT lines)
        string(APPEND stale "\n  ${source}")
    endif()
endforeach()

if(offences)
    message(FATAL_ERROR "Outside src/database, ask the connection or the roll's location what is needed "
                        "(a capability, RollLocation) instead of which engine it is, and run statements "
                        "through Query:${offences}")
endif()
if(stale)
    message(FATAL_ERROR "These files no longer use the engine; take them off the allowed list in "
                        "tests/house/engine_seam.cmake:${stale}")
endif()
message(STATUS "No engine check outside src/database but in ${allowed}")
