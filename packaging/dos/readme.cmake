# Writes the DOS read-me, README.TXT, from README.TXT.in: the version and the
# memory that ZOL3D.COM keeps of its block, as this build's linker map gives
# it (__memory_paragraphs, which the start-up code compares the block with),
# with DOS's CR LF line ends. Run by the build once ZOL3D.COM is linked:
#   cmake -DTEMPLATE=README.TXT.in -DOUT=README.TXT -DMAP=ZOL3D.COM.map
#         -DPROJECT_VERSION=0.1.0 -P readme.cmake
foreach(name TEMPLATE OUT MAP PROJECT_VERSION)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "readme.cmake: ${name} is not given")
  endif()
endforeach()

file(READ "${MAP}" map)
if(NOT map MATCHES "0x([0-9a-f]+) +__memory_paragraphs = ")
  message(FATAL_ERROR "readme.cmake: no __memory_paragraphs in ${MAP}")
endif()
math(EXPR bytes "0x${CMAKE_MATCH_1} * 16")
# Whole kilobytes, rounded up: what is needed, never less.
math(EXPR kilobytes "(${bytes} + 1023) / 1024")
# 13216 as 13,216.
set(grouped "${bytes}")
while(grouped MATCHES "^([0-9]+)([0-9][0-9][0-9])(.*)$")
  set(grouped "${CMAKE_MATCH_1},${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
endwhile()
set(ZOL3D_MEMORY "${kilobytes} KB (${grouped} bytes)")

configure_file("${TEMPLATE}" "${OUT}" @ONLY NEWLINE_STYLE DOS)
