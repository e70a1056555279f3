# Helpers shared by the tree's CMakeLists.txt files.

# The warnings of every compile, native, DOS, the 32-bit hosted parts and
# WebAssembly alike; errors with ZOL_WERROR (the presets and CI).
set(ZOL_WARNING_FLAGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
if(ZOL_WERROR)
  list(APPEND ZOL_WARNING_FLAGS -Werror)
endif()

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

# zol_find_package(NAME DEBIAN_PACKAGE WHO [WITHOUT] [COMPONENTS ...]):
# find_package(NAME), and when it is missing one line that names the Debian
# package to install (and WITHOUT, the option that leaves WHO out, if any)
# instead of CMake's page about package configuration files.
macro(zol_find_package name debian who)
  cmake_parse_arguments(ZFP "" "" "COMPONENTS" ${ARGN})
  if(ZFP_COMPONENTS)
    find_package(${name} QUIET COMPONENTS ${ZFP_COMPONENTS})
  else()
    find_package(${name} QUIET)
  endif()
  if(NOT ${name}_FOUND)
    zol_missing("${who}" "${name}" "${debian}" "${ZFP_UNPARSED_ARGUMENTS}")
  endif()
endmacro()

# zol_find_program(VAR PROGRAM DEBIAN_PACKAGE WHO [WITHOUT]): the same for a
# program that the build or the tests run; VAR holds its path.
macro(zol_find_program var program debian who)
  find_program(${var} ${program})
  if(NOT ${var})
    zol_missing("${who}" "${program}" "${debian}" "${ARGN}")
  endif()
endmacro()

# The tests' programs and libraries are left out with this.
set(ZOL_WITHOUT_TESTS "-DBUILD_TESTING=OFF")

function(zol_missing who what debian without)
  set(line "missing ${what} for ${who}: install the Debian package ${debian}")
  if(without)
    string(APPEND line " (or configure with ${without})")
  endif()
  # Indented, CMake prints the line as it is instead of wrapping it.
  message(FATAL_ERROR " ${line}")
endfunction()
