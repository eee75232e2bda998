# The tools that run at build time, the art compiler (artc) and the sound synthesiser (sfx), run
# on the build machine. A native build runs its own targets; a cross build builds them for the
# build machine in host-tools/ of its build folder (the same sources, configured with
# DP_HOST_TOOLS_ONLY) and runs those. DP_ARTC and DP_SFX name the command, and are what a custom
# command's COMMAND and DEPENDS take.
if(NOT CMAKE_CROSSCOMPILING)
  set(DP_ARTC artc)
  set(DP_SFX sfx)
  return()
endif()

include(ExternalProject)
set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
find_program(DP_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(DP_HOST_CC NAMES cc gcc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_dir}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DDP_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release -DDP_WERROR=${DP_WERROR}
             -DCMAKE_C_COMPILER=${DP_HOST_CC} -DCMAKE_CXX_COMPILER=${DP_HOST_CXX}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target artc sfx
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${host_dir}/bin/artc ${host_dir}/bin/sfx
  USES_TERMINAL_BUILD ON)
set(DP_ARTC ${host_dir}/bin/artc)
set(DP_SFX ${host_dir}/bin/sfx)
