# cmake -DOBJDUMP=... -DLIBRARIES="a;b" -P no_x87.cmake: fails when the
# libraries' code holds an x87 instruction (every mnemonic of the x87, and no
# other x86 one, starts with f). With the software extended type forced, the
# program's own code must not reach the x87: a long double left in it would
# be worked out there and pass here, and differ on a machine without one.
foreach(library ${LIBRARIES})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]*:\t+f[a-z0-9]*[^\n]*" found "${listing}")
  if(found)
    list(JOIN found "\n" lines)
    message(FATAL_ERROR "x87 instructions in ${library}:\n${lines}")
  endif()
  string(REGEX MATCHALL ":\t" instructions "${listing}")
  list(LENGTH instructions count)
  message(STATUS "${library}: ${count} instructions, none of the x87")
endforeach()
