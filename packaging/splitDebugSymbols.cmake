# Run by `cmake --install` with ZEL_DEBUG_SYMBOLS on, after the program is copied: writes the debug symbols of the
# built program to lib/debug/.build-id/xx/yyyy.debug under the prefix, where gdb looks them up by the build id, and
# strips the installed program, leaving it a link to that file. Under CPack it does nothing: CPack makes the
# -dbgsym package itself.
if(DEFINED ENV{ZEL_CPACK})
    return()
endif()
execute_process(COMMAND ${ZEL_READELF} -n ${ZEL_BUILT_PROGRAM} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${ZEL_BUILT_PROGRAM} has no build id")
endif()
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(symbols "${prefix}/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
get_filename_component(folder "${symbols}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
message(STATUS "Installing: ${symbols}")
execute_process(COMMAND ${ZEL_OBJCOPY} --only-keep-debug ${ZEL_BUILT_PROGRAM} ${symbols} COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${symbols}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND ${ZEL_OBJCOPY} --strip-unneeded --add-gnu-debuglink=${symbols} "${prefix}/${ZEL_INSTALLED_PROGRAM}"
    COMMAND_ERROR_IS_FATAL ANY)
