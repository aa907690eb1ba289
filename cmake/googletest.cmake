# Finds GoogleTest for the tests and sets GTest_FOUND: the installed package
# on a native build; on a cross build the sources Debian ships (package
# googletest), built for the target under the same target names.
if(CMAKE_CROSSCOMPILING)
  set(ROMLIST_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  if(EXISTS ${ROMLIST_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ROMLIST_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)   # newer GoogleTest makes these itself
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(GTest_FOUND TRUE)
  else()
    set(GTest_FOUND FALSE)
  endif()
else()
  find_package(GTest QUIET)
endif()
