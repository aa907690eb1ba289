# Builds that do not depend on where the checkout is: every path the
# compiler would write into an object (source locations, __FILE__, debug
# information) is taken relative to the checkout, and one outside it,
# relative to the build directory. Two checkouts of one commit in different
# directories then give the same program, byte for byte. The release also
# sets SOURCE_DATE_EPOCH (packaging/release.sh), for the time stamps that
# the tools write into the packages and the Windows program.
# A build directory inside the checkout is covered by the checkout's map.
set(ROMLIST_PREFIX_MAPS "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE _romlist_build_inside)
if(NOT _romlist_build_inside)
  list(APPEND ROMLIST_PREFIX_MAPS "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
add_compile_options(${ROMLIST_PREFIX_MAPS})
