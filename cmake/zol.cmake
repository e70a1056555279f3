# Helpers shared by the tree's CMakeLists.txt files.

# zol_subsystem(NAME SOURCES file... [DEPENDS target...]): the static library
# zol_NAME of one part of the program, and its source list, kept as the global
# property zol_NAME_sources (absolute paths). The native build links the
# library; the DOS build and the x87 witness compile the same list with the
# DOS flags (zol_subsystem_sources). The machine under the program is not a
# dependency: executables and tests link the emulated PC (or fakes) themselves.
function(zol_subsystem name)
  cmake_parse_arguments(S "" "" "SOURCES;DEPENDS" ${ARGN})
  list(TRANSFORM S_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(zol_${name} STATIC ${S_SOURCES})
  if(S_DEPENDS)
    target_link_libraries(zol_${name} PUBLIC ${S_DEPENDS})
  endif()
  set_property(GLOBAL PROPERTY zol_${name}_sources ${S_SOURCES})
endfunction()

# zol_subsystem_sources(OUT name...): the source lists of those subsystems.
function(zol_subsystem_sources out)
  set(all)
  foreach(name ${ARGN})
    get_property(sources GLOBAL PROPERTY zol_${name}_sources)
    if(NOT sources)
      message(FATAL_ERROR "no source list for the subsystem ${name}")
    endif()
    list(APPEND all ${sources})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The program's four subsystems, in the order the DOS build links them.
set(ZOL_SUBSYSTEMS driver render vga line)
