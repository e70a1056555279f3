# cmake -DACTION=install|deb [-DCPACK=<cpack>] -DBUILD=<build folder> -DOUT=<folder> -P make.cmake
# install: cmake --install BUILD under the prefix OUT; deb: the Debian
# package of BUILD into OUT. OUT is emptied first.
file(REMOVE_RECURSE ${OUT})
if(ACTION STREQUAL "install")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${OUT} COMMAND_ERROR_IS_FATAL ANY)
elseif(ACTION STREQUAL "deb")
  execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -G DEB -B ${OUT}
                  COMMAND_ERROR_IS_FATAL ANY)
else()
  message(FATAL_ERROR "ACTION must be install or deb, not '${ACTION}'")
endif()
