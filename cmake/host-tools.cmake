# The programs that a cross build runs on the build machine: zol-font-table,
# which makes the text mode's glyph table from the console font while the
# tree builds, and zol3d-capture, whose pictures the target's are compared
# with. They come from a build of this tree for the build machine itself
# (a host build):
#
# - Every host build writes zol-host-tools.cmake into its folder, with the
#   paths of its two programs (zol_export_host_tools).
# - A cross build takes them from the host build in ZOL_HOST_BUILD (the
#   native preset's folder, say); when that is empty, it configures a host
#   build of its own in its folder's host/, with nothing but those programs
#   in mind (zol_import_host_tools). Either way, building the cross build
#   first brings the two programs up to date in the host build.

# Host build: zol-host-tools.cmake, read by the cross builds.
function(zol_export_host_tools)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zol-host-tools.cmake CONTENT
    "# The build machine's programs of this build, for a cross build of the tree.\n\
set(ZOL_HOST_FONT_TABLE \"$<TARGET_FILE:zol-font-table>\")\n\
set(ZOL_HOST_CAPTURE \"$<TARGET_FILE:zol3d-capture>\")\n")
endfunction()

# Cross build: ZOL_HOST_FONT_TABLE and ZOL_HOST_CAPTURE, the paths of the
# host build's programs, and the target zol_host_tools that builds them
# there. Steps that run them depend on the paths, which are that target's
# by-products: so a changed source is rebuilt in the host build first.
macro(zol_import_host_tools)
  set(ZOL_HOST_BUILD "" CACHE PATH
      "A configured build of this tree for the build machine, whose zol-font-table and zol3d-capture a cross build \
runs (empty: the cross build configures one in its folder's host/)")
  if(ZOL_HOST_BUILD)
    get_filename_component(zol_host ${ZOL_HOST_BUILD} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    if(NOT EXISTS ${zol_host}/zol-host-tools.cmake)
      message(FATAL_ERROR " ZOL_HOST_BUILD: ${zol_host} is no configured build of this tree for the build machine "
                          "(configure it first, e.g. cmake --preset native)")
    endif()
  else()
    set(zol_host ${CMAKE_BINARY_DIR}/host)
    message(STATUS "Host build for the build-time programs: ${zol_host}")
    # The build machine's own compiler: no toolchain file from the
    # environment. No DOS build, web page, window, tests or benchmarks.
    set(zol_host_options)
    if(ZOL_CONSOLE_FONT)
      list(APPEND zol_host_options -DZOL_CONSOLE_FONT=${ZOL_CONSOLE_FONT})
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE
              ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${zol_host} -G ${CMAKE_GENERATOR} --no-warn-unused-cli
              -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Release
              -DZOL_DOS=OFF -DZOL_WEB=OFF -DZOL_WINDOW=OFF -DZOL_END_TO_END=OFF -DBUILD_TESTING=OFF -DZOL_BENCH=OFF
              ${zol_host_options}
      OUTPUT_VARIABLE zol_host_output ERROR_VARIABLE zol_host_output RESULT_VARIABLE zol_host_status)
    if(NOT zol_host_status EQUAL 0)
      message(FATAL_ERROR "The host build in ${zol_host} failed to configure:\n${zol_host_output}")
    endif()
  endif()
  include(${zol_host}/zol-host-tools.cmake)
  add_custom_target(zol_host_tools
    COMMAND ${CMAKE_COMMAND} --build ${zol_host} --target zol-font-table zol3d-capture
    BYPRODUCTS ${ZOL_HOST_FONT_TABLE} ${ZOL_HOST_CAPTURE}
    COMMENT "The build machine's zol-font-table and zol3d-capture in ${zol_host}"
    USES_TERMINAL VERBATIM)
endmacro()
