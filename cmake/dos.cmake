# The DOS build's compiler flags and the one function that compiles a source
# file with them. Used by platform/dos (the .COM files), the x87 witness and
# the i386 counting harness.
#
# No -ffloat-store: it sends every variable and every long double temporary
# through memory, some 1700 bytes of code. What it is needed for, rounding a
# value once when it is stored, the program does itself: each float or
# double step goes through a store that the compiler must read back from
# memory (store() in render/projection.cpp, roundedToDouble in
# render/render.h, and the like in the run time and the decimal
# conversion), so that no unrounded copy left in an x87 register can be read
# in its place; conversions to integers always go through memory.
# -mregparm=3: the first three integer arguments in registers, which saves
# the pushes at every call; the one routine in assembly that takes arguments
# (dosExecute) is declared to take them on the stack.
set(ZOL_DOS_CXX_FLAGS
  -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector
  -fno-threadsafe-statics -Os -mregparm=3 -fomit-frame-pointer -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections
  ${ZOL_WARNING_FLAGS}
  -DZOL_DOS -I${CMAKE_SOURCE_DIR})

# The same code generation for 32-bit protected mode, so that the program's
# own instructions run in an ordinary Linux process: -m16 becomes -m32 (the
# x87 asked for explicitly), and the real-mode machine interface is left out
# (ZOL_DOS undefined), so that the caller supplies the platform functions.
set(ZOL_DOS32_CXX_FLAGS ${ZOL_DOS_CXX_FLAGS})
list(TRANSFORM ZOL_DOS32_CXX_FLAGS REPLACE "^-m16$" "-m32")
list(APPEND ZOL_DOS32_CXX_FLAGS -mfpmath=387)
list(REMOVE_ITEM ZOL_DOS32_CXX_FLAGS -DZOL_DOS)
if(NOT "-m32" IN_LIST ZOL_DOS32_CXX_FLAGS OR NOT "-march=i386" IN_LIST ZOL_DOS32_CXX_FLAGS)
  message(FATAL_ERROR "the DOS flags have no -m16 or no -march=i386")
endif()

# The hosted halves of the 32-bit programs (the x87 witness, the i386
# counting harness): ordinary 32-bit code with the C library.
set(ZOL_HOSTED32_CXX_FLAGS -std=c++20 -m32 -O2 -fno-pie ${ZOL_WARNING_FLAGS} -I${CMAKE_SOURCE_DIR})

# zol_dos_object(OUT source objdir [MODE32]): a custom command that compiles
# source (C++ or assembly) into an object under objdir with the DOS flags, or
# with their 32-bit form when MODE32 is given; OUT receives the object's path.
function(zol_dos_object out src objdir)
  cmake_parse_arguments(O "MODE32" "" "" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  string(REPLACE "/" "_" name ${rel})
  set(obj ${objdir}/${name}.o)
  if(O_MODE32)
    set(flags ${ZOL_DOS32_CXX_FLAGS})
    set(mode -m32)
  else()
    set(flags ${ZOL_DOS_CXX_FLAGS})
    set(mode -m16)
  endif()
  if(src MATCHES "\\.S$")
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
      COMMAND ${ZOL_DOS_CXX} ${mode} -c ${src} -o ${obj}
      DEPENDS ${src}
      COMMENT "DOS: assembling ${rel}" VERBATIM)
  else()
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
      COMMAND ${ZOL_DOS_CXX} ${flags} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "DOS: compiling ${rel} (${mode})" VERBATIM)
  endif()
  set(${out} ${obj} PARENT_SCOPE)
endfunction()

# The compiler of the DOS build is g++ (the flags above are its own), also
# when the native build uses another one. -m16 and -m32 need its 32-bit
# headers and libraries, which Debian ships in g++-multilib.

# zol_dos_compiler(OUT WORKS): the DOS build's compiler into OUT (empty when
# there is no g++), and into WORKS whether it builds for real mode and for
# 32-bit Linux processes (the x87 witness, the i386 harness).
function(zol_dos_compiler out works)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(cxx ${CMAKE_CXX_COMPILER})
  else()
    find_program(ZOL_DOS_GXX g++)
    set(cxx ${ZOL_DOS_GXX})
  endif()
  set(${out} "${cxx}" PARENT_SCOPE)
  set(${works} OFF PARENT_SCOPE)
  if(NOT cxx)
    return()
  endif()
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/zol-dos-probe.cpp)
  file(WRITE ${probe} "#include <cstdint>\nstd::uint16_t probe;\n")
  execute_process(COMMAND ${cxx} ${ZOL_DOS_CXX_FLAGS} -fsyntax-only ${probe}
                  RESULT_VARIABLE real_mode OUTPUT_QUIET ERROR_QUIET)
  file(WRITE ${probe} "#include <cmath>\n#include <cstdio>\nint main() { std::printf(\"%f\", std::sin(1.0)); }\n")
  execute_process(COMMAND ${cxx} -m32 ${probe} -o ${probe}.out -lm
                  RESULT_VARIABLE hosted OUTPUT_QUIET ERROR_QUIET)
  if(real_mode EQUAL 0 AND hosted EQUAL 0)
    set(${works} ON PARENT_SCOPE)
  endif()
endfunction()

# zol_check_dos_compiler(): with ZOL_DOS on, ZOL_DOS_CXX is a compiler that
# works, or the configure stops with the package to install.
function(zol_check_dos_compiler)
  if(NOT ZOL_DOS)
    return()
  endif()
  if(ZOL_DOS_CXX AND ZOL_DOS_CXX_WORKS STREQUAL ZOL_DOS_CXX)
    return()
  endif()
  zol_dos_compiler(cxx works)
  if(NOT cxx)
    zol_missing("the DOS build (ZOL_DOS)" g++ g++ "-DZOL_DOS=OFF")
  elseif(NOT works)
    zol_missing("the DOS build (ZOL_DOS)" "the 32-bit support of ${cxx} (-m16, -m32)" g++-multilib "-DZOL_DOS=OFF")
  endif()
  set(ZOL_DOS_CXX ${cxx} CACHE INTERNAL "the DOS build's compiler")
  set(ZOL_DOS_CXX_WORKS ${cxx} CACHE INTERNAL "the DOS compiler that passed the check")
endfunction()
